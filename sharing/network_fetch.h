#pragma once

#include "archive.h"
#include "archive_import.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace corvane {

// The SatNOGS database's telemetry endpoint, which lists the frames its stations heard.
inline constexpr char DefaultNetworkUrl[] = "https://db.satnogs.org/api/telemetry/";

// The most of one page's answer that is read; a larger answer fails the page.
inline constexpr qint64 MaxPageBytes = 32LL * 1024 * 1024;

// How far a fetch has come.
struct FetchProgress {
    qint64 pages = 0;
    qint64 frames = 0; // frames the pages held
    QString waiting;   // why it waits before asking again ("HTTP 429: waiting 5 s"), or empty
};

struct FetchRequest {
    QUrl endpoint;                // the telemetry endpoint (CheckNetworkUrl)
    QString token;                // the API token; never shown
    int noradId = 0;              // the satellite
    std::optional<qint64> fromMs; // reception times from (none: after what was fetched before)
    std::optional<qint64> toMs;   // up to (none: now)
    // Told between pages and while waiting, on the fetch's thread; false stops the fetch (the
    // pages stored so far stay).
    std::function<bool(const FetchProgress&)> progress;
    int timeoutMs = 60000;     // no answer within this: retried
    int firstBackoffMs = 1000; // after a 5xx or a network error, doubled each time
    int maxBackoffMs = 60000;
    int attempts = 8; // tries of one page before the fetch fails
};

struct FetchResult {
    enum Status {
        Done,        // every page, to the last
        Refused,     // the server refused the token (401, 403), or a page asked for elsewhere
        Failed,      // the server or the network failed, tried again and again; or an answer unusable
        CannotWrite, // the archive failed: the page under way was undone
        Stopped,     // stopped by the progress report
    };
    Status status = Done;
    QString error;       // what failed; never the token
    ImportResult stored; // the frames the pages gave, as an import counts them
    qint64 pages = 0;
    qint64 fromMs = 0; // the reception times asked for: from (0: from the start) ...
    qint64 toMs = 0;   // ... to
};

// The telemetry endpoint: http or https, a valid host, no user name or password, no query.
// Nothing is looked up; why not when it is not one.
std::optional<QUrl> CheckNetworkUrl(const QString& text, QString* why);
// An API token: 1 to 200 letters and digits (it goes into a header).
std::optional<QString> CheckNetworkToken(const QString& text, QString* why);

// Fetches the satellite's frames the network heard into the archive: GET endpoint?satellite=
// ID&start=...&end=... with the token, each page's frames stored in one transaction, the "next"
// page followed only where it is on the endpoint's own scheme, host and port (the token goes
// nowhere else). 429 waits as Retry-After says; a 5xx, a timeout or a network error is tried
// again after a growing wait; 401 and 403 end it naming the token. A run that ends whole
// records how far it reached: the next run without fromMs asks only for what is newer. A run
// cut short (killed, failed, stopped) records nothing, so the next run asks again for its range
// and stores only what is missing. Blocks, running an event loop; for the archive's thread.
FetchResult FetchNetworkFrames(Archive& archive, const FetchRequest& request);

} // namespace corvane
