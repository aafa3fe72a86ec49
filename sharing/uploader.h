#pragma once

#include "archive.h"
#include "output_file.h"
#include "share_answer.h"
#include "share_lock.h"
#include "share_queue.h"
#include "station_settings.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace corvane {

struct UploaderOptions {
    int maxInFlight = 4;             // requests under way at most
    int timeoutMs = 30000;           // a request not answered by then is given up and retried
    int firstRetryMs = 1000;         // after a failure, the wait before trying again...
    int lastRetryMs = 5 * 60 * 1000; // ...doubling after each further failure up to this
    int busyTimeoutMs = DefaultBusyTimeoutMs;
    std::function<qint64()> clock; // when an answer came (ms since 1970 UTC); none: the system's
    // Files a dry run never writes into, beside the archive and its side files (the calibration in
    // use, say).
    std::vector<ProtectedFile> protectedFiles;
};

// Sends the frames of the station archive's sharing queue to the server, one HTTP POST a frame
// (SidsFormBody), in queue order, at most maxInFlight at once over connections kept alive, and
// records each answer in the queue as it comes: any 2xx shares the frame, a 4xx refuses it for
// good with the server's reason, and a 5xx, a 408, a 429, a timeout or a network error stops the
// sending for a while (firstRetryMs, doubling to lastRetryMs, or longer when the server asks so
// with Retry-After) after which it starts again at the oldest frame not answered. An answer that
// says the URL or the station is wrong (3xx, 401, 403, 404, 405) stops sharing (failed()), and
// the frames wait. A frame whose reception time is not plausible is refused without being sent.
// A file:///path URL is the dry run: each waiting form body is appended to that file as a line
// instead, once a run, and the queue is left as it stands (the frames still wait for a server);
// a file that cannot be written stops it. One uploader at a time shares an archive's queue, in
// all processes (ShareLock). It works on the event loop of its thread, with a connection to the
// archive of its own; other programs and threads may add to the queue meanwhile (queueChanged()).
class Uploader final : public QObject {
    Q_OBJECT

public:
    Uploader(const QString& archivePath, const StationSettings& station, const UploaderOptions& options = {},
             QObject* parent = nullptr);
    ~Uploader() override;

    // Opens (or creates) the archive and starts sending what waits; the message when the
    // station's settings are incomplete, the archive cannot be used or another uploader shares its
    // queue (sharedElsewhere()).
    std::optional<QString> start();
    // start() found another uploader, in this process or another, sharing the archive's queue.
    bool sharedElsewhere() const { return sharedElsewhere_; }
    // Frames may have joined the queue: counts them and sends them too.
    void queueChanged();
    // Queues the archive's frames that have a reception time and were never queued; how many.
    std::optional<qint64> queueArchived();
    // Stops sending: waits up to graceMs (running the event loop) for the answers of requests
    // under way, recording them, then abandons the rest, which stay waiting for the next start.
    void stop(int graceMs = 0);

    const ShareCounts& counts() const { return counts_; }
    // Dry run: the form bodies written to the file in this run.
    bool dryRun() const { return dryRun_; }
    qint64 written() const { return written_; }
    // Every frame of the queue was answered (or written, in a dry run) as far as it stands: what
    // drained() said last, until frames join or a retry begins.
    bool caughtUp() const { return drainedSaid_; }
    // Nothing waits and nothing is under way.
    bool idle() const;
    bool serverUnreachable() const { return unreachable_; }
    // The latest refusals, the latest first; none after a failure.
    std::vector<ShareRefusal> lastRefusals(int limit);
    // Why the uploader stopped on its own (the archive failed, the server said the URL or the
    // station is wrong, the dry run's file cannot be written); empty while all goes well.
    const QString& error() const { return error_; }
    const StationSettings& station() const { return station_; }
    const QString& archivePath() const { return archivePath_; }

signals:
    void countsChanged(const corvane::ShareCounts& counts);
    // The server could not be reached or failed (said once until it answers again); the next
    // try is after retryMs.
    void unreachable(const QString& reason, int retryMs);
    // The server answered again after it was unreachable.
    void back();
    void refused(const corvane::ShareRefusal& refusal);
    // Nothing waits and nothing is under way.
    void drained();
    // Sharing stopped (the archive failed, the URL or the station is wrong, the dry run's file
    // cannot be written): nothing more is sent, the frames wait (said once).
    void failed(const QString& message);

private:
    void dispatch();
    bool fetch();
    void send(const QueuedFrame& frame);
    void sendToFile(const QueuedFrame& frame);
    void finished(QNetworkReply* reply);
    void recordShared(const QueuedFrame& frame);
    void recordRefused(const QueuedFrame& frame, const QString& reason);
    // Answers are recorded together, once the event loop has taken every answer that came.
    void recordAnswers();
    void retryLater(const QString& reason, std::optional<int> askedMs = std::nullopt);
    void resume();
    void afterAnswer();
    void fail(const QString& message);
    qint64 now() const;

    const QString archivePath_;
    const StationSettings station_;
    const UploaderOptions options_;
    QUrl url_;
    bool dryRun_ = false;
    std::unique_ptr<Archive> archive_;
    std::unique_ptr<ShareQueue> queue_;
    QNetworkAccessManager* network_ = nullptr;
    ShareLock lock_;
    QTimer retry_;
    int retryMs_ = 0;
    int nextRetryMs_ = 0; // the wait before the next try: retryMs_, or longer when the server asked
    std::deque<QueuedFrame> pending_; // fetched from the queue, not sent yet
    qint64 lastFetched_ = 0;          // the queue id of the last frame fetched
    std::map<QNetworkReply*, QueuedFrame> inFlight_;
    struct Answered {
        QueuedFrame frame;
        ShareQueue::Answer answer;
    };
    std::vector<Answered> unrecorded_; // answers that came, to record
    bool recordDue_ = false;
    ShareCounts counts_;
    bool started_ = false;
    bool sharedElsewhere_ = false;
    bool stopped_ = false;
    bool pausing_ = false; // a failure: no more sending until the retry
    bool unreachable_ = false;
    bool drainedSaid_ = false;
    bool dispatching_ = false;
    qint64 written_ = 0;
    QString error_;
};

} // namespace corvane
