/*
 * Defines the sharing command-line options, checks their combinations and lays their values over
 * the remembered station settings. It also runs --share-imported: an Uploader is started on the
 * archive and its events are written to err. Archived frames are queued, and an event loop runs
 * until the queue drains, the uploader fails or a stop signal arrives. The summary then goes to
 * out, and the exit status comes from what still waits.
 */
#include "share_command.h"

#include "exit_status.h"
#include "listen_command.h"
#include "share_answer.h"
#include "sids_form.h"

#include <QEventLoop>
#include <QTimer>
#include <QUrl>

namespace corvane {

// share and share-imported are plain flags; the other four take a value, named by their third
// argument.
ShareOptions::ShareOptions(QCommandLineParser& parser)
    : parser_(parser),
      share_(QStringLiteral("share"),
             QStringLiteral(
                 "With --listen: shares each telemetry frame received with the satellite team's server "
                 "(queued in the archive first; --archive, else the station archive).")),
      imported_(QStringLiteral("share-imported"),
                QStringLiteral("Shares the archive's frames that carry a reception time and were not shared "
                               "before, and sends the queue until nothing waits.")),
      callSign_(QStringLiteral("station"), QStringLiteral("Sharing: the station's call sign."),
                QStringLiteral("CALL")),
      position_(QStringLiteral("position"),
                QStringLiteral("Sharing: the station's position, LAT,LON in decimal degrees or a locator."),
                QStringLiteral("LAT,LON")),
      norad_(QStringLiteral("norad"), QStringLiteral("Sharing: the satellite's NORAD ID."),
             QStringLiteral("ID")),
      url_(QStringLiteral("share-url"),
           QStringLiteral(
               "Sharing: the server (default https://db.satnogs.org/api/telemetry/); file:///path/out.txt "
               "writes what would be sent to that file instead."),
           QStringLiteral("URL")) {
    // All six are added at once, and parser_ keeps a reference for the later isSet and value
    // calls.
    parser.addOptions({share_, imported_, callSign_, position_, norad_, url_});
}

std::optional<QString> ShareOptions::usageError(bool listening, const QStringList& logs) const {
    // True when any station value was given on the command line.
    const bool values =
        parser_.isSet(callSign_) || parser_.isSet(position_) || parser_.isSet(norad_) || parser_.isSet(url_);
    // --share-imported is checked first, so its message wins; for example, --share-imported with a
    // LOG is refused here, not by the --share rule.
    if (sharingImported()) {
        if (listening || !logs.isEmpty() || parser_.isSet(share_))
            return QStringLiteral("--share-imported is a run of its own: [--archive FILE] --share-imported.");
        return std::nullopt;
    }
    if (parser_.isSet(share_) && !listening)
        return QStringLiteral(
            "--share goes with --listen; archived frames are shared with --share-imported.");
    // Example: --norad 12345 with a LOG but no --listen is refused.
    if (values && !listening)
        return QStringLiteral(
            "--station, --position, --norad and --share-url go with --listen or --share-imported.");
    return std::nullopt;
}

// Each given option is checked and overrides the remembered value; the first bad one ends the call
// with why set, so why must point to a string.
std::optional<StationSettings> ShareOptions::station(const StationSettings& remembered, QString* why) const {
    StationSettings station = remembered;
    QString reason;
    // The message uses the option's first name, the text given and the reason its Check function
    // set.
    const auto bad = [&](const QCommandLineOption& option) {
        *why = QStringLiteral("Bad --%1 %2: %3").arg(option.names().first(), parser_.value(option), reason);
        return std::nullopt;
    };
    if (parser_.isSet(callSign_)) {
        const auto call = CheckCallSign(parser_.value(callSign_), &reason);
        if (!call) return bad(callSign_);
        station.callSign = *call;
    }
    if (parser_.isSet(position_)) {
        const auto position = CheckPosition(parser_.value(position_), &reason);
        if (!position) return bad(position_);
        station.position = position;
    }
    if (parser_.isSet(norad_)) {
        const auto id = CheckNoradId(parser_.value(norad_), &reason);
        if (!id) return bad(norad_);
        station.noradId = *id;
    }
    if (parser_.isSet(url_)) {
        if (!CheckServerUrl(parser_.value(url_), &reason)) return bad(url_);
        // The URL is checked as given but stored trimmed.
        station.serverUrl = parser_.value(url_).trimmed();
    }
    // Completeness is checked after the overrides, so an option can supply a value the settings
    // lack.
    if (const auto missing = StationIncomplete(station)) {
        *why = QStringLiteral("Cannot share frames: %1 (--station, --position, --norad, --share-url, or the "
                              "window's Archive > Sharing...)")
                   .arg(*missing);
        return std::nullopt;
    }
    return station;
}

void ReportSharing(Uploader& uploader, QTextStream& err) {
    const QString url = ShownUrl(uploader.station().serverUrl);
    // The uploader is the context object, so these connections go away with it; err is captured by
    // reference and must outlive it.
    QObject::connect(&uploader, &Uploader::unreachable, &uploader,
                     [&err, url](const QString& reason, int retryMs) {
                         err << "sharing: cannot reach " << url << ": " << reason << "; trying again in "
                             << retryMs / 1000.0 << " s and longer" << Qt::endl;
                     });
    QObject::connect(&uploader, &Uploader::back, &uploader,
                     [&err, url] { err << "sharing: " << url << " takes frames again" << Qt::endl; });
    QObject::connect(&uploader, &Uploader::refused, &uploader, [&err](const ShareRefusal& refusal) {
        err << "sharing: the server refused the frame received " << SidsTimestamp(refusal.receivedMs) << ": "
            << PrintableLine(refusal.reason) << Qt::endl;
    });
    QObject::connect(&uploader, &Uploader::failed, &uploader,
                     [&err](const QString& message) { err << message << Qt::endl; });
}

QString SharingSummary(const Uploader& uploader) {
    // In a dry run the server URL is a file URL, and toLocalFile gives the path the lines went to.
    if (uploader.dryRun())
        return QStringLiteral("sharing: dry run, %1 frames written to %2; %3")
            .arg(uploader.written())
            .arg(QUrl(uploader.station().serverUrl).toLocalFile(), ShareCountsText(uploader.counts()));
    return QStringLiteral("sharing: %1; server %2")
        .arg(ShareCountsText(uploader.counts()), ShownUrl(uploader.station().serverUrl));
}

int RunShareImported(const QString& archive, const StationSettings& station, QTextStream& out,
                     QTextStream& err) {
    Uploader uploader(archive, station);
    if (const auto message = uploader.start()) {
        err << *message << Qt::endl;
        // Another process shares this queue: it sends these frames; this run does not wait for
        // it, which may take hours (the window), and says the frames still wait.
        return uploader.sharedElsewhere() ? ExitSomeFailed : ExitUsageOrSetup;
    }
    ReportSharing(uploader, err);
    const auto queued = uploader.queueArchived();
    // A failed queueing ends the run with ExitSomeFailed before any summary line.
    if (!queued) return ExitSomeFailed;
    out << QStringLiteral("%1: %2 frames queued for sharing").arg(archive).arg(*queued) << Qt::endl;
    QEventLoop loop;
    QObject::connect(&uploader, &Uploader::drained, &loop, &QEventLoop::quit);
    QObject::connect(&uploader, &Uploader::failed, &loop, &QEventLoop::quit);
    // When nothing waits, the loop is skipped; a false from RunUntilStopSignal means the signals
    // could not be watched.
    if (!uploader.caughtUp() && !RunUntilStopSignal(loop, err)) return ExitSomeFailed;
    const bool caughtUp = uploader.caughtUp();
    // With no error, the loop was ended by a stop signal rather than by a failure.
    if (!caughtUp && uploader.error().isEmpty())
        err << "sharing: stopped; the frames not answered wait for the next run" << Qt::endl;
    uploader.stop(0); // requests under way are abandoned at once: their frames wait

    out << SharingSummary(uploader) << Qt::endl;
    // Example: three frames still waiting after a real send give ExitSomeFailed; a dry run counts
    // as done once it caught up.
    const bool done = uploader.dryRun() ? caughtUp : uploader.counts().waiting == 0;
    return done && uploader.error().isEmpty() ? ExitSuccess : ExitSomeFailed;
}

} // namespace corvane
