#pragma once

#include <QLocale>
#include <QString>

#include <array>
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

// A locale's ten digits in UTF-8 ("0" to "9", or the Arabic-Indic, Persian, Devanagari ...
// digits), so that every number of a text is in one digit set.
class LocaleDigits {
public:
    explicit LocaleDigits(const QLocale& locale = QLocale::c());

    bool ascii() const { return ascii_; }
    const std::string& digit(int d) const { return digits_[std::size_t(d)]; }
    // text with every ASCII digit written as the locale's.
    void append(std::string& out, std::string_view text) const;
    // text with every one of the locale's digits written as ASCII.
    QString toAscii(const QString& text) const;

private:
    std::array<std::string, 10> digits_;
    QString zero_; // the locale's zero, one or two UTF-16 units
    bool ascii_ = true;
};

// Marks that only steer the direction of text (U+200E, U+200F, U+061C and the embedding and
// isolate controls): locales of right-to-left scripts put them into dates and signs, where a
// spreadsheet cannot read them and no one can see them.
bool IsDirectionMark(char32_t c);
QString WithoutDirectionMarks(const QString& text);

} // namespace corvane
