#include "text_forms.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace corvane {

namespace {

constexpr std::int64_t SecondsPerDay = 86400;

const QDate& Epoch() {
    static const QDate epoch(1970, 1, 1);
    return epoch;
}

// "00".."99", for writing two digits at once.
constexpr std::array<char, 200> MakeDigitPairs() {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = char('0' + i / 10);
        pairs[2 * i + 1] = char('0' + i % 10);
    }
    return pairs;
}
constexpr std::array<char, 200> DigitPairs = MakeDigitPairs();

// Writes n in decimal at p; returns the end.
char* WriteUnsigned(char* p, std::uint64_t n) {
    char digits[20];
    char* const end = digits + sizeof digits;
    char* begin = end;
    while (n >= 100) {
        begin -= 2;
        std::memcpy(begin, &DigitPairs[2 * (n % 100)], 2);
        n /= 100;
    }
    if (n >= 10) {
        begin -= 2;
        std::memcpy(begin, &DigitPairs[2 * n], 2);
    } else {
        *--begin = char('0' + n);
    }
    std::memcpy(p, begin, std::size_t(end - begin));
    return p + (end - begin);
}

char* WriteText(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

void AppendUnsigned(std::string& out, std::uint64_t n) {
    char buf[24];
    out.append(buf, WriteUnsigned(buf, n));
}

void AppendTwoDigits(std::string& out, int n) {
    out.append(&DigitPairs[2 * n], 2);
}

void AppendNumber(std::string& out, int n, bool twoDigits) {
    if (twoDigits || n >= 10)
        AppendTwoDigits(out, n % 100);
    else
        out.push_back(char('0' + n));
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

// For magnitudes beyond 64-bit cents: the exact decimal expansion decides.

} // namespace

QDateTime UnixToDate(std::uint32_t seconds) {
    const std::int64_t s = seconds;
    return QDateTime(Epoch().addDays(s / SecondsPerDay), QTime(0, 0).addSecs(int(s % SecondsPerDay)),
                     Qt::UTC);
}

QString PadRight(const QString& text, int width) {
    if (text.size() >= width) return text;
    return text + QString(width - text.size(), QLatin1Char(' '));
}

char* WriteTwoDecimals(char* p, double value, std::string_view decimalPoint) {
    if (!std::isfinite(value)) return WriteText(p, std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf"));
    const double magnitude = std::fabs(value);
    std::uint64_t cents = 0;
    if (!RoundCents(magnitude, &cents)) {
        // At 2^60 and above a double is a whole number, so its fixed form without decimals is exact.
        if (std::signbit(value)) *p++ = '-';
        p = std::to_chars(p, p + 320, magnitude, std::chars_format::fixed, 0).ptr;
        return WriteText(WriteText(p, decimalPoint), "00");
    }
    if (cents != 0 && std::signbit(value)) *p++ = '-';
    p = WriteText(WriteUnsigned(p, cents / 100), decimalPoint);
    std::memcpy(p, &DigitPairs[2 * (cents % 100)], 2);
    return p + 2;
}

void AppendTwoDecimals(std::string& out, double value, const std::string& decimalPoint) {
    char buf[MaxTwoDecimalsBytes];
    out.append(buf, WriteTwoDecimals(buf, value, decimalPoint));
}

void AppendWholeNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
        return;
    }
    double rounded = std::nearbyint(value); // the default rounding mode sends halves to even
    if (rounded == 0.0) rounded = 0.0;      // no "-0"
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 0);
    out.append(buf, res.ptr);
}

namespace {

// Splits a Qt date/time pattern into runs of one letter and quoted or plain literals.
struct Token {
    QString text;
    bool literal;
};

std::vector<Token> Tokenize(const QString& pattern) {
    std::vector<Token> tokens;
    auto addLiteral = [&](const QString& s) {
        if (!tokens.empty() && tokens.back().literal)
            tokens.back().text += s;
        else
            tokens.push_back({s, true});
    };
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'')) {
            qsizetype end = i + 1;
            QString lit;
            while (end < pattern.size()) {
                if (pattern[end] == QLatin1Char('\'')) {
                    if (end + 1 < pattern.size() && pattern[end + 1] == QLatin1Char('\'')) {
                        lit += QLatin1Char('\'');
                        end += 2;
                        continue;
                    }
                    break;
                }
                lit += pattern[end++];
            }
            addLiteral(end == i + 1 && lit.isEmpty() && end < pattern.size() ? QStringLiteral("'") : lit);
            i = end + 1;
        } else if (c.isLetter() && c.unicode() < 128) {
            qsizetype end = i;
            while (end < pattern.size() && pattern[end] == c)
                ++end;
            // "AP", "ap" and "Ap" are one token
            if ((c == QLatin1Char('A') || c == QLatin1Char('a')) && end - i == 1 && end < pattern.size() &&
                (pattern[end] == QLatin1Char('P') || pattern[end] == QLatin1Char('p')))
                ++end;
            tokens.push_back({pattern.mid(i, end - i), false});
            i = end;
        } else {
            addLiteral(QString(c));
            ++i;
        }
    }
    return tokens;
}

QString Quote(const QString& literal) {
    QString escaped = literal;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString Join(const std::vector<Token>& tokens) {
    QString pattern;
    for (const Token& t : tokens)
        pattern += t.literal ? Quote(t.text) : t.text;
    return pattern;
}

// The short date with any two-digit year widened to four digits.
QString FourDigitYearPattern(const QString& shortDate) {
    std::vector<Token> tokens = Tokenize(shortDate);
    for (Token& t : tokens)
        if (!t.literal && t.text.startsWith(QLatin1Char('y')) && t.text.size() != 4)
            t.text = QStringLiteral("yyyy");
    return Join(tokens);
}

// The long time without its time-zone field (and the parentheses or blanks around it).
QString TimeWithoutZonePattern(const QString& longTime) {
    std::vector<Token> tokens = Tokenize(longTime);
    std::vector<Token> kept;
    for (const Token& t : tokens) {
        if (!t.literal && t.text.startsWith(QLatin1Char('t'))) continue;
        if (t.literal && !kept.empty() && kept.back().literal)
            kept.back().text += t.text;
        else
            kept.push_back(t);
    }
    for (Token& t : kept) {
        if (!t.literal) continue;
        t.text.replace(QStringLiteral("()"), QString());
        t.text.replace(QStringLiteral("( )"), QString());
        while (t.text.contains(QStringLiteral("  ")))
            t.text.replace(QStringLiteral("  "), QStringLiteral(" "));
    }
    // No blanks at either end.
    if (!kept.empty() && kept.front().literal) kept.front().text = kept.front().text.trimmed();
    if (!kept.empty() && kept.back().literal) kept.back().text = kept.back().text.trimmed();
    std::vector<Token> result;
    for (const Token& t : kept)
        if (!t.literal || !t.text.isEmpty()) result.push_back(t);
    return Join(result);
}

using Op = TextForms::Op;

// Compiles a pattern into ops the fast path understands; false for anything else
// (month names, weekdays, ...), which then goes through QLocale.
bool Compile(const QString& pattern, const QLocale& locale, std::vector<Op>* ops) {
    ops->clear();
    for (const Token& t : Tokenize(pattern)) {
        if (t.literal) {
            ops->push_back({Op::Literal, t.text.toStdString(), {}});
            continue;
        }
        const QString& s = t.text;
        Op::Kind kind;
        if (s == u"d")
            kind = Op::Day;
        else if (s == u"dd")
            kind = Op::Day2;
        else if (s == u"M")
            kind = Op::Month;
        else if (s == u"MM")
            kind = Op::Month2;
        else if (s == u"yyyy")
            kind = Op::Year4;
        else if (s == u"h")
            kind = Op::Hour12;
        else if (s == u"hh")
            kind = Op::Hour12_2;
        else if (s == u"H")
            kind = Op::Hour24;
        else if (s == u"HH")
            kind = Op::Hour24_2;
        else if (s == u"m")
            kind = Op::Minute;
        else if (s == u"mm")
            kind = Op::Minute2;
        else if (s == u"s")
            kind = Op::Second;
        else if (s == u"ss")
            kind = Op::Second2;
        else if (s == u"AP" || s == u"A") {
            ops->push_back(
                {Op::AmPm, locale.amText().toUpper().toStdString(), locale.pmText().toUpper().toStdString()});
            continue;
        } else if (s == u"ap" || s == u"a") {
            ops->push_back(
                {Op::AmPm, locale.amText().toLower().toStdString(), locale.pmText().toLower().toStdString()});
            continue;
        } else if (s == u"Ap") {
            ops->push_back({Op::AmPm, locale.amText().toStdString(), locale.pmText().toStdString()});
            continue;
        } else
            return false;
        ops->push_back({kind, {}, {}});
    }
    return true;
}

bool HasAmPm(const std::vector<Op>& ops) {
    for (const Op& op : ops)
        if (op.kind == Op::AmPm) return true;
    return false;
}

} // namespace

TextForms::TextForms(const QLocale& locale)
    : locale_(locale), decimalPoint_(locale.decimalPoint().toStdString()),
      datePattern_(FourDigitYearPattern(locale.dateFormat(QLocale::ShortFormat))),
      timePattern_(TimeWithoutZonePattern(locale.timeFormat(QLocale::LongFormat))) {
    const bool asciiDigits = locale.zeroDigit() == QLatin1String("0");
    fastDate_ = asciiDigits && Compile(datePattern_, locale, &dateOps_);
    fastTime_ = asciiDigits && Compile(timePattern_, locale, &timeOps_);
    twelveHour_ = HasAmPm(timeOps_);
    // The fast path must agree with QLocale; where it does not for some sample, QLocale does all.
    for (std::uint32_t probe :
         {0u, 1254730530u, 1254744000u, 1254790799u, 4294967295u, 946684800u + 43200u}) {
        const QDateTime dt = UnixToDate(probe);
        std::string fast;
        if (fastDate_) {
            appendDate(fast, probe / SecondsPerDay);
            if (QString::fromStdString(fast) != locale_.toString(dt.date(), datePattern_)) fastDate_ = false;
        }
        fast.clear();
        if (fastTime_) {
            appendTime(fast, int(probe % SecondsPerDay));
            if (QString::fromStdString(fast) != locale_.toString(dt.time(), timePattern_)) fastTime_ = false;
        }
    }
}

QString TextForms::satelliteTime(std::uint32_t seconds) const {
    return locale_.toString(UnixToDate(seconds), QStringLiteral("yyyy MMMM dd, hh:mm:ss"));
}

QString TextForms::generalDateTime(std::uint32_t seconds) const {
    std::string out;
    appendGeneralDateTime(out, seconds);
    return QString::fromStdString(out);
}

void TextForms::appendGeneralDateTime(std::string& out, std::uint32_t seconds) const {
    appendDate(out, seconds / SecondsPerDay);
    const int secondOfDay = int(seconds % SecondsPerDay);
    if (secondOfDay == 0) return;
    out.push_back(' ');
    appendTime(out, secondOfDay);
}

void TextForms::appendDate(std::string& out, std::int64_t day) const {
    if (day != cachedDay_) {
        const QDate date = Epoch().addDays(day);
        cachedDate_.clear();
        if (!fastDate_) {
            cachedDate_ = locale_.toString(date, datePattern_).toStdString();
        } else {
            for (const Op& op : dateOps_) {
                switch (op.kind) {
                case Op::Day:
                    AppendNumber(cachedDate_, date.day(), false);
                    break;
                case Op::Day2:
                    AppendNumber(cachedDate_, date.day(), true);
                    break;
                case Op::Month:
                    AppendNumber(cachedDate_, date.month(), false);
                    break;
                case Op::Month2:
                    AppendNumber(cachedDate_, date.month(), true);
                    break;
                case Op::Year4:
                    AppendUnsigned(cachedDate_, std::uint64_t(date.year()));
                    break;
                default:
                    cachedDate_ += op.text;
                    break;
                }
            }
        }
        cachedDay_ = day;
    }
    out += cachedDate_;
}

void TextForms::appendTime(std::string& out, int secondOfDay) const {
    if (!fastTime_) {
        out += locale_.toString(QTime(0, 0).addSecs(secondOfDay), timePattern_).toStdString();
        return;
    }
    const int hour = secondOfDay / 3600;
    const int minute = secondOfDay / 60 % 60;
    const int second = secondOfDay % 60;
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    for (const Op& op : timeOps_) {
        switch (op.kind) {
        case Op::Hour12:
            AppendNumber(out, twelveHour_ ? hour12 : hour, false);
            break;
        case Op::Hour12_2:
            AppendNumber(out, twelveHour_ ? hour12 : hour, true);
            break;
        case Op::Hour24:
            AppendNumber(out, hour, false);
            break;
        case Op::Hour24_2:
            AppendNumber(out, hour, true);
            break;
        case Op::Minute:
            AppendNumber(out, minute, false);
            break;
        case Op::Minute2:
            AppendNumber(out, minute, true);
            break;
        case Op::Second:
            AppendNumber(out, second, false);
            break;
        case Op::Second2:
            AppendNumber(out, second, true);
            break;
        case Op::AmPm:
            out += hour < 12 ? op.text : op.pmText;
            break;
        default:
            out += op.text;
            break;
        }
    }
}

QString TextForms::twoDecimals(double value) const {
    std::string out;
    AppendTwoDecimals(out, value, decimalPoint_);
    return QString::fromStdString(out);
}

QString TextForms::wholeNumber(double value) const {
    std::string out;
    AppendWholeNumber(out, value);
    return QString::fromStdString(out);
}

bool TextForms::readBack(const QString& text, double* value) const {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        *value = 0;
        return true;
    }
    QString plain = trimmed;
    plain.replace(QString::fromStdString(decimalPoint_), QStringLiteral("."));
    bool ok = false;
    *value = QLocale::c().toDouble(plain, &ok);
    return ok;
}

} // namespace corvane

namespace corvane {

QLocale LocaleFromEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"}) {
        QString name = qEnvironmentVariable(variable);
        name = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
        if (name.isEmpty()) continue;
        if (name == QLatin1String("C") || name == QLatin1String("POSIX")) return QLocale::c();
        return QLocale(name);
    }
    return QLocale::c();
}

} // namespace corvane
