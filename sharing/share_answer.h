#pragma once

#include <QString>

#include <optional>

class QNetworkReply;

namespace corvane {

// What the server's answer means for the frame sent.
struct ShareAnswer {
    enum Kind {
        Shared,  // any 2xx: the server took it
        Refused, // a 4xx about the frame: never sent again
        Retry,   // 5xx, 408, 429, a timeout, a network error: sent again later
        Stop,    // the URL or the station is wrong (3xx, 401, 403, 404, 405): nothing more is sent
    };
    Kind kind = Retry;
    QString text;              // "HTTP 201", or the reason of a refusal, a failure or the stop
    std::optional<int> waitMs; // Retry: the wait the server asked for (Retry-After), bounded
};

// At most this much of an answer's body is read; the rest is never taken in.
inline constexpr qint64 MaxAnswerBytes = 8192;
// A Retry-After longer than this is cut to it.
inline constexpr int MaxRetryAfterMs = 60 * 60 * 1000;
// A reason kept or shown is cut to this many characters.
inline constexpr int MaxReasonChars = 200;

// Bounds what the reply takes in: its read buffer holds MaxAnswerBytes, and an answer whose body
// is longer is aborted once that much came (its status and headers are kept). Right after the
// request is made.
void BoundAnswer(QNetworkReply* reply);

// The answer of a finished reply; timedOut when it was abandoned for taking too long. nowMs
// (ms since 1970 UTC) reads a Retry-After given as a date. Every text is a printable line without
// the credentials of the URL.
ShareAnswer ReadShareAnswer(QNetworkReply& reply, bool timedOut, int timeoutMs, qint64 nowMs);

// The wait a Retry-After value asks for, in seconds or as an HTTP date: nothing when it is
// neither, 0 for a date past, MaxRetryAfterMs at most.
std::optional<int> RetryAfterMs(const QByteArray& value, qint64 nowMs);

// Text from elsewhere (a server's answer, a network error) made fit for a terminal, a log and a
// status line: escape sequences, control characters and direction overrides dropped, white space
// made single spaces, cut to maxChars with "..." after it.
QString PrintableLine(const QString& text, int maxChars = MaxReasonChars);

} // namespace corvane
