/*
 * Tests that pin down how TextForms turns Unix seconds and doubles into locale texts and reads
 * values back. Each TextForms is built from one QLocale, or from two when numbers and dates follow
 * different locales. The date checks compare fixed cases and also QLocale's own output for the
 * same patterns in every locale Qt knows. The value checks fix the rounding rules of the
 * two-decimal and whole-number forms. Locales with non-ASCII digits are checked for one digit set,
 * no direction marks, and values that read back.
 */
#include "text_forms.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

constexpr std::uint32_t Oct5 = 1254730530; // 2009-10-05 08:15:30
// Oct5 minus 8:15:30 (1254730530 − 29730), so it is the same day at 00:00:00 UTC; the cases show
// that the general form then drops the time while the satellite form keeps it.
constexpr std::uint32_t Oct5Midnight = 1254700800;

// One case: a locale name for QLocale, a time in Unix seconds, and the exact general and satellite
// texts expected for it.
struct DateCase {
    const char* name;
    const char* locale;
    std::uint32_t time;
    const char* general;
    const char* satellite;
};

class DateTexts : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateTexts, GeneralAndSatelliteForms) {
    const DateCase& c = GetParam();
    // Braces rather than parentheses, so the QLocale temporary is not read as a function
    // declaration.
    const TextForms forms{QLocale(QString::fromLatin1(c.locale))};
    EXPECT_EQ(forms.generalDateTime(c.time), QString::fromUtf8(c.general));
    EXPECT_EQ(forms.satelliteTime(c.time), QString::fromUtf8(c.satellite));
}

// 2147483648 is one past the largest signed 32-bit value and 4294967295 the largest unsigned one,
// so the whole uint32 range is written with four-digit years; only the exact midnight cases lose
// the time in the general form, while one second later it comes back.
INSTANTIATE_TEST_SUITE_P(
    Locales, DateTexts,
    ::testing::Values(
        DateCase{"German", "de_DE", Oct5, "05.10.2009 08:15:30", "2009 Oktober 05, 08:15:30"},
        DateCase{"GermanMidnight", "de_DE", Oct5Midnight, "05.10.2009", "2009 Oktober 05, 00:00:00"},
        DateCase{"English", "en_US", Oct5, "10/5/2009 8:15:30 AM", "2009 October 05, 08:15:30"},
        DateCase{"EnglishAfternoon", "en_US", Oct5 + 6 * 3600, "10/5/2009 2:15:30 PM",
                 "2009 October 05, 14:15:30"},
        DateCase{"EnglishNoon", "en_US", Oct5Midnight + 12 * 3600, "10/5/2009 12:00:00 PM",
                 "2009 October 05, 12:00:00"},
        DateCase{"EnglishMidnight", "en_US", Oct5Midnight, "10/5/2009", "2009 October 05, 00:00:00"},
        DateCase{"EnglishOneSecondAfterMidnight", "en_US", Oct5Midnight + 1, "10/5/2009 12:00:01 AM",
                 "2009 October 05, 00:00:01"},
        DateCase{"Epoch", "en_US", 0, "1/1/1970", "1970 January 01, 00:00:00"},
        DateCase{"After2038", "de_DE", 2147483648u, "19.01.2038 03:14:08", "2038 Januar 19, 03:14:08"},
        DateCase{"LastSecond", "de_DE", 4294967295u, "07.02.2106 06:28:15", "2106 Februar 07, 06:28:15"},
        DateCase{"SpanishZoneInParentheses", "es_ES", Oct5, "5/10/2009 8:15:30", "2009 octubre 05, 08:15:30"},
        DateCase{"ChineseZoneFirst", "zh_CN", Oct5, "2009/10/5 08:15:30", "2009 十月 05, 08:15:30"}),
    [](const auto& info) { return std::string(info.param.name); });

// The fast date and time path must write exactly what QLocale writes for the same pattern, and
// no pattern may keep a two-digit year or a time zone, in any locale Qt knows.
TEST(DateTexts, AgreeWithQLocaleEverywhere) {
    // Asking for any language, script and territory gives every locale Qt knows; the size check
    // keeps an empty or tiny list from letting the loop pass without testing anything.
    const auto locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(locales.size(), 100);
    for (const QLocale& locale : locales) {
        const TextForms forms(locale);
        // In a QLocale time pattern 't' stands for the time zone, so no locale's time pattern may
        // carry one.
        EXPECT_FALSE(forms.timePattern().contains(QLatin1Char('t'))) << locale.name().toStdString();
        for (std::uint32_t t :
             {Oct5, Oct5 + 5 * 3600 + 44 * 60 + 29, Oct5Midnight + 12 * 3600 + 1, 4294967295u}) {
            const QDateTime dt = UnixToDate(t);
            // The expected text is the date pattern and the time pattern, each formatted by
            // QLocale, joined by one blank; the fast path has to match this byte for byte.
            const QString expected = locale.toString(dt.date(), forms.datePattern()) + QLatin1Char(' ') +
                                     locale.toString(dt.time(), forms.timePattern());
            ASSERT_EQ(forms.generalDateTime(t), expected) << locale.name().toStdString();
            // A four-digit year from QLocale must appear in the text, which rules out a two-digit
            // year in any date pattern.
            ASSERT_TRUE(forms.generalDateTime(t).contains(locale.toString(dt.date(), QStringLiteral("yyyy"))))
                << locale.name().toStdString();
        }
    }
}

// One value with its expected US English texts; the German two-decimal text is derived from the
// English one by turning '.' into ','.
struct ValueCase {
    const char* name;
    double value;
    const char* twoDecimals;
    const char* wholeNumber;
};

class ValueTexts : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueTexts, TwoDecimalsAndWholeNumber) {
    const ValueCase& c = GetParam();
    const TextForms english(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(english.twoDecimals(c.value), QLatin1String(c.twoDecimals));
    EXPECT_EQ(english.wholeNumber(c.value), QLatin1String(c.wholeNumber));
    const TextForms german(QLocale(QLocale::German, QLocale::Germany));
    // The plain swap works only because no case expects a grouping separator.
    EXPECT_EQ(german.twoDecimals(c.value), QString::fromLatin1(c.twoDecimals).replace('.', ','));
}

// The two-decimal form rounds the double's exact binary value and sends true ties away from zero
// (0.125 to 0.13, −0.625 to −0.63), while the whole-number form sends ties to the even neighbour
// (2.5 to 2, 3.5 to 4, −2.5 to −2); zero, negative zero and tiny negatives print without a minus,
// and 1e20 is written out in full digits.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueTexts,
    ::testing::Values(
        ValueCase{"Pi", 3.14159, "3.14", "3"}, ValueCase{"Half", 2047.5, "2047.50", "2048"},
        ValueCase{"Zero", 0, "0.00", "0"}, ValueCase{"NegativeZero", -0.0, "0.00", "0"},
        ValueCase{"NegativeOneAndHalf", -1.5, "-1.50", "-2"},
        ValueCase{"TinyRoundsToZero", 0.004, "0.00", "0"},
        ValueCase{"TinyNegativeRoundsToZero", -0.004, "0.00", "0"},
        ValueCase{"ExactTieAwayFromZero", 0.125, "0.13", "0"},
        ValueCase{"NegativeExactTie", -0.625, "-0.63", "-1"},
        ValueCase{"NotQuiteTieBelow", 2.675, "2.67", "3"}, // 2.67499999...
        ValueCase{"NotQuiteTieAbove", 0.005, "0.01", "0"}, // 0.00500000...0104
        ValueCase{"CarryIntoUnits", 99.995, "100.00", "100"}, ValueCase{"TwoDigits", 10.25, "10.25", "10"},
        ValueCase{"ThreeDigits", 100.75, "100.75", "101"},
        ValueCase{"FourDigits", 9999.75, "9999.75", "10000"},
        ValueCase{"FiveDigits", 10000.25, "10000.25", "10000"},
        ValueCase{"NoGrouping", 1234567.891, "1234567.89", "1234568"},
        ValueCase{"WholeTieToEvenDown", 2.5, "2.50", "2"}, ValueCase{"WholeTieToEvenUp", 3.5, "3.50", "4"},
        ValueCase{"WholeNegativeTie", -2.5, "-2.50", "-2"}, ValueCase{"Twelve", 12.5, "12.50", "12"},
        ValueCase{"Beyond32Bits", 3e9 + 0.5, "3000000000.50", "3000000000"},
        ValueCase{"Below32Bits", -2999999999.5, "-2999999999.50", "-3000000000"},
        ValueCase{"LargeTie", 70368744177664.125, "70368744177664.13", "70368744177664"},
        ValueCase{"Huge", 1e20, "100000000000000000000.00", "100000000000000000000"},
        ValueCase{"HugeNegative", -1e17, "-100000000000000000.00", "-100000000000000000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Numbers and dates may follow different locales (LC_NUMERIC and LC_TIME).
TEST(TextForms, NumbersAndDatesInTheirOwnLocales) {
    // The first locale serves numbers and the second dates, as the C-locale '.' in 4.13 and the
    // German date texts show.
    const TextForms forms(QLocale::c(), QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(forms.twoDecimals(4.125), "4.13");
    EXPECT_EQ(forms.generalDateTime(Oct5), "05.10.2009 08:15:30");
    EXPECT_EQ(forms.satelliteTime(Oct5), "2009 Oktober 05, 08:15:30");
    double v = 0;
    // readBack follows the number locale, so the C form with '.' is read.
    EXPECT_TRUE(forms.readBack("4.13", &v));
    EXPECT_EQ(v, 4.13);
}

TEST(ValueTexts, ReadBackInTheLocale) {
    const TextForms german(QLocale(QLocale::German, QLocale::Germany));
    // Starting at −1 makes the 0 read from the empty text visible as a write.
    double v = -1;
    EXPECT_TRUE(german.readBack("4,12", &v));
    EXPECT_EQ(v, 4.12);
    // An empty text counts as a successful read of 0, while letters fail.
    EXPECT_TRUE(german.readBack("", &v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(german.readBack("-17", &v));
    EXPECT_EQ(v, -17);
    EXPECT_FALSE(german.readBack("abc", &v));
}

// The expected forms for Oct5 and for the values −1234.5 and −2.5, in a locale's own digits.
struct DigitsCase {
    const char* name;
    const char* locale;
    const char* general;    // 2009-10-05 08:15:30
    const char* satellite;  // the same
    const char* value;      // -1234.5
    const char* wholeValue; // -2.5
};

class OneDigitSet : public ::testing::TestWithParam<DigitsCase> {};

// Locales whose digits are not ASCII write every time and every value in their own digits,
// without the direction marks their patterns hold, so a spreadsheet in the locale reads them all;
// the values read back.
TEST_P(OneDigitSet, TimesAndValuesInTheLocalesDigitsWithoutDirectionMarks) {
    const DigitsCase& c = GetParam();
    const TextForms forms{QLocale(QString::fromLatin1(c.locale))};
    EXPECT_EQ(forms.generalDateTime(Oct5), QString::fromUtf8(c.general));
    EXPECT_EQ(forms.satelliteTime(Oct5), QString::fromUtf8(c.satellite));
    EXPECT_EQ(forms.twoDecimals(-1234.5), QString::fromUtf8(c.value));
    // −2.5 ties to the even whole number, so the texts hold the locale's digit for 2.
    EXPECT_EQ(forms.wholeNumber(-2.5), QString::fromUtf8(c.wholeValue));
    std::string line;
    // The append forms add UTF-8 bytes with no separator, so the line must equal the two QString
    // forms simply concatenated.
    forms.appendGeneralDateTime(line, Oct5);
    forms.appendTwoDecimals(line, -1234.5);
    EXPECT_EQ(line, std::string(c.general) + c.value) << "the CSV's forms are the same";
    double v = 0;
    EXPECT_TRUE(forms.readBack(QString::fromUtf8(c.value), &v));
    EXPECT_EQ(v, -1234.5);
    // As the window may hold it: with the locale's own minus sign and marks.
    EXPECT_TRUE(forms.readBack(QLocale(QString::fromLatin1(c.locale)).toString(-12.5, 'f', 2), &v));
    EXPECT_EQ(v, -12.5);
}

// The value texts begin with an ASCII hyphen-minus, not the locale's own minus; German is the case
// of ASCII digits, where nothing changes.
INSTANTIATE_TEST_SUITE_P(
    Locales, OneDigitSet,
    ::testing::Values(
        DigitsCase{"ArabicEgypt", "ar_EG",
                   "\u0665/\u0661\u0660/\u0662\u0660\u0660\u0669 \u0668:\u0661\u0665:\u0663\u0660 \u0635",
                   "\u0662\u0660\u0660\u0669 \u0623\u0643\u062a\u0648\u0628\u0631 \u0660\u0665, "
                   "\u0660\u0668:\u0661\u0665:\u0663\u0660",
                   "-\u0661\u0662\u0663\u0664\u066b\u0665\u0660", "-\u0662"},
        DigitsCase{"PersianIran", "fa_IR",
                   "\u06f2\u06f0\u06f0\u06f9/\u06f1\u06f0/\u06f5 \u06f8:\u06f1\u06f5:\u06f3\u06f0",
                   "\u06f2\u06f0\u06f0\u06f9 \u0627\u06a9\u062a\u0628\u0631 \u06f0\u06f5, "
                   "\u06f0\u06f8:\u06f1\u06f5:\u06f3\u06f0",
                   "-\u06f1\u06f2\u06f3\u06f4\u066b\u06f5\u06f0", "-\u06f2"},
        DigitsCase{"Marathi", "mr_IN",
                   "\u096b/\u0967\u0966/\u0968\u0966\u0966\u096f \u096e:\u0967\u096b:\u0969\u0966 AM",
                   "\u0968\u0966\u0966\u096f \u0911\u0915\u094d\u091f\u094b\u092c\u0930 \u0966\u096b, "
                   "\u0966\u096e:\u0967\u096b:\u0969\u0966",
                   "-\u0967\u0968\u0969\u096a.\u096b\u0966", "-\u0968"},
        DigitsCase{"GermanUnchanged", "de_DE", "05.10.2009 08:15:30", "2009 Oktober 05, 08:15:30", "-1234,50",
                   "-2"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every locale Qt knows: no direction mark in any time or value.
TEST(OneDigitSet, NoLocaleWritesADirectionMark) {
    for (const QLocale& locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        const TextForms forms(locale);
        // Morning and afternoon times, the satellite form and negative values together cover every
        // kind of text that could carry a mark.
        const QString texts = forms.generalDateTime(Oct5) + forms.generalDateTime(Oct5 + 6 * 3600) +
                              forms.satelliteTime(Oct5) + forms.twoDecimals(-1.5) + forms.wholeNumber(-7);
        // U+200E and U+200F are the left-to-right and right-to-left marks, and U+061C is the
        // Arabic letter mark.
        for (const char16_t mark : {u'\u200e', u'\u200f', u'\u061c'})
            ASSERT_FALSE(texts.contains(QChar(mark))) << locale.name().toStdString();
    }
}

TEST(UnixToDate, NoTimeZoneApplied) {
    // The QDateTime is in UTC, so the local time zone of the machine running the test never shifts
    // the date or hour.
    EXPECT_EQ(UnixToDate(0), QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(UnixToDate(Oct5), QDateTime(QDate(2009, 10, 5), QTime(8, 15, 30), Qt::UTC));
    EXPECT_EQ(UnixToDate(4294967295u), QDateTime(QDate(2106, 2, 7), QTime(6, 28, 15), Qt::UTC));
}

} // namespace
} // namespace corvane
