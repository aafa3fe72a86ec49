/*
 * Runs the --fetch-network command. FetchOptions registers --fetch-network, --token and
 * --network-url. --archive, --norad, --from and --to are read by name from the same parser.
 * RunFetchCommand first checks that no other run is asked for and that an archive and a NORAD id
 * are given. It then builds a FetchRequest from the options and the kept token, opens or creates
 * the archive, and hands both to FetchNetworkFrames. Frames left out go to err one by one, a
 * summary line always follows, and only a fetch that stops or fails returns ExitSomeFailed.
 */
#include "fetch_command.h"

#include "archive.h"
#include "exit_status.h"
#include "file_names.h"
#include "network_fetch.h"
#include "network_frames.h"
#include "network_token.h"
#include "station_settings.h"

#include <QDateTime>

#include <optional>

namespace corvane {

namespace {

// The options that make runs of their own, which a fetch does not go with.
const char* const OtherRuns[] = {"import", "export",         "listen",   "audio",
                                 "share",  "share-imported", "observers"};

std::optional<QString> UsageError(const QCommandLineParser& parser, const QStringList& logs) {
    // Any option of another run refuses the fetch, with a message that shows the fetch's own
    // usage.
    for (const char* other : OtherRuns)
        if (parser.optionNames().contains(QLatin1String(other)) && parser.isSet(QLatin1String(other)))
            return QStringLiteral(
                "--fetch-network is a run of its own: --archive FILE --fetch-network --norad ID "
                "[--from T] [--to T] [--token TOKEN] [--network-url URL].");
    // The checks come in order, so the first missing piece is the one reported.
    if (!logs.isEmpty()) return QStringLiteral("--fetch-network takes no LOG.");
    if (!parser.isSet(QStringLiteral("archive")))
        return QStringLiteral("--fetch-network needs --archive FILE.");
    if (!parser.isSet(QStringLiteral("norad"))) return QStringLiteral("--fetch-network needs --norad ID.");
    return std::nullopt;
}

// A time of --from or --to: ISO 8601 with its zone.
std::optional<qint64> TimeOption(const QCommandLineParser& parser, const QString& name, QString* why) {
    // The reason ReadZonedTime gives is not used; the message always shows the expected form.
    QString reason;
    const auto ms = ReadZonedTime(parser.value(name), &reason);
    if (!ms)
        *why = QStringLiteral("Bad --%1 %2: give an ISO 8601 UTC time such as 2026-12-01T00:00:00Z")
                   .arg(name, ShownPath(parser.value(name)));
    return ms;
}

// The request the options make; nothing and why (a usage error) when they make none.
std::optional<FetchRequest> Request(const QCommandLineParser& parser, const QCommandLineOption& token,
                                    const QCommandLineOption& url, QString* why) {
    FetchRequest request;
    const auto norad = CheckNoradId(parser.value(QStringLiteral("norad")), why);
    if (!norad) return std::nullopt;
    request.noradId = *norad;
    // --from and --to share one loop, and the ternary picks which field receives the time.
    for (const QString& name : {QStringLiteral("from"), QStringLiteral("to")}) {
        if (!parser.isSet(name)) continue;
        const auto ms = TimeOption(parser, name, why);
        if (!ms) return std::nullopt;
        (name == QLatin1String("from") ? request.fromMs : request.toMs) = ms;
    }
    // Equal times pass; only a --from later than --to is refused.
    if (request.fromMs && request.toMs && *request.fromMs > *request.toMs) {
        *why = QStringLiteral("--from is after --to.");
        return std::nullopt;
    }
    const auto endpoint =
        CheckNetworkUrl(parser.isSet(url) ? parser.value(url) : QString::fromLatin1(DefaultNetworkUrl), why);
    if (!endpoint) {
        *why = QStringLiteral("Bad --network-url: %1").arg(*why);
        return std::nullopt;
    }
    request.endpoint = *endpoint;
    // --token wins over the kept token. A failure to load the kept token ends the request, with
    // the reason LoadNetworkToken gave.
    const auto kept = parser.isSet(token) ? std::optional(parser.value(token)) : LoadNetworkToken(why);
    if (!kept) return std::nullopt;
    if (kept->isEmpty()) {
        *why = QStringLiteral(
            "No API token: give --token TOKEN (on your SatNOGS DB profile page), or keep it with "
            "Archive > Fetch Network Frames... in the window.");
        return std::nullopt;
    }
    // Even a given token goes through the check; only the checked form is put into the request.
    const auto checked = CheckNetworkToken(*kept, why);
    if (!checked) return std::nullopt;
    request.token = *checked;
    return request;
}

// Reception times are shown in UTC.
QString Iso(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
}

} // namespace

FetchOptions::FetchOptions(QCommandLineParser& parser)
    : parser_(parser),
      fetch_(QStringLiteral("fetch-network"),
             QStringLiteral(
                 "With --archive and --norad: adds the frames the SatNOGS network heard, fetched from "
                 "the database's telemetry endpoint (only what is newer than the last fetch, unless "
                 "--from is given; --from and --to are reception times).")),
      token_(
          QStringLiteral("token"),
          QStringLiteral("With --fetch-network: the API token of your SatNOGS DB profile page (default: the "
                         "one kept by the window)."),
          QStringLiteral("TOKEN")),
      url_(QStringLiteral("network-url"),
           QStringLiteral("With --fetch-network: the telemetry endpoint (default %1).")
               .arg(QLatin1String(DefaultNetworkUrl)),
           QStringLiteral("URL")) {
    parser.addOptions({fetch_, token_, url_});
}

int RunFetchCommand(const FetchOptions& options, const QStringList& logs, QTextStream& out,
                    QTextStream& err) {
    const QCommandLineParser& parser = options.parser_;
    QString why;
    const auto usage = UsageError(parser, logs);
    // The request is built only when the usage is right. Both kinds of failure end with
    // ExitUsageOrSetup.
    const auto request = usage ? std::nullopt : Request(parser, options.token_, options.url_, &why);
    if (!request) {
        err << (usage ? *usage : why) << Qt::endl;
        return ExitUsageOrSetup;
    }
    Archive archive;
    // An archive that cannot be opened counts as a setup failure, just as usage errors do.
    if (const auto message = archive.open(parser.value(QStringLiteral("archive")), Archive::CreateOrOpen)) {
        err << *message << Qt::endl;
        return ExitUsageOrSetup;
    }
    const FetchResult r = FetchNetworkFrames(archive, *request);
    // Frames left out are listed before the summary, and they do not change the exit status.
    for (const QString& problem : r.stored.problems)
        err << "left out: " << problem << Qt::endl;
    const ImportResult& s = r.stored;
    out << QStringLiteral(
               "%1: %2 pages from %3 to %4, %5 telemetry frames added, %6 duplicates skipped, %7 other "
               "frames ignored, %8 dropped as malformed; archive %9")
               .arg(ShownUrl(request->endpoint.toString()))
               .arg(r.pages)
               .arg(r.fromMs > 0 ? Iso(r.fromMs) : QStringLiteral("the start"), Iso(r.toMs))
               .arg(s.added)
               .arg(s.duplicates)
               .arg(s.stats.ignored)
               .arg(s.stats.dropped)
               .arg(ShownPath(archive.path()))
        << Qt::endl;
    if (r.status == FetchResult::Done) return ExitSuccess;
    // A stopped fetch has its own message; any other failure prints the result's error.
    err << (r.status == FetchResult::Stopped ? QStringLiteral("Fetch stopped") : r.error) << Qt::endl;
    return ExitSomeFailed;
}

} // namespace corvane
