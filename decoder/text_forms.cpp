/*
 * Turns satellite time stamps and values into locale text and reads values back. The constructor
 * compiles fast date and time patterns and checks them against QLocale on sample time stamps. Any
 * pattern that disagrees is dropped, and QLocale then writes that field. Dates pass through a
 * one-entry day cache kept by appendDate, and times are written fresh on each call.
 */
#include "text_forms.h"

namespace corvane {

namespace {

constexpr std::int64_t SecondsPerDay = 86400;

const QDate& Epoch() {
    static const QDate epoch(1970, 1, 1);
    return epoch;
}

// Splits a second of the day into clock fields, e.g. 30930 gives 30930 / 3600 = 8, 30930 / 60 % 60
// = 35 and 30930 % 60 = 30, so 08:35:30.
DateFields TimeFields(int secondOfDay) {
    DateFields f;
    f.hour = secondOfDay / 3600;
    f.minute = secondOfDay / 60 % 60;
    f.second = secondOfDay % 60;
    return f;
}

} // namespace

// Widening to 64 bits before the split keeps the arithmetic exact up to 4294967295. That value
// lands on day 49710, and 86399 gives day 0 at 23:59:59.
QDateTime UnixToDate(std::uint32_t seconds) {
    const std::int64_t s = seconds;
    return QDateTime(Epoch().addDays(s / SecondsPerDay), QTime(0, 0).addSecs(int(s % SecondsPerDay)),
                     Qt::UTC);
}

TextForms::TextForms(const QLocale& numbers, const QLocale& dates)
    : numbers_(numbers), dates_(dates),
      decimalPoint_(WithoutDirectionMarks(numbers.decimalPoint()).toStdString()), digits_(numbers),
      datePattern_(FourDigitYearPattern(dates.dateFormat(QLocale::ShortFormat))),
      timePattern_(TimeWithoutZonePattern(dates.timeFormat(QLocale::LongFormat))) {
    fastDate_ = CompiledPattern::Compile(datePattern_, dates);
    fastTime_ = CompiledPattern::Compile(timePattern_, dates);
    // The fast path must agree with QLocale; where it does not for some sample, QLocale does all.
    for (std::uint32_t probe :
         {0u, 1254730530u, 1254744000u, 1254790799u, 4294967295u, 946684800u + 43200u}) {
        const QDateTime dt = UnixToDate(probe);
        std::string fast;
        if (fastDate_) {
            appendDate(fast, probe / SecondsPerDay);
            if (QString::fromStdString(fast) !=
                WithoutDirectionMarks(dates_.toString(dt.date(), datePattern_)))
                fastDate_.reset();
            // Each probe fills the date cache, so it is reset each time. The next probe then
            // formats its own day, and no text built with a pattern that was dropped afterwards
            // stays cached.
            cachedDay_ = -1;
        }
        fast.clear();
        if (fastTime_) {
            appendTime(fast, int(probe % SecondsPerDay));
            if (QString::fromStdString(fast) !=
                WithoutDirectionMarks(dates_.toString(dt.time(), timePattern_)))
                fastTime_.reset();
        }
    }
}

QString TextForms::satelliteTime(std::uint32_t seconds) const {
    return WithoutDirectionMarks(
        dates_.toString(UnixToDate(seconds), QStringLiteral("yyyy MMMM dd, hh:mm:ss")));
}

QString TextForms::generalDateTime(std::uint32_t seconds) const {
    std::string out;
    appendGeneralDateTime(out, seconds);
    return QString::fromStdString(out);
}

void TextForms::appendGeneralDateTime(std::string& out, std::uint32_t seconds) const {
    appendDate(out, seconds / SecondsPerDay);
    const int secondOfDay = int(seconds % SecondsPerDay);
    // At exactly 00:00:00 the date stands alone, with no blank after it.
    if (secondOfDay == 0) return;
    out.push_back(' ');
    appendTime(out, secondOfDay);
}

void TextForms::appendDate(std::string& out, std::int64_t day) const {
    // Only a change of day rebuilds the text. The starting value of -1 is never the day of an
    // unsigned time stamp, so the first call always builds it.
    if (day != cachedDay_) {
        const QDate date = Epoch().addDays(day);
        cachedDate_.clear();
        if (fastDate_) {
            DateFields f;
            f.year = date.year();
            f.month = date.month();
            f.day = date.day();
            fastDate_->append(cachedDate_, f);
        } else {
            cachedDate_ = WithoutDirectionMarks(dates_.toString(date, datePattern_)).toStdString();
        }
        cachedDay_ = day;
    }
    out += cachedDate_;
}

void TextForms::appendTime(std::string& out, int secondOfDay) const {
    if (fastTime_)
        fastTime_->append(out, TimeFields(secondOfDay));
    else
        out += WithoutDirectionMarks(dates_.toString(QTime(0, 0).addSecs(secondOfDay), timePattern_))
                   .toStdString();
}

void TextForms::appendTwoDecimals(std::string& out, double value) const {
    // WriteTwoDecimals returns the end of the ASCII text it wrote. That span is then rewritten in
    // the number locale's digits.
    char ascii[MaxTwoDecimalsBytes];
    digits_.append(
        out, std::string_view(ascii, std::size_t(WriteTwoDecimals(ascii, value, decimalPoint_) - ascii)));
}

QString TextForms::twoDecimals(double value) const {
    std::string out;
    appendTwoDecimals(out, value);
    return QString::fromStdString(out);
}

QString TextForms::wholeNumber(double value) const {
    std::string ascii, out;
    AppendWholeNumber(ascii, value);
    digits_.append(out, ascii);
    return QString::fromStdString(out);
}

bool TextForms::readBack(const QString& text, double* value) const {
    const QString trimmed = WithoutDirectionMarks(text).trimmed();
    // A blank or empty text succeeds and reads as 0.
    if (trimmed.isEmpty()) {
        *value = 0;
        return true;
    }
    // This undoes the locale forms so that the C locale can parse the text: locale digits become
    // ASCII and the locale's decimal point becomes ".".
    QString plain = digits_.toAscii(trimmed);
    plain.replace(QString::fromStdString(decimalPoint_), QStringLiteral("."));
    plain.replace(QChar(0x2212), QLatin1Char('-')); // the minus sign of some locales' own forms
    bool ok = false;
    *value = QLocale::c().toDouble(plain, &ok);
    return ok;
}

} // namespace corvane
