/*
 * Builds the fixed-width telemetry report from what the window shows and writes it beside the log
 * through WriteFileSafely, which protects the log itself from being replaced.
 */
#include "tlm_writer.h"

#include "text_forms.h"

namespace corvane {

namespace {

constexpr int NameWidth = 16;
constexpr int ValueWidth = 8;
constexpr int UnitWidth = 8;

// One channel takes 32 characters: its name padded to 16, then its value and its unit padded to 8
// each.
QString Column(const TlmContent& c, int channel) {
    const auto i = std::size_t(channel);
    return PadRight(c.names[i], NameWidth) + PadRight(c.values[i], ValueWidth) +
           PadRight(c.units[i], UnitWidth);
}

} // namespace

QString TlmPathFor(const QString& logPath) {
    return ReportPathFor(logPath, QStringLiteral(".tlm"));
}

std::string TlmReport(const TlmContent& content) {
    QString text = QLatin1String(ReportTitle) + QLatin1String("   ") + QLatin1String(ReportCredit) +
                   QLatin1String("\r\n") + QString(51, QLatin1Char('=')) + QLatin1String("\r\n") +
                   QLatin1String("Satellite Time: ") + content.time + QLatin1String("\r\n\r\n");
    // Two channels per line, i and i + 1, so 40 channels give 20 lines; ReportChannels must stay
    // even for i + 1 to stay within the arrays.
    for (int i = 0; i < ReportChannels; i += 2)
        text += Column(content, i) + QLatin1String(" |  ") + Column(content, i + 1) + QLatin1String("\r\n");
    return text.toStdString();
}

WriteResult WriteTlmFile(const QString& logPath, const TlmContent& content) {
    // The producer fills the whole report in one call and returns Done, so no second call is ever
    // made.
    return WriteFileSafely(TlmPathFor(logPath), logPath, [&](std::string& out) {
        out = TlmReport(content);
        return Produced::Done;
    });
}

QString TlmStatus(const WriteResult& result) {
    return result.ok ? result.path + QLatin1String(" written") : result.error;
}

} // namespace corvane
