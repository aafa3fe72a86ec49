#include "value_text.h"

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
    const int shift = 1075 - biasedExponent;
    const std::uint64_t scaled = mantissa * 100; // < 2^60, exact
    if (shift <= 0) {
        if (shift < -3) return false; // would pass 2^63
        *cents = scaled << -shift;
        return true;
    }
    if (shift > 61) { // below 0.005: rounds to 0
        *cents = 0;
        return true;
    }
    const std::uint64_t whole = scaled >> shift;
    const std::uint64_t remainder = scaled & ((std::uint64_t(1) << shift) - 1);
    const std::uint64_t half = std::uint64_t(1) << (shift - 1);
    *cents = whole + (remainder >= half ? 1 : 0);
    return true;
}

} // namespace

char* WriteTwoDecimals(char* p, double value, std::string_view decimalPoint) {
    if (!std::isfinite(value)) return WriteText(p, NonFinite(value));
    const double magnitude = std::fabs(value);
    std::uint64_t cents = 0;
    if (!RoundCents(magnitude, &cents)) {
        // At 2^60 and above a double is a whole number, so its fixed form without decimals is exact.
        if (std::signbit(value)) *p++ = '-';
        p = std::to_chars(p, p + 320, magnitude, std::chars_format::fixed, 0).ptr;
        return WriteText(WriteText(p, decimalPoint), "00");
    }
    if (cents != 0 && std::signbit(value)) *p++ = '-';
    p = WriteText(std::to_chars(p, p + 20, cents / 100).ptr, decimalPoint);
    const auto hundredths = unsigned(cents % 100);
    *p++ = char('0' + hundredths / 10);
    *p++ = char('0' + hundredths % 10);
    return p;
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
    if (rounded == 0.0) rounded = 0.0;      // no "-0"
    char buf[400];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 0).ptr);
}

} // namespace corvane
