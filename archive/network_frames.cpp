/*
 * Reads frames from SatNOGS data in two forms: telemetry JSON and export lines of the form
 * "time|hex". The JSON may be a bare array or a page object whose "results" array holds the frames
 * and whose "next" names the next page. JsonScan only locates where values end, so each array
 * element is parsed on its own. A bad element becomes a line in page.problems, while a structural
 * break sets page.error but keeps the frames read before it. Hex frames lose their last two bytes
 * when those match the AX.25 FCS.
 */
#include "network_frames.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdint>

namespace corvane {

namespace {

// The FCS of AX.25 (CRC-16/X.25), sent low byte first after the frame.
std::uint16_t Fcs(const char* data, qsizetype size) {
    std::uint16_t crc = 0xFFFF;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= std::uint8_t(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? std::uint16_t((crc >> 1) ^ 0x8408) : std::uint16_t(crc >> 1);
    }
    return std::uint16_t(~crc);
}

// Returns -1 for any other character, and the callers treat that as an error.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsDigits(QByteArrayView text, qsizetype from, qsizetype count) {
    for (qsizetype i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// "YYYY-MM-DD HH:MM:SS" at the start of text.
bool LooksLikeExportTime(QByteArrayView text) {
    // Only the layout is checked: dashes at 4 and 7, a space at 10, colons at 13 and 16, digits
    // elsewhere. Out-of-range fields are left for QDate and QTime to reject. The size test comes
    // first, so IsDigits never reads past the text.
    return text.size() >= 19 && IsDigits(text, 0, 4) && text[4] == '-' && IsDigits(text, 5, 2) &&
           text[7] == '-' && IsDigits(text, 8, 2) && text[10] == ' ' && IsDigits(text, 11, 2) &&
           text[13] == ':' && IsDigits(text, 14, 2) && text[16] == ':' && IsDigits(text, 17, 2);
}

// A scanner of the JSON text that finds where each value ends, strings and nesting minded,
// without building it: a page's objects are then parsed one by one, and a document cut off
// keeps the objects before the cut.
class JsonScan {
public:
    explicit JsonScan(QByteArrayView text) : text_(text) {}

    qsizetype skipSpace(qsizetype at) const {
        while (at < text_.size() &&
               (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\n' || text_[at] == '\r'))
            ++at;
        return at;
    }
    // Gives '\0' past the end, so callers can compare without checking bounds.
    char at(qsizetype i) const { return i < text_.size() ? text_[i] : '\0'; }
    bool atEnd(qsizetype i) const { return i >= text_.size(); }
    // Where the value that starts at `from` ends; -1 when the text ends first.
    qsizetype valueEnd(qsizetype from) const {
        // depth counts open brackets. For example, from the "{" in `[{"a":"}"}]`, the string "}"
        // is skipped whole, and the real "}" brings depth back to 0 and returns the index just
        // after it.
        int depth = 0;
        for (qsizetype i = from; i < text_.size(); ++i) {
            const char c = text_[i];
            if (c == '"') {
                // The minus one lets the loop's ++i land just past the closing quote. A cut-off
                // string gives -2 here and then -1.
                i = stringEnd(i) - 1;
                if (i < 0) return -1;
                if (depth == 0) return i + 1;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                // For example, in `[5]` the value 5 ends at the "]".
                if (depth == 0) return i; // a scalar ends at its container's end
                if (--depth == 0) return i + 1;
            } else if (depth == 0 && (c == ',' || c == ' ' || c == '\n' || c == '\r' || c == '\t')) {
                return i;
            }
        }
        // A scalar that runs to the end of the text ends there. An open container, or an empty
        // rest, counts as cut off.
        return depth == 0 && from < text_.size() ? text_.size() : -1;
    }
    // Where the string that opens at `quote` ends (after its closing quote); -1 when cut off.
    qsizetype stringEnd(qsizetype quote) const {
        for (qsizetype i = quote + 1; i < text_.size(); ++i) {
            // The backslash skips the next character, so an escaped quote does not close the
            // string.
            if (text_[i] == '\\')
                ++i;
            else if (text_[i] == '"')
                return i + 1;
        }
        return -1;
    }
    QByteArrayView slice(qsizetype from, qsizetype end) const { return text_.sliced(from, end - from); }

private:
    QByteArrayView text_;
};

// The timestamp is read only when the frame is valid, so why holds the first problem found. The
// observer is trimmed and cut to 100 characters.
std::optional<NetworkFrame> ReadTelemetryObject(const QJsonObject& object, QString* why) {
    const QJsonValue frame = object.value(QLatin1String("frame"));
    const QJsonValue timestamp = object.value(QLatin1String("timestamp"));
    const QJsonValue observer = object.value(QLatin1String("observer"));
    if (!frame.isString() || !timestamp.isString() || !observer.isString()) {
        *why = QStringLiteral("an object without \"frame\", \"timestamp\" and \"observer\" as text");
        return std::nullopt;
    }
    NetworkFrame read;
    const QByteArray hex = frame.toString().toLatin1();
    const auto ax25 = ReadHexFrame(hex, why);
    const auto ms = ax25 ? ReadZonedTime(timestamp.toString(), why) : std::nullopt;
    if (!ms) return std::nullopt;
    read.ax25 = *ax25;
    read.receivedMs = *ms;
    read.observer = observer.toString().trimmed().left(100);
    return read;
}

// Reads the objects of the array that opens at `open` into page; where the array ends, or -1
// after page.error was set.
qsizetype ReadArray(const JsonScan& scan, qsizetype open, TelemetryPage& page) {
    // An element that is not a usable object becomes a problem, with its byte offset, and the scan
    // goes on. Only a missing "," or "]" ends the array with page.error.
    qsizetype i = scan.skipSpace(open + 1);
    if (scan.at(i) == ']') return i + 1;
    for (;;) {
        const qsizetype end = scan.valueEnd(i);
        if (end < 0) {
            page.error = QStringLiteral("cut off at byte %1").arg(i);
            return -1;
        }
        QJsonParseError parsed;
        const QJsonDocument object = QJsonDocument::fromJson(scan.slice(i, end).toByteArray(), &parsed);
        QString why;
        if (!object.isObject())
            page.problems << QStringLiteral("byte %1: %2").arg(i).arg(QStringLiteral("no JSON object"));
        else if (auto frame = ReadTelemetryObject(object.object(), &why))
            page.frames.push_back(std::move(*frame));
        else
            page.problems << QStringLiteral("byte %1: %2").arg(i).arg(why);
        i = scan.skipSpace(end);
        if (scan.at(i) == ']') return i + 1;
        if (scan.at(i) != ',') {
            // The text ending means a cut-off download, while any other character means the text
            // is not JSON.
            page.error = scan.atEnd(i) ? QStringLiteral("cut off at byte %1").arg(i)
                                       : QStringLiteral("not JSON at byte %1").arg(i);
            return -1;
        }
        i = scan.skipSpace(i + 1);
    }
}

// The members of the object that opens at `open`: "results" read, "next" taken, others skipped.
void ReadPageObject(const JsonScan& scan, qsizetype open, TelemetryPage& page) {
    // Keys are compared as raw bytes, without unescaping. "results" is read only when it holds an
    // array, and any other value, of any key, is skipped by its end.
    qsizetype i = scan.skipSpace(open + 1);
    while (scan.at(i) != '}') {
        const qsizetype keyEnd = scan.at(i) == '"' ? scan.stringEnd(i) : -1;
        const qsizetype colon = keyEnd < 0 ? -1 : scan.skipSpace(keyEnd);
        if (keyEnd < 0 || scan.at(colon) != ':') break;
        const QByteArrayView key = scan.slice(i + 1, keyEnd - 1);
        const qsizetype value = scan.skipSpace(colon + 1);
        qsizetype end = -1;
        if (key == "results" && scan.at(value) == '[') {
            end = ReadArray(scan, value, page);
            // ReadArray has already set page.error, and returning keeps that message.
            if (end < 0) return;
        } else {
            end = scan.valueEnd(value);
            if (end < 0) break;
            if (key == "next")
                page.next = QJsonDocument::fromJson("[" + scan.slice(value, end).toByteArray() + "]")
                                .array()
                                .at(0)
                                .toString();
        }
        i = scan.skipSpace(end);
        if (scan.at(i) == ',') i = scan.skipSpace(i + 1);
    }
    // Reached after a break on a bad key or value, or at the end of the text.
    if (scan.at(i) != '}')
        page.error = scan.atEnd(i) ? QStringLiteral("cut off at byte %1").arg(i)
                                   : QStringLiteral("not JSON at byte %1").arg(i);
}

} // namespace

// An optional byte-order mark and leading whitespace are skipped. The '|' must sit right after the
// 19-character time.
NetworkFileKind DetectNetworkFile(QByteArrayView head) {
    qsizetype i = 0;
    if (head.startsWith("\xEF\xBB\xBF")) i = 3; // a byte-order mark
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    const QByteArrayView rest = head.sliced(i);
    if (rest.startsWith('[') || rest.startsWith('{')) return NetworkFileKind::TelemetryJson;
    if (LooksLikeExportTime(rest) && rest.size() > 19 && rest[19] == '|') return NetworkFileKind::ExportCsv;
    return NetworkFileKind::None;
}

std::optional<QByteArray> ReadHexFrame(QByteArrayView hex, QString* why) {
    hex = hex.trimmed();
    // An empty frame, a frame longer than MaxHexFrameChars and an odd number of digits are
    // rejected before any decoding.
    if (hex.isEmpty() || hex.size() > MaxHexFrameChars || hex.size() % 2 != 0) {
        *why = hex.isEmpty() ? QStringLiteral("no frame")
               : hex.size() % 2 != 0
                   ? QStringLiteral("a frame of an odd number of hex digits")
                   : QStringLiteral("a frame longer than %1 hex digits").arg(MaxHexFrameChars);
        return std::nullopt;
    }
    QByteArray bytes(hex.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int high = HexDigit(hex[2 * i]), low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            *why = QStringLiteral("a frame with a character that is not hex at %1")
                       .arg(2 * i + (high < 0 ? 1 : 2));
            return std::nullopt;
        }
        bytes[i] = char(high << 4 | low);
    }
    const qsizetype n = bytes.size();
    // With more than two bytes, the last two are dropped when they equal the FCS of the rest, low
    // byte first. Otherwise the bytes stay as given.
    if (n > 2 &&
        Fcs(bytes.constData(), n - 2) == (std::uint8_t(bytes[n - 2]) | std::uint8_t(bytes[n - 1]) << 8))
        bytes.chop(2);
    return bytes;
}

std::optional<qint64> ReadExportTime(QByteArrayView text, QString* why) {
    // The time must be exactly 19 characters. QDateTime's validity then rejects fields out of
    // range, and the time is read as UTC.
    if (text.size() == 19 && LooksLikeExportTime(text)) {
        const QString both = QString::fromLatin1(text);
        const QDateTime time(QDate::fromString(both.left(10), Qt::ISODate),
                             QTime::fromString(both.mid(11), Qt::ISODate), Qt::UTC);
        if (time.isValid()) return time.toMSecsSinceEpoch();
    }
    *why = QStringLiteral("no time YYYY-MM-DD HH:MM:SS");
    return std::nullopt;
}

std::optional<qint64> ReadZonedTime(const QString& text, QString* why) {
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{1,9})?(Z|[+-]\d{2}:\d{2})$)"));
    // The pattern requires a zone, "Z" or an offset, so no time is read as local.
    if (!form.match(text).hasMatch()) {
        *why = QStringLiteral("a timestamp that is no ISO 8601 time with its zone (%1)").arg(text.left(40));
        return std::nullopt;
    }
    // Qt reads at most milliseconds.
    QString trimmed = text;
    const qsizetype dot = trimmed.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        qsizetype end = dot + 1;
        while (end < trimmed.size() && trimmed[end].isDigit())
            ++end;
        // For ".123456", end - dot is 7, so three digits go and ".123" remains.
        if (end - dot > 4) trimmed.remove(dot + 4, end - dot - 4);
    }
    const QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!time.isValid()) {
        *why = QStringLiteral("a timestamp that is no valid time (%1)").arg(text.left(40));
        return std::nullopt;
    }
    return time.toMSecsSinceEpoch();
}

std::optional<NetworkFrame> ReadExportLine(QByteArrayView line, QString* why) {
    // The first '|' splits the line. The time is trimmed here and the hex is trimmed in
    // ReadHexFrame; export lines carry no observer.
    const qsizetype bar = line.indexOf('|');
    if (bar < 0) {
        *why = QStringLiteral("no '|' between time and frame");
        return std::nullopt;
    }
    const auto ms = ReadExportTime(line.first(bar).trimmed(), why);
    const auto ax25 = ms ? ReadHexFrame(line.sliced(bar + 1), why) : std::nullopt;
    if (!ax25) return std::nullopt;
    return NetworkFrame{*ax25, *ms, QString()};
}

TelemetryPage ReadTelemetryJson(QByteArrayView json) {
    TelemetryPage page;
    const JsonScan scan(json);
    const qsizetype start = scan.skipSpace(json.startsWith("\xEF\xBB\xBF") ? 3 : 0);
    if (scan.at(start) == '[') {
        const qsizetype end = ReadArray(scan, start, page);
        // Anything after the closing bracket other than whitespace sets the error, while the
        // frames already read are kept.
        if (end >= 0 && !scan.atEnd(scan.skipSpace(end)))
            page.error = QStringLiteral("not JSON at byte %1").arg(scan.skipSpace(end));
    } else if (scan.at(start) == '{') {
        ReadPageObject(scan, start, page);
    } else {
        page.error = scan.atEnd(start) ? QStringLiteral("no JSON (empty)")
                                       : QStringLiteral("not JSON at byte %1").arg(start);
    }
    return page;
}

} // namespace corvane
