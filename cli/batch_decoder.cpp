/*
 * Serves as the entry point of corvane-decode. RunDecodeCommand builds one QCommandLineParser,
 * lets each option class register its options, parses, and then picks one run in a fixed order:
 * fetch, sharing of imported frames, audio, listen, archive, and finally plain conversion of each
 * LOG to its CSV. Validation comes before any work: the audio, archive and share usage checks, the
 * station settings when sharing, the listen address, the locale, then the calibration load.
 * ConsoleOps routes the core's dialog messages to err. RemoveTempFilesOnSignals clears temporary
 * CSV files on SIGINT or SIGTERM, and WrittenInThisRun keeps a later log from replacing a CSV that
 * an earlier log of the run wrote.
 */
#include "batch_decoder.h"

#include "archive_command.h"
#include "audio_command.h"
#include "exit_status.h"
#include "fetch_command.h"
#include "file_names.h"
#include "listen_command.h"
#include "load_log.h"
#include "locale_environment.h"
#include "module1.h"
#include "share_command.h"
#include "summary_line.h"
#include "temp_file.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <optional>
#include <unordered_map>

namespace corvane {

namespace {

// A program without a window reports the core's messages on standard error.
class ConsoleOps final : public WindowOps {
public:
    explicit ConsoleOps(QTextStream& err) : err_(err) {}

    void showCritical(const QString& title, const QString& text) override {
        QString plain = text;
        // CRLF breaks become LF, so the terminal shows no carriage returns inside the message.
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        err_ << title << ": " << plain << Qt::endl;
    }

private:
    QTextStream& err_;
};

// SIGINT and SIGTERM during a conversion remove the CSV's temporary file (and the CSV's lock), then
// end the program as the signal would have.
class RemoveTempFilesOnSignals {
public:
    // Installs one handler for both signals and keeps the previous actions, so the destructor can
    // put them back when the run is over.
    RemoveTempFilesOnSignals() {
        struct sigaction action {};
        action.sa_handler = &RemoveTempFilesOnSignals::handle;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND; // the signal raised again ends the program
        ::sigaction(SIGINT, &action, &oldInt_);
        ::sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~RemoveTempFilesOnSignals() {
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    // Each object installs the handlers once and restores them once; a copy would restore the old
    // actions a second time.
    RemoveTempFilesOnSignals(const RemoveTempFilesOnSignals&) = delete;
    RemoveTempFilesOnSignals& operator=(const RemoveTempFilesOnSignals&) = delete;

private:
    // Removes the listed files first, then raises the same signal again. SA_RESETHAND has already
    // put back the default action, so that raise ends the process with the signal's usual result.
    static void handle(int signal) {
        RemoveListedFilesNow();
        ::raise(signal);
    }

    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

// Combines inode and device. The shift keeps equal inode and device numbers from cancelling to
// zero in the XOR.
struct FileIdHash {
    std::size_t operator()(const FileId& id) const {
        return std::hash<std::uint64_t>()(id.inode) ^ (std::hash<std::uint64_t>()(id.device) << 1);
    }
};

// The CSVs a run has written, each with its log, found by the file in one look-up each: many logs
// cost a run time in proportion to their number.
class WrittenInThisRun {
public:
    // What the CSV of log must not replace: the CSV that an earlier log of the run (not this very
    // log again) wrote at the same file.
    std::optional<ProtectedFile> earlierAt(const QString& csv, const QString& log) const {
        // Files are matched by identity, so a relative and an absolute spelling of one path find
        // the same entry. A CSV that does not exist yet has no identity and so nothing to protect.
        const auto id = IdOf(csv);
        if (!id) return std::nullopt;
        const auto it = written_.find(*id);
        // The entry's own path must still name the file: a file removed since may have left its
        // number to another.
        if (it == written_.end() || IdOf(it->second.csv) != id || SameFile(it->second.log, log))
            return std::nullopt;
        return WrittenEarlierInThisRun(csv, it->second.log, log);
    }
    void add(const QString& csv, const QString& log) {
        // A later log that writes the same file takes over the entry, so the newest writer is the
        // one protected.
        if (const auto id = IdOf(csv)) written_[*id] = {csv, log};
    }

private:
    struct Written {
        QString csv, log;
    };
    // Keyed by file identity, so each CSV file has at most one entry.
    std::unordered_map<FileId, Written, FileIdHash> written_;
};

// The names the window's rows show after a successful calibration load.
QStringList ChannelNames(const CalibTable& calib) {
    // Takes the first ShownChannels entries of the table, in order.
    QStringList names;
    for (int c = 0; c < ShownChannels; ++c)
        names << calib[std::size_t(c)].Name;
    return names;
}

} // namespace

int RunDecodeCommand(const QStringList& arguments, const QString& programFolder, QTextStream& out,
                     QTextStream& err) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Decodes Corvane telemetry from KISS logs and writes a CSV file beside each log."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption calibrationOption(
        QStringLiteral("calibration"),
        QStringLiteral("Calibration file (default: CorvaneCoef.csv in the program's folder)."),
        QStringLiteral("FILE"));
    const QCommandLineOption localeOption(
        QStringLiteral("locale"),
        QStringLiteral("Locale for numbers and dates, e.g. de_DE (default: the environment's)."),
        QStringLiteral("NAME"));
    const QCommandLineOption listenOption(
        QStringLiteral("listen"),
        QStringLiteral("Receives frames from the KISS TCP port of a TNC at HOST:PORT (e.g. 127.0.0.1:8001, "
                       "[::1]:8001) and records them into LOG and its CSV until interrupted; reconnects when "
                       "the connection is refused or ends. LOG is continued when it exists."),
        QStringLiteral("HOST:PORT"));
    parser.addOption(calibrationOption);
    parser.addOption(localeOption);
    parser.addOption(listenOption);
    // Constructed after the parser and so destroyed before it, which their constructors require.
    const ArchiveOptions archive(parser);
    const ShareOptions share(parser);
    const AudioOptions audio(parser);
    const FetchOptions fetch(parser);
    parser.addPositionalArgument(QStringLiteral("LOG"),
                                 QStringLiteral("KISS log files to decode (recordings with --audio)."),
                                 QStringLiteral("LOG..."));
    // parse is used instead of process, so a bad option returns ExitUsageOrSetup with the help
    // text on err instead of leaving the program inside Qt.
    if (!parser.parse(arguments)) {
        err << parser.errorText() << Qt::endl << parser.helpText();
        return ExitUsageOrSetup;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out << parser.helpText();
        return ExitSuccess;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out << "corvane-decode " << QCoreApplication::applicationVersion() << Qt::endl;
        return ExitSuccess;
    }
    const QStringList logs = parser.positionalArguments();
    // The fetch run is dispatched before every other check; it does its own usage checks.
    if (fetch.isSet()) return RunFetchCommand(fetch, logs, out, err);
    // The audio check runs before the archive check, so a misplaced --baud or --start is reported
    // first.
    if (const auto usage = audio.usageError(logs)) {
        err << *usage << Qt::endl;
        return ExitUsageOrSetup;
    }
    // --archive FILE goes with --audio as with --listen: the frames go into it.
    if (const auto usage =
            archive.usageError(parser.isSet(listenOption) || audio.isSet(), logs, share.sharingImported())) {
        err << *usage << Qt::endl;
        return ExitUsageOrSetup;
    }
    if (const auto usage = share.usageError(parser.isSet(listenOption), logs)) {
        err << *usage << Qt::endl;
        return ExitUsageOrSetup;
    }
    std::optional<StationSettings> station;
    // Sharing is the share-imported run, or a listen run whose remembered station settings say to
    // share live. The short-circuit loads those settings only in the listen case.
    const bool sharing =
        share.sharingImported() ||
        (parser.isSet(listenOption) && share.sharesLive(LoadStationSettings(*OpenSharedSettings())));
    if (sharing) {
        const StationSettings remembered = LoadStationSettings(*OpenSharedSettings());
        QString why;
        // The station is built from the remembered settings and the share options. A station that
        // cannot be made is a usage error, reported before any log is touched.
        station = share.station(remembered, &why);
        if (!station) {
            err << why << Qt::endl;
            return ExitUsageOrSetup;
        }
        // The share-imported run ends here. It uses --archive when given, else the default archive
        // path.
        if (share.sharingImported())
            return RunShareImported(archive.isSet() ? archive.archive() : DefaultArchivePath(), *station, out,
                                    err);
    }
    // An export alone needs no log; every other run needs at least one.
    if (logs.isEmpty() && !archive.exporting()) {
        err << "No log given." << Qt::endl << parser.helpText();
        return ExitUsageOrSetup;
    }

    std::optional<TncAddress> tnc;
    if (parser.isSet(listenOption)) {
        // Listening writes into one log only, so zero or several LOGs are refused before the
        // address is read.
        if (logs.size() != 1) {
            err << "--listen records into exactly one LOG." << Qt::endl;
            return ExitUsageOrSetup;
        }
        QString why;
        tnc = ParseTncAddress(parser.value(listenOption), &why);
        if (!tnc) {
            err << "Bad --listen " << ShownPath(parser.value(listenOption)) << ": " << why << Qt::endl;
            return ExitUsageOrSetup;
        }
    }

    const QString localeName = parser.value(localeOption);
    const QLocale locale = QLocale(localeName);
    // QLocale falls back to C for a name it does not know. A C result for any name but "C" or
    // "POSIX" therefore means the name was not recognised.
    if (parser.isSet(localeOption) && locale == QLocale::c() && localeName != QLatin1String("C") &&
        localeName != QLatin1String("POSIX")) {
        err << "Unknown locale: " << ShownPath(localeName) << Qt::endl;
        return ExitUsageOrSetup;
    }

    Module1 m;
    ConsoleOps ops(err);
    const QString given = parser.value(calibrationOption);
    // An empty --calibration value takes the default file in the program's folder.
    const QString calibration = given.isEmpty() ? CalibrationPath(programFolder) : given;
    // LoadCalibration reports its own failure through ops, so nothing more is printed here.
    if (!LoadCalibration(m, ops, calibration)) return ExitUsageOrSetup;

    // --locale sets numbers and dates alike. Otherwise the environment's number and date locales
    // are read separately.
    const TextForms forms = parser.isSet(localeOption)
                                ? TextForms(locale)
                                : TextForms(LocaleFromEnvironment(LocaleCategory::Numbers),
                                            LocaleFromEnvironment(LocaleCategory::Dates));
    if (audio.isSet()) {
        // The signal handlers stay installed only while the audio run lasts.
        const RemoveTempFilesOnSignals removeOnSignals;
        return RunAudioCommand(
            audio, {forms, ChannelNames(m.Calib), Calibrator(m.Calib), calibration, archive.archive()}, logs,
            out, err);
    }
    if (tnc) {
        ListenSetup setup{*tnc, logs.first(), ChannelNames(m.Calib), Calibrator(m.Calib)};
        setup.protectedFiles = {CalibrationInUse(calibration)};
        // The station pointer is null when the listen run does not share.
        return RunListenWithArchive(archive.archive(), forms, setup, out, err, station ? &*station : nullptr);
    }
    if (archive.isSet())
        return RunArchiveCommand(archive, {forms, ChannelNames(m.Calib), Calibrator(m.Calib), calibration},
                                 logs, out, err);
    LoadRequest request;
    request.channelNames = ChannelNames(m.Calib);
    request.calibrator = Calibrator(m.Calib);
    request.keepFrames = false; // one pass from the log to the CSV, in bounded memory
    // One tracker serves the whole loop, so every later log is checked against all earlier ones.
    WrittenInThisRun written;
    const RemoveTempFilesOnSignals removeOnSignals;
    int status = ExitSuccess;
    for (const QString& log : logs) {
        request.log = log;
        // The calibration table in use, and what an earlier log of the run wrote (unless it was
        // this very log again), are never replaced.
        request.protectedFiles = {CalibrationInUse(calibration)};
        // The CSV is checked at the path it will take beside the log.
        if (auto earlier = written.earlierAt(CsvPathFor(log), log))
            request.protectedFiles.push_back(*earlier);
        const LoadResult loaded = LoadLogFile(forms, request);
        for (const QString& warning : NonFiniteWarnings(loaded.nonFinite, request.channelNames, log))
            err << warning << Qt::endl;
        // A failed log does not stop the loop; it only sets the final status to ExitSomeFailed.
        if (loaded.status != LoadResult::Done) {
            err << loaded.error << Qt::endl;
            status = ExitSomeFailed;
            continue;
        }
        // Recorded only after the CSV was written, when the file exists and so has an identity.
        written.add(loaded.csvPath, log);
        out << SummaryLine(log, loaded.stats, loaded.csvPath) << Qt::endl;
    }
    return status;
}

} // namespace corvane
