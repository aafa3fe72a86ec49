#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Satellite time stamps are unsigned 32-bit counts of seconds since 1970-01-01 00:00:00,
// shown without any time-zone or daylight-saving adjustment.
QDateTime UnixToDate(std::uint32_t seconds);

// "hello" padded with blanks to width; longer texts come back whole, never cut.
QString PadRight(const QString& text, int width);

// The two-decimal form of value ("0.00"): exact decimal rounding with ties away from zero,
// no digit grouping, never "-0.00". Digits are ASCII; decimalPoint is the locale's.
void AppendTwoDecimals(std::string& out, double value, const std::string& decimalPoint);
// The same written at p, which has room for MaxTwoDecimalsBytes; returns the end.
constexpr std::size_t MaxTwoDecimalsBytes = 340; // sign, 309 digits, separator, two decimals
char* WriteTwoDecimals(char* p, double value, std::string_view decimalPoint);

// Appends the whole-number form: nearest integer, exact halves to the even neighbour,
// any magnitude, never "-0".
void AppendWholeNumber(std::string& out, double value);

// Every text form of times and values under one locale. Building one compiles the locale's
// date and time patterns once, so formatting a line of the CSV costs no pattern parsing.
class TextForms {
public:
    explicit TextForms(const QLocale& locale = QLocale());

    const QLocale& locale() const { return locale_; }
    const std::string& decimalPoint() const { return decimalPoint_; }

    // "2009 October 05, 08:15:30", month name in the locale's language.
    QString satelliteTime(std::uint32_t seconds) const;
    // The locale's short date with a four-digit year, a blank and its long time without a
    // time-zone field; the date alone at 00:00:00.
    QString generalDateTime(std::uint32_t seconds) const;
    void appendGeneralDateTime(std::string& out, std::uint32_t seconds) const;

    QString twoDecimals(double value) const;
    QString wholeNumber(double value) const;
    // Reads a value back in either form; an empty text reads as 0. False when it is no number.
    bool readBack(const QString& text, double* value) const;

    // The Qt patterns in use, for tests and diagnostics.
    const QString& datePattern() const { return datePattern_; }
    const QString& timePattern() const { return timePattern_; }

    struct Op {
        enum Kind : std::uint8_t {
            Literal,
            Day,
            Day2,
            Month,
            Month2,
            Year4,
            Hour12,
            Hour12_2,
            Hour24,
            Hour24_2,
            Minute,
            Minute2,
            Second,
            Second2,
            AmPm
        };
        Kind kind;
        std::string text;   // literal bytes, or the AM text
        std::string pmText; // the PM text of an AmPm op
    };

private:
    void appendDate(std::string& out, std::int64_t day) const;
    void appendTime(std::string& out, int secondOfDay) const;

    QLocale locale_;
    std::string decimalPoint_;
    QString datePattern_;
    QString timePattern_;
    std::vector<Op> dateOps_;
    std::vector<Op> timeOps_;
    bool fastDate_ = false;
    bool fastTime_ = false;
    bool twelveHour_ = false;
    // One-entry cache: consecutive frames almost always fall on the same day.
    mutable std::int64_t cachedDay_ = -1;
    mutable std::string cachedDate_;
};

} // namespace corvane

namespace corvane {

// The user's locale as the environment names it: LC_ALL, then LC_NUMERIC, LC_TIME, then LANG
// ("de_DE.UTF-8" and "de_DE@euro" read as de_DE; "C" and "POSIX" as the C locale).
QLocale LocaleFromEnvironment();

} // namespace corvane
