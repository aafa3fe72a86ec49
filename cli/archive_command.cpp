/*
 * Holds the archive part of the command line: the archive options and their checks, a run that
 * imports logs into or exports CSV from an archive, and a listen run that stores frames in a live
 * archive and can share them with a server. ArchiveOptions adds its options to the parser when
 * built; usageError checks how they combine, and range reads --from and --to through ReadUtcTime.
 * RunArchiveCommand opens the archive and hands it to Import or Export. RunListenWithArchive
 * starts the live archive, then the optional uploader, runs the listen command, then stops the
 * archive, finishes sharing and prints the summaries, in that order.
 */
#include "archive_command.h"

#include "archive_export.h"
#include "archive_file.h"
#include "archive_import.h"
#include "csv_writer.h"
#include "exit_status.h"
#include "file_names.h"
#include "live_archive.h"
#include "report_file.h"
#include "share_command.h"
#include "share_queue.h"
#include "station_settings.h"

#include <QDateTime>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

#include <limits>
#include <memory>

namespace corvane {

namespace {

// An ISO 8601 time with its offset from UTC: 2009-09-28T08:00:00Z, 2009-09-28T10:00:00+02:00,
// seconds and their fraction optional. Rounded to whole seconds up (the start of a period) or
// down (its end), as seconds since 1970 UTC.
std::optional<qint64> ReadUtcTime(const QString& text, bool roundUp) {
    // The pattern demands an explicit offset (Z or ±hh:mm) and at most three fraction digits, so a
    // time without a zone, which QDateTime would read as local time, is refused.
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d{1,3})?)?(Z|[+-]\d{2}:\d{2})$)"));
    if (!form.match(text).hasMatch()) return std::nullopt;
    // The pattern only checks the shape: a date such as month 13 still matches it, and isValid
    // turns that down.
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) return std::nullopt;
    const qint64 ms = time.toMSecsSinceEpoch();
    // Integer division truncates toward zero, so negative milliseconds are floored by hand: -1500
    // ms gives -2 s, not -1.
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    // Example: 08:00:00.250Z as the start rounds up to 08:00:01; as the end it stays 08:00:00, so
    // a fraction never reaches outside the period given.
    return roundUp && seconds * 1000 < ms ? seconds + 1 : seconds;
}

QString ImportLine(const QString& log, const ImportResult& r, const QString& archive) {
    return QStringLiteral("%1: %2 telemetry frames added, %3 duplicates skipped, %4 other frames ignored, "
                          "%5 dropped as malformed; archive %6")
        .arg(log)
        .arg(r.added)
        .arg(r.duplicates)
        .arg(r.stats.ignored)
        .arg(r.stats.dropped)
        .arg(ShownPath(archive));
}

// Each log is imported on its own: a failed one is reported and marks the run ExitSomeFailed, and
// the rest are still imported. The parts left out are printed whether or not the import finished.
int Import(Archive& archive, const QStringList& logs, QTextStream& out, QTextStream& err) {
    int status = ExitSuccess;
    for (const QString& log : logs) {
        const ImportResult imported = ImportLog(archive, {log});
        for (const QString& problem : imported.problems)
            err << ShownPath(log) << ": left out " << problem << Qt::endl;
        if (imported.status != ImportResult::Done) {
            err << imported.error << Qt::endl;
            status = ExitSomeFailed;
            continue;
        }
        out << ImportLine(ShownPath(log), imported, archive.path()) << Qt::endl;
    }
    return status;
}

int Export(Archive& archive, const ArchiveOptions& options, const ArchiveRun& run, QTextStream& out,
           QTextStream& err) {
    ExportRequest request;
    request.csv = options.csv();
    request.channelNames = run.channelNames;
    request.calibrator = run.calibrator;
    // Taken without a check, so the options must have passed usageError, which refuses an export
    // whose --from or --to does not read.
    request.range = *options.range(nullptr);
    request.protectedFiles = {CalibrationInUse(run.calibrationPath)};
    request.observers = options.observers();
    const ExportResult exported = ExportCsv(archive, run.forms, request);
    if (exported.status != ExportResult::Done) {
        err << exported.error << Qt::endl;
        return ExitSomeFailed;
    }
    // Frames are numbered as the CSV's rows.
    for (const QString& warning : NonFiniteWarnings(exported.nonFinite, run.channelNames, request.csv))
        err << warning << Qt::endl;
    out << QStringLiteral("%1: %2 telemetry frames exported; CSV %3")
               .arg(ShownPath(archive.path()))
               .arg(exported.frames)
               .arg(ShownPath(request.csv))
        << Qt::endl;
    return ExitSuccess;
}

// The frames of the last batches go out too, for a few seconds at most: what the server has not
// answered by then waits in the queue for the next run.
void FinishSharing(Uploader& uploader) {
    // Nudges the uploader once more so it takes in frames queued last.
    uploader.queueChanged();
    // There is nothing to wait for when the queue is already sent or the server cannot be reached.
    if (!uploader.caughtUp() && !uploader.serverUnreachable()) {
        QEventLoop loop;
        QObject::connect(&uploader, &Uploader::drained, &loop, &QEventLoop::quit);
        QObject::connect(&uploader, &Uploader::unreachable, &loop, &QEventLoop::quit);
        QObject::connect(&uploader, &Uploader::failed, &loop, &QEventLoop::quit);
        // Whichever comes first, drained, unreachable, failed or five seconds, ends the wait; the
        // uploader is stopped afterwards in every case.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    uploader.stop(2000);
}

} // namespace

ArchiveOptions::ArchiveOptions(QCommandLineParser& parser)
    : parser_(parser),
      archive_(
          QStringLiteral("archive"),
          QStringLiteral("Station archive (an SQLite file; created when missing) for --import, --export and "
                         "--listen."),
          QStringLiteral("FILE")),
      import_(QStringLiteral("import"),
              QStringLiteral("Adds the telemetry frames of each LOG to the archive; a frame stored before is "
                             "skipped as a duplicate.")),
      export_(QStringLiteral("export"),
              QStringLiteral("Writes the CSV of the archive's frames, ordered by satellite time."),
              QStringLiteral("OUT.csv")),
      from_(QStringLiteral("from"),
            QStringLiteral("With --export: the first satellite time, ISO 8601 UTC (2009-09-28T08:00:00Z)."),
            QStringLiteral("TIME")),
      to_(QStringLiteral("to"),
          QStringLiteral("With --export: the last satellite time, ISO 8601 UTC (included)."),
          QStringLiteral("TIME")),
      observers_(
          QStringLiteral("observers"),
          QStringLiteral("With --export: one more column, Observers, the network's stations that heard "
                         "each frame.")) {
    // The options exist in the parser only from here on, so this object must be built before the
    // parser processes the arguments.
    parser.addOptions({archive_, import_, export_, from_, to_, observers_});
}

std::optional<SatelliteTimeRange> ArchiveOptions::range(QString* why) const {
    // Satellite times are unsigned 32-bit seconds: 4294967295 is the last, in 2106.
    constexpr qint64 Last = std::numeric_limits<std::uint32_t>::max();
    SatelliteTimeRange range;
    // An option left unset keeps the range's default for that end; --from rounds up, --to rounds
    // down.
    for (const auto& [option, roundUp] : {std::pair{&from_, true}, std::pair{&to_, false}}) {
        if (!parser_.isSet(*option)) continue;
        const QString text = parser_.value(*option);
        const auto seconds = ReadUtcTime(text, roundUp);
        // A time that does not read and one outside 1970 to 2106 get different messages; why may
        // be null when only the answer matters.
        if (!seconds || *seconds < 0 || *seconds > Last) {
            if (why)
                *why = !seconds ? QStringLiteral("Bad --%1 %2: give an ISO 8601 UTC time such as "
                                                 "2009-09-28T08:00:00Z")
                                      .arg(option->names().first(), text)
                                : QStringLiteral("Bad --%1 %2: satellite times run from 1970 to 2106")
                                      .arg(option->names().first(), text);
            return std::nullopt;
        }
        (roundUp ? range.first : range.last) = std::uint32_t(*seconds);
    }
    // Rounding can cross the ends: --from 08:00:00.5Z becomes 08:00:01 and --to 08:00:00.9Z
    // becomes 08:00:00, so first > last and the range is refused.
    if (range.first > range.last) {
        if (why)
            *why = QStringLiteral("--from %1 is after --to %2").arg(parser_.value(from_), parser_.value(to_));
        return std::nullopt;
    }
    return range;
}

std::optional<QString> ArchiveOptions::usageError(bool listening, const QStringList& logs,
                                                  bool sharingImported) const {
    const bool importing = parser_.isSet(import_), exporting = parser_.isSet(export_);
    const bool period = parser_.isSet(from_) || parser_.isSet(to_);
    // Without --archive every archive-only option is an error, --observers included.
    if (!isSet()) {
        if (importing || exporting || period || parser_.isSet(observers_))
            return QStringLiteral("--import, --export, --from and --to need --archive FILE.");
        return std::nullopt;
    }
    if (listening) {
        if (importing || exporting || period)
            return QStringLiteral("--listen records; --import and --export are runs of their own.");
        return std::nullopt;
    }
    if (sharingImported)
        return importing || exporting || period
                   ? std::optional(QStringLiteral(
                         "--share-imported is a run of its own: [--archive FILE] --share-imported."))
                   : std::nullopt;
    // Catches both --import and --export together and neither of them.
    if (importing == exporting)
        return QStringLiteral("--archive needs either --import LOG... or --export OUT.csv.");
    if (importing && period) return QStringLiteral("--from and --to go with --export.");
    if (!exporting && parser_.isSet(observers_)) return QStringLiteral("--observers goes with --export.");
    if (exporting && !logs.isEmpty()) return QStringLiteral("--export takes no LOG.");
    QString why;
    // The period is read last, so its message comes only once the options combine correctly.
    if (exporting && !range(&why)) return why;
    return std::nullopt;
}

int RunArchiveCommand(const ArchiveOptions& options, const ArchiveRun& run, const QStringList& logs,
                      QTextStream& out, QTextStream& err) {
    Archive archive;
    if (const auto message = archive.open(options.archive(),
                                          options.exporting() ? Archive::ReadOnly : Archive::CreateOrOpen)) {
        err << *message << Qt::endl;
        return ExitUsageOrSetup;
    }
    return options.exporting() ? Export(archive, options, run, out, err) : Import(archive, logs, out, err);
}

int RunListenWithArchive(const QString& archivePath, const TextForms& forms, const ListenSetup& setup,
                         QTextStream& out, QTextStream& err, const StationSettings* share) {
    // With neither an archive nor sharing, listening runs alone; sharing without --archive uses
    // the default archive.
    if (archivePath.isEmpty() && !share) return RunListenCommand(forms, setup, out, err);
    const QString path = archivePath.isEmpty() ? DefaultArchivePath() : archivePath;
    // A log that clashes with the archive is refused before anything starts.
    if (const auto clash = ArchiveClash(path, setup.log)) {
        err << *clash << Qt::endl;
        return ExitUsageOrSetup;
    }
    LiveArchiveOptions options;
    // Stored frames are queued for sharing only when sharing is asked for.
    if (share) options.hook = QueueStoredFrames();
    LiveArchive archive(path, setup.address.text(), options);
    if (const auto message = archive.start()) {
        err << *message << Qt::endl;
        return ExitUsageOrSetup;
    }
    std::unique_ptr<Uploader> uploader;
    if (share) {
        // A dry run never writes into the calibration in use, the log being recorded or its CSV.
        UploaderOptions sending;
        sending.protectedFiles = setup.protectedFiles;
        sending.protectedFiles.push_back({setup.log, QStringLiteral("it is the log being recorded")});
        sending.protectedFiles.push_back(
            {CsvPathFor(setup.log), QStringLiteral("it is the CSV of the log being recorded")});
        uploader = std::make_unique<Uploader>(path, *share, sending);
        if (const auto message = uploader->start()) {
            err << *message << Qt::endl;
            return ExitUsageOrSetup;
        }
        err << "sharing frames received with " << ShownUrl(share->serverUrl) << " as " << share->callSign
            << Qt::endl;
        ReportSharing(*uploader, err);
        // Each frame queued by the archive nudges the uploader.
        QObject::connect(&archive, &LiveArchive::queuedToShare, uploader.get(), &Uploader::queueChanged);
    }
    // The failure is said on this thread, between the lines of the link.
    bool told = false;
    // Connecting through a local context object drops the connection when this function returns;
    // told keeps the failure from being printed twice at the end.
    QObject context;
    QObject::connect(&archive, &LiveArchive::failed, &context, [&](const QString& message) {
        err << message << Qt::endl;
        told = true;
    });
    ListenSetup archiving = setup;
    archiving.archive = &archive;
    // Should a link to the archive appear meanwhile, the recording still refuses it.
    for (const QString& file : ArchiveAndSideFiles(path))
        archiving.protectedFiles.push_back(
            {file, QStringLiteral("it is the archive (%1)").arg(ShownPath(path))});
    const int status = RunListenCommand(forms, archiving, out, err);
    // The archive stops before FinishSharing, so sharing's last round comes after the recording
    // has ended.
    archive.stop();
    if (uploader) FinishSharing(*uploader);
    // When the archive failed, its counts are not printed.
    if (!archive.error().isEmpty()) {
        if (!told) err << archive.error() << Qt::endl;
    } else {
        out << QStringLiteral("%1: %2 telemetry frames added, %3 duplicates skipped; archive %4")
                   .arg(setup.address.text())
                   .arg(archive.added())
                   .arg(archive.duplicates())
                   .arg(ShownPath(path))
            << Qt::endl;
    }
    // The sharing summary is printed even when the archive failed.
    if (uploader) out << SharingSummary(*uploader) << Qt::endl;
    return status;
}

} // namespace corvane
