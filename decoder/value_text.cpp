/*
 * Turns doubles into report text, either in two-decimal or whole-number form, and maps ASCII
 * digits to and from a locale's digit set. The two-decimal path rounds exactly from the double's
 * bits in RoundCents, then writes the whole part with the digit-pair table and the hundredths
 * after the separator. Magnitudes whose cents would not fit 64 bits fall back to std::to_chars.
 * LocaleDigits computes everything in its constructor and only reads it afterwards.
 */
#include "value_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace corvane {

namespace {

char* WriteText(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

std::string_view NonFinite(double value) {
    // A NaN is written as "nan" whatever its sign bit.
    return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
}

// Rounds |value| x 100 to the nearest integer, an exact tie away from zero, using the
// double's exact binary value: mantissa x 2^-shift. False when the result would not fit 64 bits.
bool RoundCents(double magnitude, std::uint64_t* cents) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const int biasedExponent = int(bits >> 52) & 0x7FF;
    if (biasedExponent == 0) { // zero or subnormal: far below 0.005
        *cents = 0;
        return true;
    }
    const std::uint64_t mantissa = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    // The exponent bias is 1023 and there are 52 fraction bits, hence 1075; 0.125 has biased
    // exponent 1020, so shift is 55.
    const int shift = 1075 - biasedExponent;
    const std::uint64_t scaled = mantissa * 100; // < 2^60, exact
    if (shift <= 0) {
        // A shift from 0 to -3 multiplies scaled by at most 8, keeping cents below 2^63.
        if (shift < -3) return false; // would pass 2^63
        *cents = scaled << -shift;
        return true;
    }
    // The guard also keeps the shifts below under 64 bits, where C++ shifts are undefined.
    if (shift > 61) { // below 0.005: rounds to 0
        *cents = 0;
        return true;
    }
    // For 0.125, scaled is 100 x 2^52, so whole is 12 and remainder is 2^54, exactly half. Cents
    // therefore rounds up to 13, giving "0.13".
    const std::uint64_t whole = scaled >> shift;
    const std::uint64_t remainder = scaled & ((std::uint64_t(1) << shift) - 1);
    const std::uint64_t half = std::uint64_t(1) << (shift - 1);
    *cents = whole + (remainder >= half ? 1 : 0);
    return true;
}

// "00" to "99": two digits at once.
constexpr std::array<char, 200> DigitPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = char('0' + i / 10);
        pairs[2 * i + 1] = char('0' + i % 10);
    }
    return pairs;
}();

// Pair n sits at offsets 2n and 2n+1, so one memcpy writes both digits of 0 to 99.
char* WritePair(char* p, unsigned pair) {
    std::memcpy(p, &DigitPairs[2 * pair], 2);
    return p + 2;
}

// The digits of a whole number; most readings have at most four.
char* WriteWhole(char* p, std::uint64_t whole) {
    if (whole < 10) {
        *p = char('0' + whole);
        return p + 1;
    }
    if (whole < 100) return WritePair(p, unsigned(whole));
    if (whole < 1000) {
        *p = char('0' + whole / 100);
        return WritePair(p + 1, unsigned(whole % 100));
    }
    if (whole < 10000) return WritePair(WritePair(p, unsigned(whole / 100)), unsigned(whole % 100));
    // Twenty bytes hold the largest 64-bit value.
    return std::to_chars(p, p + 20, whole).ptr;
}

} // namespace

char* WriteTwoDecimals(char* p, double value, std::string_view decimalPoint) {
    if (!std::isfinite(value)) return WriteText(p, NonFinite(value));
    const double magnitude = std::fabs(value);
    std::uint64_t cents = 0;
    if (!RoundCents(magnitude, &cents)) {
        // At 2^60 and above a double is a whole number, so its fixed form without decimals is exact.
        if (std::signbit(value)) *p++ = '-';
        // Precision 0 in fixed form prints every integer digit of the exact value, up to 309
        // digits, which MaxTwoDecimalsBytes allows for.
        p = std::to_chars(p, p + 320, magnitude, std::chars_format::fixed, 0).ptr;
        return WriteText(WriteText(p, decimalPoint), "00");
    }
    // Testing cents rather than value keeps -0.004 and -0.0 from printing as "-0.00".
    if (cents != 0 && std::signbit(value)) *p++ = '-';
    const std::uint64_t whole = cents / 100;
    const auto hundredths = unsigned(cents - whole * 100);
    p = WriteWhole(p, whole);
    if (decimalPoint.size() == 1)
        *p++ = decimalPoint.front();
    else
        p = WriteText(p, decimalPoint);
    return WritePair(p, hundredths);
}

void AppendTwoDecimals(std::string& out, double value, std::string_view decimalPoint) {
    char buf[MaxTwoDecimalsBytes];
    out.append(buf, WriteTwoDecimals(buf, value, decimalPoint));
}

void AppendWholeNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += NonFinite(value);
        return;
    }
    double rounded = std::nearbyint(value); // the default rounding mode sends halves to even
    // -0.4 rounds to -0.0, which compares equal to 0.0, and this assignment drops the sign bit.
    if (rounded == 0.0) rounded = 0.0;      // no "-0"
    // 400 bytes cover the sign and 309 digits of the largest double.
    char buf[400];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 0).ptr);
}

LocaleDigits::LocaleDigits(const QLocale& locale) : zero_(locale.zeroDigit()) {
    const QList<uint> zero = zero_.toUcs4();
    // toUcs4 joins a surrogate pair into one code point. A zero that is not exactly one code point
    // falls back to ASCII.
    const char32_t first = zero.size() == 1 ? char32_t(zero.front()) : U'0';
    if (zero.size() != 1) zero_ = QStringLiteral("0");
    ascii_ = first == U'0';
    // The digits are taken as ten consecutive code points starting at the locale's zero.
    for (int d = 0; d < 10; ++d) {
        const char32_t c = first + char32_t(d);
        digits_[std::size_t(d)] = QString::fromUcs4(&c, 1).toStdString();
    }
}

void LocaleDigits::append(std::string& out, std::string_view text) const {
    if (ascii_) {
        out += text;
        return;
    }
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            out += digits_[std::size_t(c - '0')];
        else
            out += c;
    }
}

QString LocaleDigits::toAscii(const QString& text) const {
    if (ascii_) return text;
    // zero_ is never empty, because the constructor leaves one code point or "0" in it.
    const QList<uint> zero = zero_.toUcs4();
    const char32_t first = zero.front();
    QString plain;
    for (const char32_t c : text.toUcs4()) {
        if (c >= first && c < first + 10)
            plain += QChar(char16_t(u'0' + (c - first)));
        else
            plain += QString::fromUcs4(&c, 1);
    }
    return plain;
}

bool IsDirectionMark(char32_t c) {
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

QString WithoutDirectionMarks(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    // Every direction mark lies in the BMP, so single UTF-16 units are tested and surrogate halves
    // pass through.
    for (const QChar c : text)
        if (!IsDirectionMark(c.unicode())) kept += c;
    return kept;
}

} // namespace corvane
