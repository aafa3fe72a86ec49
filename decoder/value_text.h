#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

// text padded with blanks to width; a longer text comes back whole, never cut.
inline QString PadRight(const QString& text, int width) {
    return text.leftJustified(width, QLatin1Char(' '));
}

// The two-decimal form of value ("0.00"): exact decimal rounding with ties away from zero,
// no digit grouping, never "-0.00". Digits are ASCII; decimalPoint is the locale's.
void AppendTwoDecimals(std::string& out, double value, std::string_view decimalPoint);
// The same written at p, which has room for MaxTwoDecimalsBytes; returns the end.
constexpr std::size_t MaxTwoDecimalsBytes = 340; // sign, 309 digits, separator, two decimals
char* WriteTwoDecimals(char* p, double value, std::string_view decimalPoint);

// The whole-number form: nearest integer, exact halves to the even neighbour, any magnitude,
// never "-0".
void AppendWholeNumber(std::string& out, double value);

} // namespace corvane
