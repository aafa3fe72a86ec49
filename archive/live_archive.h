#pragma once

#include "archive.h"
#include "archive_writer.h"
#include "frame_road.h"

#include <QObject>
#include <QSqlQuery>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace corvane {

// Why the log to record into (or the CSV beside it) cannot go with the archive at archivePath:
// it is the archive or a file SQLite keeps beside it (by the file, so a link or another spelling
// counts too, and by the path where neither exists yet). Nothing when they are apart. Asked
// before anything is opened or written: recording into the archive would write a log's bytes
// into the database, and an archive read as a log would give its pages as frames.
std::optional<QString> ArchiveClash(const QString& archivePath, const QString& log);

// What else becomes of each frame the live archive stores, decided outside the archive (sharing's
// queue): told in the transaction that stores the frame, on the archive's thread, so that what it
// writes through the archive's connection goes in or fails with the frame's batch.
class StoredFrameHook {
public:
    virtual ~StoredFrameHook() = default;
    // Frame frameId was stored (or found stored) from source, received at receivedMs: whether the
    // hook took it; nothing when the archive failed, then failure() says why and the batch is undone.
    virtual std::optional<bool> frameStored(qint64 frameId, const FrameSource& source, qint64 receivedMs) = 0;
    virtual const QString& failure() const = 0;
};

// Makes the hook for the open archive, on the archive's thread; nothing and the message when it
// cannot.
using StoredFrameHookMaker = std::function<std::unique_ptr<StoredFrameHook>(Archive& archive, QString* why)>;

struct LiveArchiveOptions {
    int batchFrames = 256; // frames a transaction at most
    int flushMs = 500;     // the longest a frame waits for its commit
    // Frames waiting for the archive at most: when the archive falls this far behind (another
    // program has held it locked for long), it fails rather than grow without bound.
    int maxWaiting = 65536;
    int busyTimeoutMs = DefaultBusyTimeoutMs;
    // The time a frame arrived, for frames that came without one: ms since 1970 UTC.
    std::function<qint64()> clock;
    // Told of each frame in the batch that stores it (sharing's queue); none: nothing else happens.
    StoredFrameHookMaker hook;
};

// Keeps frames received live in the archive as they arrive: a FrameObserver for the road of a
// live recording (told of every telemetry frame stored). Taking a frame only copies it, so it
// never keeps the caller waiting; a thread of its own, with its own connection, commits the
// frames in batches (at least every flushMs). A frame's reception time is the one the road gives
// it, else the time it was handed over. When the archive fails (a full disk, locked too long,
// damaged) it says so once through failed() and takes no more frames: the recording goes on
// without it, and its log keeps every frame (importing the log later completes the archive).
class LiveArchive final : public QObject, public FrameObserver {
    Q_OBJECT

public:
    // Frames come from source (the TNC's host:port); nothing happens before start().
    LiveArchive(const QString& path, const QString& source, const LiveArchiveOptions& options = {});
    // Commits the frames taken, then closes the archive.
    ~LiveArchive() override;
    LiveArchive(const LiveArchive&) = delete;
    LiveArchive& operator=(const LiveArchive&) = delete;

    // Opens (or creates) the archive on the archive's thread and waits for it: the message
    // when it cannot, and then no frame is taken. Once stopped, it does not start again.
    std::optional<QString> start();

    // FrameObserver: a telemetry frame the recording stored.
    void frameStored(std::size_t n, const ReceivedFrame& frame) override;

    // Waits until every frame taken so far is committed (or the archive failed).
    void flush();
    // Commits what was taken and closes the archive; later frames are not taken.
    void stop();

    qint64 added() const { return added_; }
    qint64 duplicates() const { return duplicates_; }
    // Why the archive takes no more frames; empty while all goes well.
    QString error() const;

signals:
    // The archive failed; sent once, from the archive's thread.
    void failed(const QString& message);
    // The hook took frames of a batch (they joined the queue to share); from the archive's thread.
    void queuedToShare(qint64 frames);

private:
    struct Waiting {
        std::size_t offset; // into bytes_
        int size;
        qint64 receivedMs;
    };

    void run(const std::function<void(std::optional<QString>)>& opened);
    // Takes the frames waiting and commits them; false when the archive failed.
    bool commitWaiting(ArchiveWriter& writer, StoredFrameHook* hook);
    void fail(const QString& message);

    const QString path_;
    const QString source_;
    const LiveArchiveOptions options_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;      // the archive's thread: frames, a flush or the end
    std::condition_variable committed_; // flush(): a batch went in
    std::string bytes_;                 // the frames waiting, one after another
    std::vector<Waiting> waiting_;
    qint64 handedIn_ = 0;  // frames taken in all
    qint64 done_ = 0;      // of these, committed (or given up)
    bool running_ = false; // started, and not stopped
    bool flushing_ = false;
    bool stopping_ = false;
    bool failedOnce_ = false;
    QString error_;

    std::atomic<qint64> added_{0};
    std::atomic<qint64> duplicates_{0};
    std::thread thread_;
};

} // namespace corvane
