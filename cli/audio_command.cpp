/*
 * Handles the --audio run of corvane-decode. AudioOptions registers --audio, --baud and --start on
 * the shared parser and checks them after parsing. RunAudioCommand then decodes each recording
 * into a KISS log and its CSV, and with an archive imports each log into it. The demodulator check
 * and the archive open come first, so either failure ends the run with ExitUsageOrSetup before any
 * recording is touched. A failed decode or import sets ExitSomeFailed, but the loop goes on with
 * the next recording. SummaryLine and ArchivePart build the one line printed for each recording.
 */
#include "audio_command.h"

#include "archive.h"
#include "archive_import.h"
#include "exit_status.h"
#include "file_names.h"
#include "recording_decoder.h"
#include "recording_log.h"
#include "recording_start.h"

#include <QDateTime>
#include <QTimeZone>

namespace corvane {

namespace {

// Formats seconds with one decimal: 612.04 becomes "612.0".
QString Seconds(double s) {
    return QString::number(s, 'f', 1);
}

QString SummaryLine(const QString& recording, const RecordingLogResult& r) {
    // Speed is audio length over wall-clock time: 612 s of audio decoded in 13.5 s gives 45.3. A
    // zero elapsed time gives 0 instead of a division by zero.
    const double speed = r.elapsedSeconds > 0 ? r.audioSeconds / r.elapsedSeconds : 0;
    // The last arg call fills %4 to %8 in order. The channel part is empty for a mono recording,
    // so that case reads "612.0 s of audio, 45.3 times real time" with nothing in between.
    QString line =
        QStringLiteral("%1: %2 frames heard, %3 telemetry frames, %4 s of audio%5, %6 times real time; "
                       "log %7, CSV %8")
            .arg(ShownPath(recording))
            .arg(r.heard)
            .arg(r.stats.stored)
            .arg(Seconds(r.audioSeconds),
                 r.channels > 1 ? QStringLiteral(" (left channel of %1)").arg(r.channels) : QString(),
                 Seconds(speed), ShownPath(r.logPath), ShownPath(r.csvPath));
    // Without a start time the log holds no frame times, so the line says so and points the user
    // to --start.
    if (r.startMs)
        line += QStringLiteral("; began %1")
                    .arg(QDateTime::fromMSecsSinceEpoch(*r.startMs, Qt::UTC).toString(Qt::ISODate));
    else
        line += QStringLiteral(
            "; start unknown (give --start): the log has no times, its frames cannot be shared");
    return line;
}

// Appended to the summary line only after the log's import into the archive succeeded.
QString ArchivePart(const ImportResult& imported, const QString& archive) {
    return QStringLiteral("; archive %1: %2 telemetry frames added, %3 duplicates skipped")
        .arg(ShownPath(archive))
        .arg(imported.added)
        .arg(imported.duplicates);
}

} // namespace

AudioOptions::AudioOptions(QCommandLineParser& parser)
    : parser_(parser),
      audio_(QStringLiteral("audio"),
             QStringLiteral(
                 "Decodes recorded passes (WAV, FLAC, OGG; the left channel of a stereo one) with Dire "
                 "Wolf into a KISS log (REC with .kss), each frame with the time it was heard, and its "
                 "CSV. With --archive FILE the frames also go into the archive.")),
      baud_(QStringLiteral("baud"),
            QStringLiteral("With --audio: 1200 (AFSK 1200/2200 Hz, the default) or 9600 (G3RUH)."),
            QStringLiteral("BAUD")),
      start_(QStringLiteral("start"),
             QStringLiteral("With --audio: when the recording began, ISO 8601 UTC (2026-11-30T21:04:11Z); "
                            "otherwise read from the file name."),
             QStringLiteral("TIME")) {
    // The options go onto the same parser as the other runs' options, so usageError can ask about
    // names such as "listen" that other classes register.
    parser.addOptions({audio_, baud_, start_});
}

int AudioOptions::baud() const {
    // Without --baud the rate is 1200. usageError has already refused any text but "1200" or
    // "9600", so toInt sees only those two.
    return parser_.isSet(baud_) ? parser_.value(baud_).toInt() : 1200;
}

std::optional<qint64> AudioOptions::startMs() const {
    // ParseStartTime gives nothing for a time it cannot read, and usageError uses that nothing to
    // report a bad --start.
    return parser_.isSet(start_) ? ParseStartTime(parser_.value(start_)) : std::nullopt;
}

std::optional<QString> AudioOptions::usageError(const QStringList& recordings) const {
    // Without --audio, the only error here is --baud or --start given on their own; every other
    // case is left to the other runs' checks.
    if (!isSet())
        return parser_.isSet(baud_) || parser_.isSet(start_)
                   ? std::optional(QStringLiteral("--baud and --start go with --audio."))
                   : std::nullopt;
    // --audio refuses the options of every other run. --archive is not in the list, because an
    // archive may take the decoded frames.
    for (const char* other : {"listen", "import", "export", "from", "to", "share", "share-imported"})
        if (parser_.isSet(QString::fromLatin1(other)))
            return QStringLiteral("--audio decodes recordings; --%1 is a run of its own.")
                .arg(QLatin1String(other));
    const QString baud = parser_.value(baud_);
    // The comparison is on the text, so "01200" is refused even though it reads as 1200.
    if (parser_.isSet(baud_) && baud != QLatin1String("1200") && baud != QLatin1String("9600"))
        return QStringLiteral("Bad --baud %1: give 1200 (AFSK) or 9600 (G3RUH).").arg(baud);
    if (parser_.isSet(start_) && !startMs())
        return QStringLiteral("Bad --start %1: give an ISO 8601 UTC time such as 2026-11-30T21:04:11Z.")
            .arg(parser_.value(start_));
    if (recordings.isEmpty()) return QStringLiteral("--audio needs a recording: --audio REC...");
    // Each recording began at its own time.
    if (parser_.isSet(start_) && recordings.size() > 1)
        return QStringLiteral("--start is when one recording began: give it with one recording only.");
    return std::nullopt;
}

int RunAudioCommand(const AudioOptions& options, const AudioRun& run, const QStringList& recordings,
                    QTextStream& out, QTextStream& err) {
    // The demodulator is checked before the archive is opened or any recording decoded, so a
    // missing tool fails the whole run.
    if (const QString missing = MissingDemodulator(); !missing.isEmpty()) {
        err << missing << Qt::endl;
        return ExitUsageOrSetup;
    }
    Archive archive;
    if (!run.archivePath.isEmpty()) {
        // CreateOrOpen makes the archive file when it does not exist yet. Any message means the
        // archive is unusable, and the run stops.
        if (const auto message = archive.open(run.archivePath, Archive::CreateOrOpen)) {
            err << *message << Qt::endl;
            return ExitUsageOrSetup;
        }
    }
    int status = ExitSuccess;
    for (const QString& recording : recordings) {
        RecordingLogRequest request;
        request.recording = recording;
        request.baud = options.baud();
        request.startMs = options.startMs();
        request.channelNames = run.channelNames;
        request.calibrator = run.calibrator;
        // The calibration file in use is protected, so a recording's log or CSV can never replace
        // it.
        request.protectedFiles = {CalibrationInUse(run.calibrationPath)};
        const RecordingLogResult decoded = DecodeRecordingToLog(run.forms, request);
        // Non-finite value warnings are printed even when the decode then failed.
        for (const QString& warning : NonFiniteWarnings(decoded.nonFinite, run.channelNames, decoded.logPath))
            err << warning << Qt::endl;
        if (decoded.status != RecordingLogResult::Done) {
            err << decoded.error << Qt::endl;
            status = ExitSomeFailed;
            continue;
        }
        QString line = SummaryLine(recording, decoded);
        if (archive.isOpen()) {
            // The log's import keeps each frame's time, so the archive can share it.
            const ImportResult imported = ImportLog(archive, {decoded.logPath});
            // An import failure goes to err and sets ExitSomeFailed. The summary line is still
            // printed, only without the archive part.
            if (imported.status != ImportResult::Done) {
                err << imported.error << Qt::endl;
                status = ExitSomeFailed;
            } else {
                line += ArchivePart(imported, archive.path());
            }
        }
        out << line << Qt::endl;
    }
    return status;
}

} // namespace corvane
