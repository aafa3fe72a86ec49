#include "batch_decoder.h"

#include "archive_command.h"
#include "listen_command.h"
#include "load_log.h"
#include "locale_environment.h"
#include "module1.h"
#include "summary_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <optional>

namespace corvane {

namespace {

enum ExitStatus { Success = 0, SomeLogFailed = 1, UsageOrCalibration = 2 };

// A program without a window reports the core's messages on standard error.
class ConsoleOps final : public WindowOps {
public:
    explicit ConsoleOps(QTextStream& err) : err_(err) {}

    void showCritical(const QString& title, const QString& text) override {
        QString plain = text;
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        err_ << title << ": " << plain << Qt::endl;
    }

private:
    QTextStream& err_;
};

// The names the window's rows show after a successful calibration load.
QStringList ChannelNames(const CalibTable& calib) {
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
    const ArchiveOptions archive(parser);
    parser.addPositionalArgument(QStringLiteral("LOG"), QStringLiteral("KISS log files to decode."),
                                 QStringLiteral("LOG..."));
    if (!parser.parse(arguments)) {
        err << parser.errorText() << Qt::endl << parser.helpText();
        return UsageOrCalibration;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out << parser.helpText();
        return Success;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out << "corvane-decode " << QCoreApplication::applicationVersion() << Qt::endl;
        return Success;
    }
    const QStringList logs = parser.positionalArguments();
    if (const auto usage = archive.usageError(parser.isSet(listenOption), logs)) {
        err << *usage << Qt::endl;
        return UsageOrCalibration;
    }
    if (logs.isEmpty() && !archive.exporting()) {
        err << "No log given." << Qt::endl << parser.helpText();
        return UsageOrCalibration;
    }

    std::optional<TncAddress> tnc;
    if (parser.isSet(listenOption)) {
        if (logs.size() != 1) {
            err << "--listen records into exactly one LOG." << Qt::endl;
            return UsageOrCalibration;
        }
        QString why;
        tnc = ParseTncAddress(parser.value(listenOption), &why);
        if (!tnc) {
            err << "Bad --listen " << parser.value(listenOption) << ": " << why << Qt::endl;
            return UsageOrCalibration;
        }
    }

    const QString localeName = parser.value(localeOption);
    const QLocale locale = QLocale(localeName);
    if (parser.isSet(localeOption) && locale == QLocale::c() && localeName != QLatin1String("C") &&
        localeName != QLatin1String("POSIX")) {
        err << "Unknown locale: " << localeName << Qt::endl;
        return UsageOrCalibration;
    }

    Module1 m;
    ConsoleOps ops(err);
    const QString given = parser.value(calibrationOption);
    const QString calibration = given.isEmpty() ? CalibrationPath(programFolder) : given;
    if (!LoadCalibration(m, ops, calibration)) return UsageOrCalibration;

    const TextForms forms = parser.isSet(localeOption)
                                ? TextForms(locale)
                                : TextForms(LocaleFromEnvironment(LocaleCategory::Numbers),
                                            LocaleFromEnvironment(LocaleCategory::Dates));
    if (tnc)
        return RunListenWithArchive(archive.archive(), forms,
                                    {*tnc, logs.first(), ChannelNames(m.Calib), Calibrator(m.Calib)}, out,
                                    err);
    if (archive.isSet())
        return RunArchiveCommand(archive, {forms, ChannelNames(m.Calib), Calibrator(m.Calib), calibration},
                                 logs, out, err);
    LoadRequest request;
    request.channelNames = ChannelNames(m.Calib);
    request.calibrator = Calibrator(m.Calib);
    request.keepFrames = false;                       // one pass from the log to the CSV, in bounded memory
    std::vector<std::pair<QString, QString>> written; // each CSV of this run, and its log
    int status = Success;
    for (const QString& log : logs) {
        request.log = log;
        // The calibration table in use, and what an earlier log of the run wrote (unless it was
        // this very log again), are never replaced.
        request.protectedFiles = {CalibrationInUse(calibration)};
        for (const auto& [csv, earlier] : written)
            if (!SameFile(earlier, log))
                request.protectedFiles.push_back(WrittenEarlierInThisRun(csv, earlier, log));
        const LoadResult loaded = LoadLogFile(forms, request);
        if (loaded.status != LoadResult::Done) {
            err << loaded.error << Qt::endl;
            status = SomeLogFailed;
            continue;
        }
        written.emplace_back(loaded.csvPath, log);
        out << SummaryLine(log, loaded.stats, loaded.csvPath) << Qt::endl;
    }
    return status;
}

} // namespace corvane
