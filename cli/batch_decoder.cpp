#include "batch_decoder.h"

#include "csv_writer.h"
#include "decode_log.h"

#include <QCommandLineParser>

namespace corvane {

namespace {

enum ExitStatus { Success = 0, SomeLogFailed = 1, UsageOrCalibration = 2 };

// The window's operations for a program without a window.
class ConsoleOps final : public WindowOps {
public:
    ConsoleOps(const Module1& m, QString folder, QTextStream& err)
        : m_(m), folder_(std::move(folder)), err_(err) {}

    void showCritical(const QString& title, const QString& text) override {
        QString plain = text;
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        err_ << title << ": " << plain << Qt::endl;
    }
    void relabelRows(const CalibTable&) override {}
    void markRows(RowMark) override {}
    bool letEventsRun(qint64, qint64) override { return true; }
    QString programFolder() const override { return folder_; }
    // The window's rows show the names of the calibration table after a successful load.
    QString channelName(int channel) const override { return m_.Calib[std::size_t(channel)].Name; }

private:
    const Module1& m_;
    QString folder_;
    QTextStream& err_;
};

} // namespace

int RunDecodeCommand(const QStringList& arguments, const QString& programFolder, QTextStream& out,
                     QTextStream& err) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Decodes Corvane telemetry from KISS logs and writes a CSV file beside each log."));
    parser.addHelpOption();
    const QCommandLineOption calibrationOption(
        QStringLiteral("calibration"),
        QStringLiteral("Calibration file (default: CorvaneCoef.csv in the program's folder)."),
        QStringLiteral("FILE"));
    const QCommandLineOption localeOption(
        QStringLiteral("locale"),
        QStringLiteral("Locale for numbers and dates, e.g. de_DE (default: the environment's)."),
        QStringLiteral("NAME"));
    parser.addOption(calibrationOption);
    parser.addOption(localeOption);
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
    const QStringList logs = parser.positionalArguments();
    if (logs.isEmpty()) {
        err << "No log given." << Qt::endl << parser.helpText();
        return UsageOrCalibration;
    }

    const QString localeName = parser.value(localeOption);
    const QLocale locale = parser.isSet(localeOption) ? QLocale(localeName) : LocaleFromEnvironment();
    if (parser.isSet(localeOption) && locale == QLocale::c() && localeName != QLatin1String("C") &&
        localeName != QLatin1String("POSIX")) {
        err << "Unknown locale: " << localeName << Qt::endl;
        return UsageOrCalibration;
    }

    Module1 m;
    ConsoleOps ops(m, programFolder, err);
    if (!LoadCalibration(m, ops, parser.value(calibrationOption))) return UsageOrCalibration;

    const TextForms forms(locale);
    int status = Success;
    for (const QString& log : logs) {
        m.InputPath = log;
        const LogResult read = DecodeLogFile(m, ops, log);
        if (read.status != LogResult::Done) {
            err << read.error << Qt::endl;
            status = SomeLogFailed;
            continue;
        }
        const WriteResult written = WriteCsv(m, ops, forms);
        if (!written.ok) {
            err << written.error << Qt::endl;
            status = SomeLogFailed;
            continue;
        }
        out << QStringLiteral(
                   "%1: %2 telemetry frames stored, %3 other frames ignored, %4 dropped as malformed; CSV %5")
                   .arg(log)
                   .arg(read.stats.stored)
                   .arg(read.stats.ignored)
                   .arg(read.stats.dropped)
                   .arg(written.path)
            << Qt::endl;
    }
    return status;
}

} // namespace corvane
