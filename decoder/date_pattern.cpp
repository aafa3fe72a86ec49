/*
 * Rewrites and writes Qt date and time patterns. Tokenize splits a pattern into runs of one ASCII
 * letter and into literal text, with neighbouring literals merged. The two pattern functions
 * change the letter tokens, and Join puts the pattern back together with every literal quoted.
 * Compile turns the tokens into a list of ops once for a locale, and append walks that list for
 * each date, so a compiled pattern is written without being parsed again. An AM/PM op found by
 * Compile also changes how every h field is written.
 */
#include "date_pattern.h"

#include <algorithm>
#include <charconv>

namespace corvane {

namespace {

// A run of one pattern letter, or a literal (quoted or plain).
struct Token {
    QString text;
    bool literal;
};

// Inside quotes, a doubled apostrophe is one apostrophe. A pair of apostrophes outside quotes, as
// in h''mm, is read as an empty quoted literal and becomes one apostrophe. A quote that is never
// closed runs to the end of the pattern.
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
            // end stops on the closing quote, so i steps past it; for an unclosed quote end is the
            // size, so the loop ends.
            i = end + 1;
        } else if (c.isLetter() && c.unicode() < 128) {
            // Letters beyond ASCII go to the literal branch. A run takes every repeat of its
            // letter, so dd is one token and ddd is another.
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

// Doubles each apostrophe and wraps the text in apostrophes, so Tokenize reads it back as the same
// literal: it's becomes 'it''s'.
QString Quote(const QString& literal) {
    QString escaped = literal;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// Every literal is quoted, plain punctuation too, so a literal letter can never be read as a
// field: a colon comes back as ':'.
QString Join(const std::vector<Token>& tokens) {
    QString pattern;
    for (const Token& t : tokens)
        pattern += t.literal ? Quote(t.text) : t.text;
    return pattern;
}

// value is written from the middle of a 24-byte buffer, and zeros are put in front of it up to
// width: day 5 at width 2 gives 05, and year 987 at width 4 gives 0987. The 12 bytes before the
// middle hold the padding for any width used here, and the 12 after hold the longest int. The
// ASCII digits then go to localeDigits.
void AppendNumber(std::string& out, int value, int width, const LocaleDigits& localeDigits) {
    char digits[24];
    char* start = digits + 12;
    char* end = std::to_chars(start, digits + sizeof digits, value).ptr;
    while (end - start < width)
        *--start = '0';
    localeDigits.append(out, std::string_view(start, std::size_t(end - start)));
}

// A pattern's literals without direction marks: the date and time the pattern gives then have
// none either.
std::vector<Token> WithoutMarks(std::vector<Token> tokens) {
    for (Token& t : tokens)
        if (t.literal) t.text = WithoutDirectionMarks(t.text);
    return tokens;
}

} // namespace

// A year run of any other length is widened, y and yyy as well as yy: M/d/yy gives M'/'d'/'yyyy.
QString FourDigitYearPattern(const QString& shortDate) {
    std::vector<Token> tokens = WithoutMarks(Tokenize(shortDate));
    for (Token& t : tokens)
        if (!t.literal && t.text.startsWith(QLatin1Char('y')) && t.text.size() != 4)
            t.text = QStringLiteral("yyyy");
    return Join(tokens);
}

// For h:mm:ss AP (t), the t token is dropped, and " (" and ")" merge into " ()". That becomes one
// blank, and trimming leaves an empty literal, which is dropped, giving h':'mm':'ss' 'AP.
QString TimeWithoutZonePattern(const QString& longTime) {
    std::vector<Token> kept;
    for (const Token& t : WithoutMarks(Tokenize(longTime))) {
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
        // One replace pass turns three blanks into two, so it repeats until no double blank is
        // left.
        while (t.text.contains(QStringLiteral("  ")))
            t.text.replace(QStringLiteral("  "), QStringLiteral(" "));
    }
    // No blanks at either end.
    if (!kept.empty() && kept.front().literal) kept.front().text = kept.front().text.trimmed();
    if (!kept.empty() && kept.back().literal) kept.back().text = kept.back().text.trimmed();
    // Trimming can leave an end literal empty; empty literals are left out so that Join writes no
    // ''.
    std::vector<Token> result;
    for (const Token& t : kept)
        if (!t.literal || !t.text.isEmpty()) result.push_back(t);
    return Join(result);
}

// Every letter token must map to an op, or the whole pattern fails. Of the year runs only yyyy
// compiles, so yy fails unless it was widened first. A run of more than two of d, M, h, H, m or s
// fails, as in MMM or ddd, and so does any other letter.
std::optional<CompiledPattern> CompiledPattern::Compile(const QString& pattern, const QLocale& locale) {
    // A number field: its letter, and the widths Qt writes for one and for two letters.
    struct NumberField {
        char letter;
        Op::Field field;
    };
    static constexpr NumberField NumberFields[] = {{'d', Op::Day},    {'M', Op::Month},  {'h', Op::Hour},
                                                   {'H', Op::Hour24}, {'m', Op::Minute}, {'s', Op::Second}};
    CompiledPattern compiled;
    compiled.digits_ = LocaleDigits(locale);
    for (const Token& t : Tokenize(pattern)) {
        const QString& s = t.text;
        if (t.literal) {
            compiled.ops_.push_back({Op::Literal, 0, s.toStdString(), {}});
        } else if (s == u"yyyy") {
            compiled.ops_.push_back({Op::Year, 4, {}, {}});
        } else if (s == u"AP" || s == u"A" || s == u"ap" || s == u"a" || s == u"Ap") {
            QString am = WithoutDirectionMarks(locale.amText()), pm = WithoutDirectionMarks(locale.pmText());
            // AP and A give upper case, ap and a give lower case, and Ap keeps the locale's own
            // case.
            if (s.front() == QLatin1Char('A') && s != u"Ap") am = am.toUpper(), pm = pm.toUpper();
            if (s.front() == QLatin1Char('a')) am = am.toLower(), pm = pm.toLower();
            compiled.ops_.push_back({Op::AmPm, 0, am.toStdString(), pm.toStdString()});
            compiled.twelveHour_ = true;
        } else {
            const auto* number =
                std::find_if(std::begin(NumberFields), std::end(NumberFields),
                             [&](const NumberField& f) { return s.front() == QLatin1Char(f.letter); });
            if (number == std::end(NumberFields) || s.size() > 2) return std::nullopt; // names, weekdays
            compiled.ops_.push_back({number->field, int(s.size()), {}, {}});
        }
    }
    return compiled;
}

// Adds to whatever out already holds. The AM text is written for hours 0 to 11 and the PM text for
// 12 to 23. With twelveHour_, h writes hour 0 as 12, 13 as 1 and 12 as 12; H always writes the
// hour as it is.
void CompiledPattern::append(std::string& out, const DateFields& f) const {
    for (const Op& op : ops_) {
        switch (op.field) {
        case Op::Literal:
            out += op.text;
            break;
        case Op::AmPm:
            out += f.hour < 12 ? op.text : op.pmText;
            break;
        case Op::Year:
            AppendNumber(out, f.year, op.width, digits_);
            break;
        case Op::Month:
            AppendNumber(out, f.month, op.width, digits_);
            break;
        case Op::Day:
            AppendNumber(out, f.day, op.width, digits_);
            break;
        case Op::Hour:
            AppendNumber(out, twelveHour_ ? (f.hour % 12 == 0 ? 12 : f.hour % 12) : f.hour, op.width,
                         digits_);
            break;
        case Op::Hour24:
            AppendNumber(out, f.hour, op.width, digits_);
            break;
        case Op::Minute:
            AppendNumber(out, f.minute, op.width, digits_);
            break;
        case Op::Second:
            AppendNumber(out, f.second, op.width, digits_);
            break;
        }
    }
}

} // namespace corvane
