#include "calibration.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cmath>

namespace corvane {

namespace {

constexpr int FieldsPerRow = 13;

// UTF-8 when the bytes are valid UTF-8, otherwise Latin-1 (older Windows stations).
QString DecodeText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(bytes);
}

// Lines end at CR LF, a lone CR or a lone LF. A line end at the very end of the text does
// not open another (empty) line.
QStringList SplitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.append(text.mid(start));
    return lines;
}

CalibError Failure(int number, int line, const QString& problem) {
    return {number, QStringLiteral("line %1: %2").arg(line).arg(problem)};
}

bool ParseNumber(const QString& field, double* value) {
    bool ok = false;
    *value = field.trimmed().toDouble(&ok);
    return ok && std::isfinite(*value);
}

std::optional<CalibError> ParseRow(const QString& line, int lineNumber, CalibTable& table) {
    if (line.isEmpty()) return Failure(CalibError::EmptyLine, lineNumber, QStringLiteral("empty line"));
    // A text file has no NUL bytes: this is a binary file, or a damaged one.
    if (line.contains(QChar(0)))
        return Failure(CalibError::NulByte, lineNumber, QStringLiteral("contains a NUL byte"));
    QString row = line;
    row.replace(QLatin1Char(';'), QLatin1Char(','));
    const QStringList f = row.split(QLatin1Char(','));
    if (f.size() < FieldsPerRow)
        return Failure(CalibError::TooFewFields, lineNumber,
                       QStringLiteral("%1 fields, %2 needed").arg(f.size()).arg(FieldsPerRow));

    double numbers[FieldsPerRow] = {};
    for (int i : {1, 3, 4, 5, 6, 7, 8, 10, 11})
        if (!ParseNumber(f[i], &numbers[i]))
            return Failure(CalibError::NotANumber, lineNumber,
                           QStringLiteral("field %1 is not a number").arg(i));

    const double channel = std::nearbyint(numbers[1]);
    if (channel < 0 || channel >= ChannelSlots)
        return Failure(
            CalibError::ChannelOutOfRange, lineNumber,
            QStringLiteral("channel %1 is outside 0 to %2").arg(f[1].trimmed()).arg(ChannelSlots - 1));

    CalibRecord& r = table[std::size_t(channel)];
    r.Tag = f[0];
    r.Channel = qint16(channel);
    r.Name = f[2];
    r.A0 = numbers[3];
    r.A1 = numbers[4];
    r.A2 = numbers[5];
    r.A3 = numbers[6];
    r.A4 = numbers[7];
    r.A5 = numbers[8];
    r.Unit = f[9];
    r.LowLimit = numbers[10];
    r.HighLimit = numbers[11];
    r.Description = f[12];
    return std::nullopt;
}

} // namespace

std::optional<CalibError> ParseCalibration(const QByteArray& bytes, CalibTable& table) {
    if (bytes.isEmpty()) return CalibError{CalibError::EmptyFile, QStringLiteral("the file is empty")};
    const QStringList lines = SplitLines(DecodeText(bytes));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String("NOTES"))) break;
        if (auto error = ParseRow(lines[i], int(i + 1), table)) return error;
    }
    return std::nullopt;
}

std::optional<CalibError> ReadCalibrationFile(const QString& path, CalibTable& table) {
    const QFileInfo info(path);
    if (info.isDir())
        return CalibError{CalibError::CannotOpen, QStringLiteral("cannot open %1: it is a folder").arg(path)};
    if (info.exists() && !info.isFile())
        return CalibError{CalibError::CannotOpen,
                          QStringLiteral("cannot open %1: it is not a regular file").arg(path)};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return CalibError{CalibError::CannotOpen,
                          QStringLiteral("cannot open %1: %2").arg(path, file.errorString())};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return CalibError{CalibError::CannotOpen,
                          QStringLiteral("cannot read %1: %2").arg(path, file.errorString())};
    return ParseCalibration(bytes, table);
}

QString CalibrationErrorText(const CalibError& error) {
    return QStringLiteral("The following error with CORVANECOEF.CSV occured: \r\nError # %1\r\n%2")
        .arg(error.number)
        .arg(error.description);
}

} // namespace corvane
