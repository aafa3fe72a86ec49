/*
 * Fetches a satellite's telemetry frames page by page from an HTTP endpoint and stores them in the
 * archive. FetchNetworkFrames builds the first page's query and hands each page URL to GetPage.
 * GetPage calls Client::get, then retries, backs off or ends the fetch depending on the status.
 * Each page's frames go into a NetworkStore that is committed once per page, and a "next" link is
 * followed only when it is on the endpoint's origin. Client shares one FetchProgress with the
 * caller's progress callback, which is polled every TickMs from nested event loops in get and
 * wait, so a stop can break into any request or wait.
 */
#include "network_fetch.h"

#include "network_store.h"
#include "share_answer.h"
#include "share_network.h"
#include "station_settings.h"

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <limits>

namespace corvane {

namespace {

constexpr int TickMs = 100; // how often a wait asks the progress report whether to go on

// The format prints no milliseconds, so callers round to whole seconds themselves first.
QString IsoSeconds(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

int DefaultPort(const QUrl& url) {
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

// The host is compared without regard to case. SameOrigin decides whether the token may go to a
// "next" URL.
bool SameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           DefaultPort(a) == DefaultPort(b);
}

// One answer of the server, as far as it is needed.
struct Answer {
    int status = 0; // 0: none (a network error, a timeout)
    QByteArray body;
    // The raw Retry-After header value, or empty when the server sent none.
    QByteArray retryAfter;
    QString failure; // the network's error, a timeout, an answer too large
    // Set when the progress report stopped the request; GetPage then ends the fetch as Stopped.
    bool stopped = false;
};

// The GETs of one fetch and its waits, each running an event loop that asks the progress report
// every TickMs whether to go on.
class Client {
public:
    // network_ has no parent and is deleted by the destructor. request and progress are held by
    // reference and must outlive the Client.
    Client(const FetchRequest& request, FetchProgress& progress)
        : request_(request), progress_(progress), network_(NewShareNetwork(nullptr)) {}
    ~Client() { delete network_; }
    // A copy would delete network_ twice.
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Sends one GET carrying the token and collects the body up to MaxPageBytes. An oversize body,
    // a timeout or a network error with a status below 300 yields status 0 plus a failure text. A
    // 3xx comes back as its plain status.
    Answer get(const QUrl& url) {
        QNetworkRequest ask(url);
        ask.setRawHeader("Authorization", "Token " + request_.token.toLatin1());
        ask.setRawHeader("Accept", "application/json");
        // Redirects are not followed, so the request and its token reach only url.
        ask.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = network_->get(ask);
        Answer answer;
        // answer and reply are captured by reference; this holds because runUntil blocks until the
        // reply finishes. Example: with 32 MiB minus 10 bytes kept and 20 bytes available, the
        // check trips and the reply is aborted.
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
            if (answer.body.size() + reply->bytesAvailable() > MaxPageBytes) {
                // MaxPageBytes >> 20 is 32, which gives "32 MB".
                answer.failure = QStringLiteral("an answer larger than %1 MB").arg(MaxPageBytes >> 20);
                // The failure is set before the abort, so the network error text that the abort
                // causes does not replace it.
                reply->abort();
                return;
            }
            answer.body += reply->readAll();
        });
        bool timedOut = false;
        runUntil(
            reply, &QNetworkReply::finished, request_.timeoutMs,
            [&] {
                timedOut = true;
                reply->abort();
            },
            [&] {
                answer.stopped = true;
                reply->abort();
            });
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.retryAfter = reply->rawHeader("Retry-After");
        if (answer.failure.isEmpty()) {
            if (timedOut)
                answer.failure = QStringLiteral("no answer within %1 s").arg(request_.timeoutMs / 1000);
            else if (reply->error() != QNetworkReply::NoError && answer.status < 300)
                answer.failure = PrintableLine(reply->errorString());
        }
        // Any failure forces status 0, even when a 200 arrived, so GetPage handles it as a
        // retryable network failure.
        if (!answer.failure.isEmpty()) answer.status = 0;
        // The reply is deleted once control is back in an event loop, at the latest in the next
        // get's loop.
        reply->deleteLater();
        return answer;
    }

    // Waits ms; false when the progress report stopped it.
    bool wait(int ms, const QString& why) {
        // The progress callback can read this text while the wait runs.
        progress_.waiting = why;
        QTimer done;
        done.setSingleShot(true);
        done.start(ms);
        bool stopped = false;
        runUntil(
            &done, &QTimer::timeout, -1, [] {}, [&] { stopped = true; });
        progress_.waiting.clear();
        return !stopped;
    }

    // Without a callback the fetch never stops on its own.
    bool goOn() { return !request_.progress || request_.progress(progress_); }

private:
    // Runs a nested event loop until sender emits signal, the timeout fires or goOn turns false.
    // goOn is asked only every TickMs, so a stop takes effect within about 100 ms. A timeoutMs of
    // 0 or below sets no timeout.
    template <class Sender, class Signal, class OnTimeout, class OnStop>
    void runUntil(Sender* sender, Signal signal, int timeoutMs, OnTimeout onTimeout, OnStop onStop) {
        QEventLoop loop;
        QObject::connect(sender, signal, &loop, &QEventLoop::quit);
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (!goOn()) {
                // In get, onStop aborts the reply, which emits finished and quits the loop a
                // second time; that second quit is harmless.
                onStop();
                loop.quit();
            }
        });
        tick.start(TickMs);
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
            onTimeout();
            loop.quit();
        });
        if (timeoutMs > 0) timeout.start(timeoutMs);
        loop.exec();
    }

    const FetchRequest& request_;
    FetchProgress& progress_;
    QNetworkAccessManager* network_;
};

// Marks the result Stopped and leaves error untouched, so a caller can simply "return
// Stop(result)".
std::optional<TelemetryPage> Stop(FetchResult& result) {
    result.status = FetchResult::Stopped;
    return std::nullopt;
}

// result is taken by value, and a copy carrying the new status and error is returned.
FetchResult Ended(FetchResult result, FetchResult::Status status, const QString& error) {
    result.status = status;
    result.error = error;
    return result;
}

// A fromMs of 0 sends no start, which asks for everything from the beginning. start is rounded
// down and end rounded up to whole seconds, so both ends stay covered. Example: fromMs 1999 gives
// 1000, and toMs 12001 gives 13000.
QUrl FirstPage(const FetchRequest& request, qint64 fromMs, qint64 toMs) {
    QUrl url = request.endpoint;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("satellite"), QString::number(request.noradId));
    if (fromMs > 0) query.addQueryItem(QStringLiteral("start"), IsoSeconds(fromMs / 1000 * 1000));
    query.addQueryItem(QStringLiteral("end"), IsoSeconds((toMs + 999) / 1000 * 1000));
    url.setQuery(query);
    return url;
}

// The page at url, asked again after the failures that may pass; the page, or the result that
// ends the fetch.
std::optional<TelemetryPage> GetPage(Client& client, const FetchRequest& request, const QUrl& url,
                                     FetchResult& result) {
    const QString shown = ShownUrl(url.toString());
    // Only unusable answers count as failures. Each backoff starts at no less than 1 ms.
    int failures = 0;
    int backoffMs = std::max(1, request.firstBackoffMs);
    for (;;) {
        const Answer answer = client.get(url);
        if (answer.stopped) return Stop(result);
        QString why;
        std::optional<int> waitMs;
        // A 200 whose JSON cannot be read counts as a retryable failure, since the answer may have
        // been cut off.
        if (answer.status == 200) {
            TelemetryPage page = ReadTelemetryJson(answer.body);
            if (!page.error) return page;
            why = QStringLiteral("its answer is cut off or no telemetry JSON (%1)").arg(*page.error);
        } else if (answer.status == 401 || answer.status == 403) {
            // 401 and 403 end the fetch at once with no retry; the message names the URL and never
            // the token.
            result =
                Ended(result, FetchResult::Refused,
                      QStringLiteral("%1 refused the API token (HTTP %2): give the token of your SatNOGS DB "
                                     "profile page with --token, or in Archive > Fetch Network Frames...")
                          .arg(shown)
                          .arg(answer.status));
            return std::nullopt;
        } else if (answer.status == 429) {
            // The Retry-After value is read as seconds or as a date, with the current backoff when
            // it is missing or unreadable. Example: "5" gives 5000 ms, shown as 5 s, and 1500 ms
            // is shown as 2 s. These waits neither count as failures nor double the backoff.
            waitMs = RetryAfterMs(answer.retryAfter, QDateTime::currentMSecsSinceEpoch()).value_or(backoffMs);
            if (!client.wait(*waitMs, QStringLiteral("HTTP 429: waiting %1 s").arg((*waitMs + 999) / 1000)))
                return Stop(result);
            continue; // the server asked for the wait: no failure
        } else if (answer.status == 0 || answer.status >= 500) {
            // A status of 0 carries Client's failure text; a 5xx is named by its code.
            why = answer.status == 0 ? answer.failure : QStringLiteral("HTTP %1").arg(answer.status);
        } else {
            // Any other status, including 3xx and the other 4xx codes, ends the fetch. It quotes
            // at most MaxAnswerBytes of the body as one printable line.
            result = Ended(result, FetchResult::Failed,
                           QStringLiteral("%1 answered HTTP %2: %3")
                               .arg(shown)
                               .arg(answer.status)
                               .arg(PrintableLine(QString::fromUtf8(answer.body.left(MaxAnswerBytes)))));
            return std::nullopt;
        }
        // With attempts 8, the eighth failure ends the fetch; with attempts at 0 or below, the
        // first failure does.
        if (++failures >= request.attempts) {
            result =
                Ended(result, FetchResult::Failed,
                      QStringLiteral("Cannot fetch %1: %2 (tried %3 times)").arg(shown, why).arg(failures));
            return std::nullopt;
        }
        if (!client.wait(backoffMs,
                         QStringLiteral("%1: trying again in %2 s").arg(why).arg((backoffMs + 999) / 1000)))
            return Stop(result);
        // The backoff doubles up to maxBackoffMs: with the defaults it runs 1000, 2000, 4000 …
        // 32000, then 60000.
        backoffMs = std::min(backoffMs * 2, std::max(1, request.maxBackoffMs));
    }
}

} // namespace

// CheckServerUrl checks first, and its refusal stands. A query or fragment is refused because
// FirstPage sets the endpoint's query itself.
std::optional<QUrl> CheckNetworkUrl(const QString& text, QString* why) {
    const auto url = CheckServerUrl(text, why);
    if (!url) return std::nullopt;
    // why is written only when the caller passed one.
    const auto refuse = [&](const QString& reason) -> std::optional<QUrl> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (url->scheme() != QLatin1String("http") && url->scheme() != QLatin1String("https"))
        return refuse(QStringLiteral("The telemetry endpoint is an http or https URL."));
    if (!url->userInfo().isEmpty())
        return refuse(QStringLiteral("The telemetry endpoint takes no user name or password."));
    if (url->hasQuery() || url->hasFragment())
        return refuse(QStringLiteral("The telemetry endpoint is a URL without ? or #."));
    return url;
}

std::optional<QString> CheckNetworkToken(const QString& text, QString* why) {
    // The pattern admits ASCII letters and digits only. This keeps toLatin1 in the Authorization
    // header lossless and keeps line breaks out of the header.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{1,200}$"));
    const QString token = text.trimmed();
    if (form.match(token).hasMatch()) return token;
    if (why)
        *why =
            QStringLiteral("An API token is letters and digits (the one on your SatNOGS DB profile page).");
    return std::nullopt;
}

FetchResult FetchNetworkFrames(Archive& archive, const FetchRequest& request) {
    FetchResult result;
    QString why;
    // This is the newest reception time stored by the last whole run for this satellite; nullopt
    // means the archive could not be read.
    const auto fetchedThrough = FetchedThrough(archive, request.noradId, &why);
    if (!fetchedThrough) return Ended(result, FetchResult::CannotWrite, why);
    // Without fromMs the fetch starts at the stored mark. A mark of 0 sends no start at all.
    result.fromMs = request.fromMs.value_or(*fetchedThrough);
    result.toMs = request.toMs.value_or(QDateTime::currentMSecsSinceEpoch());
    NetworkStore store(archive, result.stored, std::numeric_limits<int>::max());
    // The store is opened before any request, so an archive that cannot be written fails before
    // the network is used.
    if (!store.start({FrameSource::Network, ShownUrl(request.endpoint.toString())}))
        return Ended(result, FetchResult::CannotWrite, store.failure());
    FetchProgress progress;
    Client client(request, progress);
    QUrl url = FirstPage(request, result.fromMs, result.toMs);
    // The newest receivedMs over all pages; it stays 0 when no frame came.
    qint64 latest = 0;
    for (;;) {
        const auto page = GetPage(client, request, url, result);
        if (!page) return result;
        // Each problem is recorded as left out, together with the URL of the page it came from.
        for (const QString& problem : page->problems)
            store.leftOut(QStringLiteral("%1, %2").arg(ShownUrl(url.toString()), problem));
        for (const NetworkFrame& frame : page->frames) {
            // Returning here skips the commit, so the page under way is not kept.
            if (!store.add(frame)) return Ended(result, FetchResult::CannotWrite, store.failure());
            latest = std::max(latest, frame.receivedMs);
        }
        // A page is stored whole or not at all.
        if (!store.commit()) return Ended(result, FetchResult::CannotWrite, store.failure());
        // The counters change only after a commit, so they count stored pages alone.
        ++result.pages;
        progress.pages = result.pages;
        progress.frames += qint64(page->frames.size());
        // Besides the checks during waits, the callback is asked between pages as well, with the
        // new counts already in place.
        if (!client.goOn()) return Ended(result, FetchResult::Stopped, QString());
        if (page->next.isEmpty()) break;
        const QUrl next(page->next);
        // A next URL that does not parse, or that has another scheme, host or port, ends the fetch
        // as Refused, since the token would go there. Its text is cut to 200 characters.
        if (!next.isValid() || !SameOrigin(next, request.endpoint))
            return Ended(
                result, FetchResult::Refused,
                QStringLiteral("The server's next page %1 is not on %2: not followed (the API token would "
                               "go there)")
                    .arg(ShownUrl(page->next).left(200), ShownUrl(request.endpoint.toString())));
        url = next;
    }
    // The store is finished only after a run that reached the last page.
    if (!store.finish()) return Ended(result, FetchResult::CannotWrite, store.failure());
    // A run from where the last one ended (or from before) covers all up to the latest frame.
    if (latest > 0 && (!request.fromMs || *request.fromMs <= *fetchedThrough || *fetchedThrough == 0) &&
        !SetFetchedThrough(archive, request.noradId, latest, &why))
        return Ended(result, FetchResult::CannotWrite, why);
    return result;
}

} // namespace corvane
