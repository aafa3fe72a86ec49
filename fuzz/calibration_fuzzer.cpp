// libFuzzer target: arbitrary text through the calibration parser. It either loads, or reports
// one of its failures with a description that names a line of the text.

#include "calibration.h"

#include <QRegularExpression>

#include <cstdlib>

namespace {
void Check(bool condition) {
    if (!condition) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    corvane::CalibTable table;
    const auto error = corvane::ParseCalibration(bytes, table);
    if (!error) {
        for (const corvane::CalibRecord& r : table)
            Check(r.Channel >= 0 && r.Channel < corvane::ChannelSlots);
        return 0;
    }
    using corvane::CalibError;
    if (error->number == CalibError::EmptyFile) {
        Check(size == 0);
        return 0;
    }
    Check(error->number >= CalibError::EmptyLine && error->number <= CalibError::OutOfRange);
    static const QRegularExpression lineRef(QStringLiteral("^line ([0-9]+): "));
    const auto match = lineRef.match(error->description);
    Check(match.hasMatch());
    const qsizetype line = match.captured(1).toLongLong();
    // Lines end at CR LF, CR or LF: there are at most as many lines as line ends plus one.
    Check(line >= 1 && line <= bytes.count('\r') + bytes.count('\n') + 1);
    return 0;
}
