/*
 * Turns the output of atest -h into heard frames as it comes. feed() cuts the bytes into whole
 * lines and keeps any unfinished tail in partial_ for the next call. line() runs a small state
 * machine over each line: a DECODED line opens a frame with its time, the hex dump between the
 * first and second dash line fills its bytes, and endFrame() keeps the frame only if it got bytes.
 * Lines outside a frame are kept for the failure message, the last two of them. finish() flushes
 * the last line without a line end and any frame still open.
 */
#include "atest_output.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// The count of non-frame lines lastWords() can show; older ones are dropped as new ones come.
constexpr int TailLines = 2;
// atest's -D makes the AFSK demodulators several times faster; measured on noisy passes, they
// keep every frame down to 24 kHz, and lose many below (at 16 kHz, half in heavy noise).
constexpr int AfskRateAfterDivision = 24000;
constexpr int MaxDivision = 8; // atest refuses more

// Drops each ESC [ sequence up to and including its final letter, and every carriage return; an
// escape cut off by the end of the line takes the rest of the line with it.
QByteArray WithoutEscapes(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            i += 2;
            while (i < text.size() && !std::isalpha(static_cast<unsigned char>(text[i])))
                ++i;
            continue;
        }
        if (text[i] != '\r') out += text[i];
    }
    return out;
}

// Gives -1 for anything that is no hex digit, which ends the bytes of a dump line.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::vector<DemodulatorProfile> ProfilesFor(int baud, int sampleRate) {
    // 9600 baud gets two profiles whatever the sample rate, with no division.
    if (baud == 9600)
        return {{QStringLiteral("default"), {}},
                {QStringLiteral("+"), {QStringLiteral("-P"), QStringLiteral("+")}}};
    // At 48000 Hz, 48000 / 24000 = 2, so both AFSK runs get -D 2; at 44100 Hz the quotient is 1
    // and no -D is given; at 192000 Hz it is 8, the top of the clamp.
    const int divide = std::clamp(sampleRate / AfskRateAfterDivision, 1, MaxDivision);
    std::vector<DemodulatorProfile> profiles;
    for (const char* letter : {"D", "E"}) {
        QStringList arguments{QStringLiteral("-P"), QString::fromLatin1(letter)};
        if (divide > 1) arguments << QStringLiteral("-D") << QString::number(divide);
        profiles.push_back({QString::fromLatin1(letter), arguments});
    }
    return profiles;
}

QStringList AtestArguments(int baud, const DemodulatorProfile& profile, const QString& input) {
    return QStringList{QStringLiteral("-B"), QString::number(baud), QStringLiteral("-h")} +
           profile.arguments + QStringList{input};
}

void AtestOutput::feed(const QByteArray& bytes) {
    partial_ += bytes;
    qsizetype start = 0;
    // Each complete line goes to line() without its '\n'; what follows the last '\n' stays in
    // partial_, so a line split across two reads is parsed once, whole.
    for (qsizetype end = partial_.indexOf('\n'); end >= 0; end = partial_.indexOf('\n', start)) {
        line(partial_.mid(start, end - start));
        start = end + 1;
    }
    partial_.remove(0, start);
}

void AtestOutput::finish() {
    if (!partial_.isEmpty()) line(std::exchange(partial_, {}));
    endFrame();
}

std::vector<HeardFrame> AtestOutput::take() {
    return std::exchange(frames_, {});
}

QString AtestOutput::lastWords() const {
    return QString::fromLocal8Bit(tail_.join("; "));
}

void AtestOutput::line(QByteArray text) {
    text = WithoutEscapes(text);
    static const QRegularExpression decoded(QStringLiteral(R"(^DECODED\[\d+\] (\d+):(\d+(\.\d+)?) )"));
    const QRegularExpressionMatch m = decoded.match(QString::fromLatin1(text));
    if (m.hasMatch()) {
        // A new DECODED line ends any frame still open, so a dump whose second dash line never
        // came is still kept if it has bytes.
        endFrame();
        inFrame_ = true;
        // For "DECODED[3] 12:34.567 ": 12 * 60000 + round(34.567 * 1000) = 720000 + 34567 = 754567
        // ms.
        const qint64 ms = m.captured(1).toLongLong() * 60000 + std::llround(m.captured(2).toDouble() * 1000);
        current_ = HeardFrame{{}, ms, profile_};
        return;
    }
    if (inFrame_ && text.startsWith("------")) {
        // The first dash line opens the dump, the second closes the frame.
        if (++dashLines_ == 2) endFrame();
        return;
    }
    // "  010:  2c 54 68 ...  ,The quick": up to 16 bytes at fixed columns, then their text.
    if (inFrame_ && dashLines_ == 1 && text.size() > 8 && text.startsWith("  ") && text[5] == ':') {
        for (int i = 0; i < 16; ++i) {
            // Byte i's two digits stand at column 8 + 3i: in "  010:  2c 54", 2c is at 8 and 9, 54
            // at 11 and 12.
            const qsizetype at = 8 + 3 * qsizetype(i);
            if (at + 1 >= text.size()) break;
            const int high = HexDigit(text[at]), low = HexDigit(text[at + 1]);
            // A short line or a character that is no hex digit, such as the text column, ends this
            // line's bytes.
            if (high < 0 || low < 0) break;
            current_.bytes += char(high * 16 + low);
        }
        return;
    }
    // Only lines outside a frame reach the tail, so lastWords() never shows dump lines.
    if (!inFrame_ && !text.trimmed().isEmpty()) {
        tail_.push_back(text.trimmed());
        if (tail_.size() > TailLines) tail_.pop_front();
    }
}

void AtestOutput::endFrame() {
    // A frame whose dump gave no byte is dropped.
    if (inFrame_ && !current_.bytes.isEmpty()) frames_.push_back(current_);
    inFrame_ = false;
    dashLines_ = 0;
    current_ = {};
}

} // namespace corvane
