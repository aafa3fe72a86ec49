/*
 * Maps native path bytes to QString and back so that every byte string survives the round trip.
 * Valid UTF-8 is decoded as text. Each byte that starts no valid sequence becomes a lone surrogate
 * from U+DC80 to U+DCFF, and NativePath turns it back into that byte. ShownPath and HasKeptBytes
 * handle those lone surrogates for display, and ShellWord quotes a path for a shell command.
 */
#include "file_names.h"

#include <QRegularExpression>

#include <cstdint>

namespace corvane {

namespace {

constexpr char16_t FirstKept = 0xDC80; // the byte 0x80; 0xFF is 0xDCFF
constexpr char16_t Replacement = 0xFFFD;

bool IsKept(char16_t u) {
    return u >= FirstKept && u <= FirstKept + 0x7F;
}

// The length of the valid UTF-8 sequence at p (at most n bytes) and its code point; 0 when the
// bytes there are not one (a stray continuation byte, a cut sequence, an overlong form, a
// surrogate or a value beyond U+10FFFF).
int Utf8Sequence(const std::uint8_t* p, qsizetype n, char32_t* code) {
    const std::uint8_t b = p[0];
    int length = 0;
    char32_t c = 0, least = 0;
    if (b < 0x80) {
        *code = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        length = 2, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, c = b & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (n < length) return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = c << 6 | (p[i] & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    *code = c;
    return length;
}

void AppendUtf8(QByteArray& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

// Surrogate code points never decode, so a kept-byte character in the result can only stand for a
// byte, and NativePath maps it back exactly. A C3 at the very end is a cut sequence and becomes
// U+DCC3.
QString PathFromNative(QByteArrayView native) {
    QString path;
    path.reserve(native.size());
    const auto* p = reinterpret_cast<const std::uint8_t*>(native.data());
    const qsizetype n = native.size();
    for (qsizetype i = 0; i < n;) {
        char32_t code = 0;
        const int length = Utf8Sequence(p + i, n - i, &code);
        if (length == 0) {
            path += QChar(char16_t(FirstKept + (p[i] - 0x80))); // only bytes of 0x80 and above fail
            ++i;
            continue;
        }
        if (code < 0x10000) {
            path += QChar(char16_t(code));
        } else {
            path += QChar(QChar::highSurrogate(code));
            path += QChar(QChar::lowSurrogate(code));
        }
        i += length;
    }
    return path;
}

// A valid surrogate pair is one code point above U+FFFF and takes four bytes. The reserve counts
// one byte per unit, which an ASCII path fills exactly.
QByteArray NativePath(const QString& path) {
    QByteArray native;
    native.reserve(path.size());
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = path[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(path[i + 1].unicode())) {
            AppendUtf8(native, QChar::surrogateToUcs4(u, path[i + 1].unicode()));
            ++i;
        } else if (IsKept(u)) {
            native += char(0x80 + (u - FirstKept));
        } else if (QChar::isSurrogate(u)) {
            AppendUtf8(native, Replacement); // no name from the file system holds one
        } else {
            AppendUtf8(native, u);
        }
    }
    return native;
}

// Unpaired surrogates, kept bytes among them, show as U+FFFD; a valid pair is stepped over as one
// character.
QString ShownPath(const QString& path) {
    QString shown = path;
    const qsizetype n = shown.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = shown[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(shown[i + 1].unicode()))
            ++i;
        else if (QChar::isSurrogate(u))
            shown[i] = QChar(Replacement);
    }
    return shown;
}

// True for any unpaired surrogate, whether it is a kept byte or not.
bool HasKeptBytes(const QString& path) {
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = path[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(path[i + 1].unicode()))
            ++i;
        else if (QChar::isSurrogate(u))
            return true;
    }
    return false;
}

// A word made only of these characters needs no quoting. Otherwise each apostrophe becomes '\''
// (end the quote, an escaped apostrophe, open the quote again), so it's gives 'it'\''s'. The empty
// path fails the match and becomes '', which is still one word.
QString ShellWord(const QString& path) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    if (plain.match(path).hasMatch()) return path;
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace corvane
