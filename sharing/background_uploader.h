#pragma once

#include "hand_over.h"
#include "uploader.h"

#include <QObject>
#include <QThread>

#include <memory>
#include <vector>

namespace corvane {

// The thread the window's uploaders live on, running its event loop from the start. Destroying it
// waits until everything posted to it before has run (an uploader's stop, say), then ends it.
class UploaderThread final {
public:
    UploaderThread();
    ~UploaderThread();
    UploaderThread(const UploaderThread&) = delete;
    UploaderThread& operator=(const UploaderThread&) = delete;

    QThread& thread() { return thread_; }

private:
    QThread thread_;
    HandOver* home_; // lives on the thread: the last call posted ends it
};

// An Uploader that lives on a thread other than its owner's: every call to the archive (the
// counts, the frames that wait, the answers recorded under BEGIN IMMEDIATE with its busy timeout)
// and to the network runs there, and what the owner sees comes back by queued calls. For the
// window, whose thread must never wait for another program that holds the archive. Uploaders made
// one after another on the same thread start and stop in that order (the sharing lock of one is
// let go before the next takes it). Destroying it returns at once: the uploader stops on its
// thread, and the answers it has by then are recorded there.
class BackgroundUploader final : public QObject {
    Q_OBJECT

public:
    // Starts the uploader on thread, which must run its event loop until the uploaders made on it
    // are destroyed and their stop has run (post a quit after them).
    BackgroundUploader(QThread& thread, const QString& archivePath, const StationSettings& station,
                       const UploaderOptions& options = {}, QObject* parent = nullptr);
    ~BackgroundUploader() override;
    BackgroundUploader(const BackgroundUploader&) = delete;
    BackgroundUploader& operator=(const BackgroundUploader&) = delete;

    // Frames may have joined the queue: the uploader counts and sends them.
    void queueChanged();

    // What the uploader said last.
    bool started() const { return started_; }
    const ShareCounts& counts() const { return counts_; }
    bool dryRun() const { return dryRun_; }
    qint64 written() const { return written_; }
    // The latest refusals, the latest first (at most RefusalsKept).
    const std::vector<ShareRefusal>& refusals() const { return refusals_; }
    const QString& archivePath() const { return archivePath_; }
    static constexpr int RefusalsKept = 50;

signals:
    // The uploader started (its counts are known) or could not (why: startFailed).
    void startedSharing();
    void startFailed(const QString& message);
    void countsChanged();
    void unreachable(const QString& reason);
    void back();
    void failed(const QString& message);

private:
    struct Side;
    static void wire(const std::shared_ptr<Side>& side, Uploader& uploader);

    const QString archivePath_;
    HandOver* worker_; // lives on the thread: the calls to the uploader go through it
    std::shared_ptr<Side> side_;
    HandOver handOver_{this}; // the uploader's answers, to this object's thread
    bool started_ = false;
    ShareCounts counts_;
    bool dryRun_ = false;
    qint64 written_ = 0;
    std::vector<ShareRefusal> refusals_;
};

} // namespace corvane
