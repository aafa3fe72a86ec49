/*
 * Turns replies to shared frames into ShareAnswer outcomes and makes outside text printable.
 * BoundAnswer keeps at most MaxAnswerBytes of a body in a dynamic property and aborts a larger
 * answer after saving its status in a second property. ReadShareAnswer later prefers those
 * properties over the reply's own. PrintableLine drops escape sequences and unprintable characters
 * through SkipEscape and Printable, and WithoutCredentials keeps URL passwords out of texts.
 */
#include "share_answer.h"

#include <QDateTime>
#include <QLocale>
#include <QNetworkReply>
#include <QRegularExpression>

#include <algorithm>

namespace corvane {

namespace {

// These property names are shared by BoundAnswer and ReadShareAnswer.
const char* const KeptBody = "corvaneKeptBody";
const char* const KeptStatus = "corvaneKeptStatus";

bool IsFinal(char32_t c) {
    // The final byte of a CSI sequence, such as 'm'.
    return c >= 0x40 && c <= 0x7E;
}

// Where the escape sequence starting at i (ESC or a C1 introducer) ends: the index after it.
qsizetype SkipEscape(const QList<uint>& text, qsizetype i) {
    // Example: in "ESC [ 3 1 m X", the '[' turns ESC into CSI, '3' and '1' are skipped, and the
    // index of X is returned.
    char32_t kind = text[i];
    ++i;
    if (kind == 0x1B) {
        // A lone ESC at the end of the text ends there.
        if (i == text.size()) return i;
        const char32_t next = text[i++];
        if (next == '[')
            kind = 0x9B; // CSI
        else if (next == ']' || next == 'P' || next == '_' || next == '^' || next == 'X')
            kind = 0x9D; // a string ended by BEL or ST
        else
            return i; // ESC and one character
    }
    if (kind == 0x9B) {
        while (i < text.size() && !IsFinal(text[i]))
            ++i;
        // An unterminated CSI runs to the end; min keeps the index within the text.
        return std::min(i + 1, text.size());
    }
    // String sequences run to BEL, to 0x9C, or to ESC followed by a backslash; an unterminated one
    // swallows the rest of the text.
    while (i < text.size()) {
        const char32_t c = text[i++];
        if (c == 0x07 || c == 0x9C) return i;
        if (c == 0x1B && i < text.size() && text[i] == '\\') return i + 1;
    }
    return i;
}

bool Printable(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format: // direction overrides, zero-width characters
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return false;
    default:
        return true;
    }
}

// The URL in a text of Qt's network access (an error string may name it) without credentials.
QString WithoutCredentials(QString text, const QUrl& url) {
    // Without user info there is nothing to hide. Otherwise the URL is replaced in each form Qt
    // may print, then any bare password becomes "***". The user name stays visible wherever it
    // appears outside the URL.
    if (url.userInfo().isEmpty()) return text;
    const QString shown = url.toString(QUrl::RemoveUserInfo);
    for (const auto format : {QUrl::PrettyDecoded, QUrl::FullyEncoded, QUrl::FullyDecoded})
        text.replace(url.toString(format), shown);
    for (const QString& secret : {url.password(QUrl::FullyDecoded), url.password(QUrl::FullyEncoded)})
        if (!secret.isEmpty()) text.replace(secret, QStringLiteral("***"));
    return text;
}

QString StatusText(QNetworkReply& reply, int code) {
    // The reason phrase is made printable and cut to 60 characters; an empty phrase leaves just
    // "HTTP 404".
    const QString phrase =
        PrintableLine(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(), 60);
    return phrase.isEmpty() ? QStringLiteral("HTTP %1").arg(code)
                            : QStringLiteral("HTTP %1 %2").arg(code).arg(phrase);
}

ShareAnswer StopAnswer(QNetworkReply& reply, int code) {
    const QString status = StatusText(reply, code);
    if (code >= 300 && code < 400) {
        const QByteArray location = reply.rawHeader("Location");
        if (location.isEmpty())
            return {ShareAnswer::Stop,
                    status + QStringLiteral(": the server sends elsewhere without saying where")};
        // The Location value is made printable and cut to 300 characters, then resolved against
        // the reply's URL so that a relative target becomes absolute. User info is removed before
        // it is shown.
        const QUrl target = reply.url().resolved(QUrl(PrintableLine(QString::fromUtf8(location), 300)));
        const QString where = target.toString(QUrl::RemoveUserInfo);
        return {ShareAnswer::Stop,
                status +
                    QStringLiteral(": the server sends to %1; give that URL if you trust it").arg(where)};
    }
    // 401 and 403 point at the station's settings. The remaining stop codes, 404 and 405, point at
    // the URL.
    if (code == 401 || code == 403)
        return {ShareAnswer::Stop,
                status + QStringLiteral(": the server does not take frames from this station; check the "
                                        "station's settings and its access to the server")};
    return {ShareAnswer::Stop,
            status + QStringLiteral(": no telemetry server takes frames at this URL; check the server URL")};
}

} // namespace

void BoundAnswer(QNetworkReply* reply) {
    // The read buffer makes Qt hold at most MaxAnswerBytes unread. Each readyRead appends to the
    // kept body until the limit is reached.
    reply->setReadBufferSize(MaxAnswerBytes);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        QByteArray kept = reply->property(KeptBody).toByteArray();
        if (kept.size() < MaxAnswerBytes) kept += reply->read(MaxAnswerBytes - kept.size());
        reply->setProperty(KeptBody, kept);
        // Only a reply that is still running once the limit is reached gets aborted; a body of
        // exactly 8192 bytes that has already finished is kept as is. The status is saved before
        // the abort so that ReadShareAnswer still reads the server's code.
        if (kept.size() < MaxAnswerBytes || reply->isFinished()) return;
        // Enough to know the answer: the rest of the body is not taken in.
        reply->setProperty(KeptStatus, reply->attribute(QNetworkRequest::HttpStatusCodeAttribute));
        reply->abort();
    });
}

std::optional<int> RetryAfterMs(const QByteArray& value, qint64 nowMs) {
    const QString text = QString::fromLatin1(value).trimmed();
    // Up to 10 digits times 1000 fits in qint64 before the cap. Example: "120" gives 120000 and
    // "99999" gives 3600000. A negative value such as "-5" fails both forms and gives nothing.
    static const QRegularExpression seconds(QStringLiteral("^[0-9]{1,10}$"));
    if (seconds.match(text).hasMatch())
        return int(std::min<qint64>(text.toLongLong() * 1000, MaxRetryAfterMs));
    // The C locale reads English day and month names, and the time is then taken as UTC. A date
    // already past gives 0.
    QDateTime date = QLocale::c().toDateTime(text, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!date.isValid()) return std::nullopt;
    date.setTimeSpec(Qt::UTC);
    return int(std::clamp<qint64>(date.toMSecsSinceEpoch() - nowMs, 0, MaxRetryAfterMs));
}

ShareAnswer ReadShareAnswer(QNetworkReply& reply, bool timedOut, int timeoutMs, qint64 nowMs) {
    QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status kept by BoundAnswer takes precedence over the reply's own.
    if (const QVariant kept = reply.property(KeptStatus); kept.isValid()) status = kept;
    if (!status.isValid() || status.toInt() == 0) {
        if (timedOut)
            return {ShareAnswer::Retry, QStringLiteral("no answer within %1 s").arg(timeoutMs / 1000.0)};
        return {ShareAnswer::Retry, PrintableLine(WithoutCredentials(reply.errorString(), reply.url()))};
    }
    const int code = status.toInt();
    if (code >= 200 && code < 300) return {ShareAnswer::Shared, QStringLiteral("HTTP %1").arg(code)};
    if ((code >= 300 && code < 400) || code == 401 || code == 403 || code == 404 || code == 405)
        return StopAnswer(reply, code);
    QByteArray body = reply.property(KeptBody).toByteArray();
    // Whatever of the body is still unread is added to the kept part, up to the limit.
    if (body.size() < MaxAnswerBytes && reply.isOpen()) body += reply.read(MaxAnswerBytes - body.size());
    const QString text = PrintableLine(WithoutCredentials(QString::fromUtf8(body), reply.url()));
    const QString said =
        text.isEmpty() ? StatusText(reply, code) : QStringLiteral("HTTP %1: %2").arg(code).arg(text);
    if (code == 408 || code == 429)
        return {ShareAnswer::Retry, said, RetryAfterMs(reply.rawHeader("Retry-After"), nowMs)};
    // Any other 4xx refuses the frame for good. 5xx and all remaining codes are retried.
    if (code >= 400 && code < 500) return {ShareAnswer::Refused, said};
    return {ShareAnswer::Retry, said};
}

QString PrintableLine(const QString& text, int maxChars) {
    // UCS-4 turns a character outside the BMP into a single value. The loop stops once the line
    // exceeds maxChars + 1, which is enough to know it must be cut.
    const QList<uint> chars = text.toUcs4();
    QString line;
    line.reserve(std::min<qsizetype>(chars.size(), maxChars + 4));
    for (qsizetype i = 0; i < chars.size() && line.size() <= maxChars + 1;) {
        const char32_t c = chars[i];
        if (c == 0x1B || c == 0x9B || c == 0x9D || c == 0x90 || c == 0x9E || c == 0x9F || c == 0x98) {
            i = SkipEscape(chars, i);
            continue;
        }
        ++i;
        // A run of white space becomes one space and never leads the line; the trim removes a
        // trailing one.
        if (QChar::isSpace(c)) {
            if (!line.isEmpty() && line.back() != QLatin1Char(' ')) line += QLatin1Char(' ');
        } else if (Printable(c)) {
            line += QString::fromUcs4(&c, 1);
        }
    }
    line = line.trimmed();
    // Example: with maxChars 5, "ab\tcdefg" becomes "ab cdefg", then "ab cd...". A high surrogate
    // left dangling at the cut is dropped.
    if (line.size() > maxChars) {
        line.truncate(maxChars);
        if (line.back().isHighSurrogate()) line.chop(1);
        line += QStringLiteral("...");
    }
    return line;
}

} // namespace corvane
