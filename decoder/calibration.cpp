#include "calibration.h"

#include "file_names.h"
#include "input_file.h"

#include <QBuffer>
#include <QFileDevice>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <utility>

namespace corvane {

namespace {

constexpr int FieldsPerRow = 13;

// UTF-8 when the line is valid UTF-8, otherwise Latin-1 (older Windows stations).
QString DecodeText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(bytes);
}

CalibError Failure(int number, int line, const QString& problem) {
    return {number, QStringLiteral("line %1: %2").arg(line).arg(problem)};
}

enum class Number { Read, NotANumber, OutOfRange };

// A number as Qt reads it in the C locale; one that is a number all the same but beyond what a
// double holds (1e400, 1e-400) is told apart.
Number ParseNumber(const QString& field, double* value) {
    const QString trimmed = field.trimmed();
    bool ok = false;
    *value = trimmed.toDouble(&ok);
    if (ok && std::isfinite(*value)) return Number::Read;
    const QByteArray text = trimmed.toLatin1();
    const char* begin = text.constData() + (text.startsWith('+') ? 1 : 0);
    const char* end = text.constData() + text.size();
    double ignored = 0;
    const auto [stop, error] = std::from_chars(begin, end, ignored);
    return error == std::errc::result_out_of_range && stop == end ? Number::OutOfRange : Number::NotANumber;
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
    for (int i : {1, 3, 4, 5, 6, 7, 8, 10, 11}) {
        const Number read = ParseNumber(f[i], &numbers[i]);
        if (read == Number::OutOfRange)
            return Failure(
                CalibError::OutOfRange, lineNumber,
                QStringLiteral("field %1 is out of range (numbers go from about 1e-308 to 1e308)").arg(i));
        if (read == Number::NotANumber)
            return Failure(CalibError::NotANumber, lineNumber,
                           QStringLiteral("field %1 is not a number").arg(i));
    }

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

// Reads the calibration text a block at a time and parses each line as soon as it is complete.
// Lines end at CR LF, a lone CR or a lone LF; a line end at the very end of the text does not
// open another (empty) line. A line that cannot be a row fails while it is still being read:
// one with a NUL byte (a binary file) or one longer than any row, so a file that is no
// calibration table fails after its first block, however large it is.
class CalibrationReader {
public:
    CalibrationReader(QIODevice& in, CalibTable& table, QString name)
        : in_(in), table_(table), name_(std::move(name)) {}

    std::optional<CalibError> read() {
        constexpr qint64 BlockBytes = 64 * 1024;
        QByteArray block(BlockBytes, Qt::Uninitialized);
        bool any = false;
        for (;;) {
            const qint64 n = in_.read(block.data(), BlockBytes);
            if (n < 0) return readFailure();
            if (n == 0) break;
            any = true;
            if (auto error = take(block.constData(), n)) return error;
            if (notes_) return std::nullopt;
        }
        if (!any) return CalibError{CalibError::EmptyFile, QStringLiteral("the file is empty")};
        if (!line_.isEmpty()) return endLine();
        return std::nullopt;
    }

private:
    std::optional<CalibError> take(const char* p, qint64 n) {
        for (qint64 i = 0; i < n && !notes_;) {
            const char c = p[i];
            if (c != '\r' && c != '\n') { // the bytes up to the next line end
                qint64 k = i;
                while (k < n && p[k] != '\r' && p[k] != '\n')
                    ++k;
                line_.append(p + i, k - i);
                afterCr_ = false;
                i = k;
                continue;
            }
            ++i;
            if (c == '\n' && afterCr_) { // the LF of a CR LF
                afterCr_ = false;
                continue;
            }
            afterCr_ = c == '\r';
            if (auto error = endLine()) return error;
        }
        return notes_ ? std::nullopt : checkPartLine();
    }

    std::optional<CalibError> endLine() {
        ++lineNumber_;
        const QByteArray line = std::exchange(line_, QByteArray());
        checked_ = 0;
        if (line.startsWith("NOTES")) {
            notes_ = true;
            return std::nullopt;
        }
        return ParseRow(DecodeText(line), lineNumber_, table_);
    }

    // A line still being read that no row can be. Only the bytes new since the last check are
    // searched, so a long line is searched once.
    std::optional<CalibError> checkPartLine() {
        constexpr qsizetype MaxLineBytes = 16 << 20;
        if (line_.size() < 5 || line_.startsWith("NOTES")) return std::nullopt;
        const qsizetype from = std::exchange(checked_, line_.size());
        if (QByteArrayView(line_).sliced(from).contains('\0'))
            return Failure(CalibError::NulByte, lineNumber_ + 1, QStringLiteral("contains a NUL byte"));
        if (line_.size() > MaxLineBytes)
            return Failure(CalibError::LineTooLong, lineNumber_ + 1,
                           QStringLiteral("longer than %1 MB, which no row is").arg(MaxLineBytes >> 20));
        return std::nullopt;
    }

    CalibError readFailure() const {
        return {CalibError::CannotOpen, QStringLiteral("cannot read %1: %2").arg(name_, in_.errorString())};
    }

    QIODevice& in_;
    CalibTable& table_;
    const QString name_; // in messages
    QByteArray line_;
    qsizetype checked_ = 0; // bytes of line_ searched for a NUL byte
    int lineNumber_ = 0;    // of the last complete line
    bool afterCr_ = false;
    bool notes_ = false;
};

// The calibration file as a device: its reads are the input file's.
class InputDevice final : public QIODevice {
public:
    explicit InputDevice(InputFile& file) : file_(file) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char* data, qint64 max) override {
        const qint64 n = file_.read(data, max);
        if (n < 0) setErrorString(file_.errorString());
        return n;
    }
    qint64 writeData(const char* /*data*/, qint64 /*max*/) override { return -1; }

private:
    InputFile& file_;
};

} // namespace

std::optional<CalibError> ParseCalibration(QIODevice& in, CalibTable& table) {
    const auto* file = qobject_cast<const QFileDevice*>(&in);
    return CalibrationReader(in, table,
                             file ? ShownPath(file->fileName()) : QStringLiteral("the calibration"))
        .read();
}

std::optional<CalibError> ParseCalibration(const QByteArray& bytes, CalibTable& table) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ParseCalibration(buffer, table);
}

QString CalibrationRestoreHint(const QString& missing) {
    const QString tail = QLatin1String(InstalledCalibrationTail);
    if (!missing.endsWith(tail)) return {};
    const QString prefix = missing.chopped(tail.size());
    if (prefix.isEmpty())
        return QStringLiteral("restore it from the package: sudo apt-get install --reinstall -o "
                              "Dpkg::Options::=--force-confmiss corvane-telemetry");
    return QStringLiteral("restore it by installing again: cmake --install BUILD --prefix %1")
        .arg(ShownPath(prefix));
}

std::optional<QString> InstalledCalibrationFor(const QString& path) {
    const QString name = QStringLiteral("/corvane-telemetry/CorvaneCoef.csv");
    const qsizetype lib = path.lastIndexOf(QStringLiteral("/lib/"));
    if (!path.endsWith(name) || lib < 0) return std::nullopt;
    const QString between =
        path.mid(lib + 4, path.size() - name.size() - lib - 4); // "" or "/x86_64-linux-gnu"
    if (between.count(QLatin1Char('/')) > 1) return std::nullopt;
    const QString prefix = path.left(lib);
    const QString tail = QLatin1String(InstalledCalibrationTail);
    return prefix == QLatin1String("/usr") ? tail : prefix + tail;
}

QString CalibrationLinkHint(const QString& path) {
    const auto installed = InstalledCalibrationFor(path);
    // A link that leads nowhere is named with its target by the reason itself.
    if (!installed || LinkTarget(path)) return {};
    const QString link = ShownPath(path), target = ShownPath(*installed);
    const bool own = QFileInfo(QFileInfo(path).absolutePath()).isWritable();
    QString hint =
        QStringLiteral("the link to the calibration table is broken: %1 should point to %2; make it "
                       "again: %3ln -s %4 %5")
            .arg(link, target, own ? QString() : QStringLiteral("sudo "), ShellWord(target), ShellWord(link));
    if (!QFileInfo::exists(*installed))
        hint +=
            QStringLiteral(" (%1 is missing too: first %2)").arg(target, CalibrationRestoreHint(*installed));
    return hint;
}

std::optional<CalibError> ReadCalibrationFile(const QString& path, CalibTable& table) {
    InputFile file;
    if (const auto reason = file.open(path)) {
        QString text = QStringLiteral("cannot open %1: %2").arg(ShownPath(path), *reason);
        QString hint = CalibrationLinkHint(path);
        if (hint.isEmpty()) hint = CalibrationRestoreHint(LinkTarget(path).value_or(path));
        if (!hint.isEmpty() && reason->endsWith(qt_error_string(ENOENT))) text += QStringLiteral("; ") + hint;
        return CalibError{CalibError::CannotOpen, text};
    }
    InputDevice device(file);
    return CalibrationReader(device, table, ShownPath(path)).read();
}

QString CalibrationErrorText(const CalibError& error) {
    return QStringLiteral("The following error with CORVANECOEF.CSV occured: \r\nError # %1\r\n%2")
        .arg(error.number)
        .arg(error.description);
}

} // namespace corvane
