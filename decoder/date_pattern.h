#pragma once

#include "value_text.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The locale's short date with any two-digit year widened to four digits. Neither pattern keeps
// the direction marks of a right-to-left locale's pattern.
QString FourDigitYearPattern(const QString& shortDate);
// The locale's long time without its time-zone field (and the parentheses or blanks around it).
QString TimeWithoutZonePattern(const QString& longTime);

// The parts of a date and time a pattern may show.
struct DateFields {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

// A Qt date or time pattern of numbers, literals and an AM/PM marker, compiled once so that
// writing it costs no pattern parsing. Numbers are in the locale's digits, as QLocale writes
// them. Patterns with names (months, weekdays) do not compile and are left to QLocale.
class CompiledPattern {
public:
    static std::optional<CompiledPattern> Compile(const QString& pattern, const QLocale& locale);

    void append(std::string& out, const DateFields& fields) const;

private:
    struct Op {
        enum Field : std::uint8_t { Literal, Year, Month, Day, Hour, Hour24, Minute, Second, AmPm };
        Field field = Literal;
        int width = 1;      // digits at least: "d" 1, "dd" 2, "yyyy" 4
        std::string text;   // a literal, or the AM text
        std::string pmText; // the PM text of an AM/PM marker
    };
    std::vector<Op> ops_;
    LocaleDigits digits_;
    bool twelveHour_ = false; // "h" counts 1 to 12 when the pattern has an AM/PM marker
};

} // namespace corvane
