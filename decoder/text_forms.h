#pragma once

#include "date_pattern.h"
#include "value_text.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// Satellite time stamps are unsigned 32-bit counts of seconds since 1970-01-01 00:00:00,
// shown without any time-zone or daylight-saving adjustment.
QDateTime UnixToDate(std::uint32_t seconds);

// Every text form of times and values: numbers in one locale, dates in another (or the same).
// Building one compiles the date locale's patterns once, so formatting a line of the CSV costs
// no pattern parsing. Numbers are written in the number locale's digits and dates in the date
// locale's, each the same throughout (Arabic-Indic digits for ar_EG, Persian ones for fa_IR),
// and no text holds a direction mark: a spreadsheet in the locale reads every value and time.
// The minus sign is "-" in every locale.
class TextForms {
public:
    explicit TextForms(const QLocale& locale = QLocale()) : TextForms(locale, locale) {}
    TextForms(const QLocale& numbers, const QLocale& dates);

    const std::string& decimalPoint() const { return decimalPoint_; }
    // The number locale's digits.
    const LocaleDigits& digits() const { return digits_; }
    const QLocale& numberLocale() const { return numbers_; }
    const QLocale& dateLocale() const { return dates_; }

    // "2009 October 05, 08:15:30", month name in the locale's language.
    QString satelliteTime(std::uint32_t seconds) const;
    // The locale's short date with a four-digit year, a blank and its long time without a
    // time-zone field; the date alone at 00:00:00.
    QString generalDateTime(std::uint32_t seconds) const;
    void appendGeneralDateTime(std::string& out, std::uint32_t seconds) const;

    QString twoDecimals(double value) const;
    QString wholeNumber(double value) const;
    void appendTwoDecimals(std::string& out, double value) const;
    // Reads a value back in either form; an empty text reads as 0. False when it is no number.
    bool readBack(const QString& text, double* value) const;

    // The Qt patterns in use, for tests and diagnostics.
    const QString& datePattern() const { return datePattern_; }
    const QString& timePattern() const { return timePattern_; }

private:
    void appendDate(std::string& out, std::int64_t day) const;
    void appendTime(std::string& out, int secondOfDay) const;

    QLocale numbers_;
    QLocale dates_;
    std::string decimalPoint_;
    LocaleDigits digits_;
    QString datePattern_;
    QString timePattern_;
    std::optional<CompiledPattern> fastDate_; // none: QLocale writes it
    std::optional<CompiledPattern> fastTime_;
    // One-entry cache: consecutive frames almost always fall on the same day.
    mutable std::int64_t cachedDay_ = -1;
    mutable std::string cachedDate_;
};

} // namespace corvane
