#include "csv_writer.h"

namespace corvane {

namespace {
constexpr std::size_t ChunkBytes = 1 << 20;
}

QString CsvPathFor(const QString& logPath) { return ReportPathFor(logPath, QStringLiteral(".csv")); }

std::string CsvHeader(const WindowOps& ops) {
    std::string header = "Time;";
    for (int c = 0; c < ShownChannels; ++c) {
        header += ops.channelName(c).toStdString();
        header += ';';
    }
    header += "\r\n";
    return header;
}

void AppendCsvLine(std::string& out, const FrameRecord& frame, const TextForms& forms) {
    forms.appendGeneralDateTime(out, frame.Time);
    out += ';';
    for (int c = 0; c < ShownChannels; ++c) {
        AppendTwoDecimals(out, frame.Value[c], forms.decimalPoint());
        out += ';';
    }
    out += "\r\n";
}

WriteResult WriteCsv(const Module1& m, const WindowOps& ops, const TextForms& forms) {
    bool headerDone = false;
    std::size_t next = 1;
    return WriteFileSafely(CsvPathFor(m.InputPath), m.InputPath, [&](std::string& out) {
        if (!headerDone) {
            out = CsvHeader(ops);
            headerDone = true;
        }
        while (next <= m.FrameCount() && out.size() < ChunkBytes) AppendCsvLine(out, m.Frames.frame(next++), forms);
        return next <= m.FrameCount();
    });
}

} // namespace corvane
