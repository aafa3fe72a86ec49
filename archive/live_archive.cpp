/*
 * Feeds a live recording's frames into the archive on a worker thread. frameStored() copies each
 * frame under the mutex into one byte buffer plus an offset list. The worker, started by start(),
 * opens the archive, the writer and the hook, then reports back through a promise. It then loops
 * in commitWaiting(): it swaps the queue out, decodes, adds and commits one batch per transaction,
 * and counts the frames done. flush() waits on that count, and stop() lets the worker drain the
 * queue and exit; fail() gives up once and for all.
 */
#include "live_archive.h"

#include "archive_file.h"
#include "csv_writer.h"
#include "file_names.h"

#include "archive_writer.h"
#include "frame_decoder.h"
#include "kiss_reader.h"

#include <QDateTime>

#include <chrono>
#include <cstring>
#include <future>

namespace corvane {

// Both the log and the CSV beside it are checked against the archive and each of its side files.
// The first pair that is the same file gives the message.
std::optional<QString> ArchiveClash(const QString& archivePath, const QString& log) {
    for (const QString& recorded : {log, CsvPathFor(log)})
        for (const QString& file : ArchiveAndSideFiles(archivePath))
            if (SameFile(recorded, file))
                return QStringLiteral("Cannot record into %1: %2 is the archive %3 or a file beside it")
                    .arg(ShownPath(log), ShownPath(recorded), ShownPath(archivePath));
    return std::nullopt;
}

LiveArchive::LiveArchive(const QString& path, const QString& source, const LiveArchiveOptions& options)
    : path_(path), source_(source), options_(options) {}

LiveArchive::~LiveArchive() {
    stop();
}

std::optional<QString> LiveArchive::start() {
    if (thread_.joinable()) return std::nullopt;
    {
        const std::lock_guard lock(mutex_);
        if (stopping_)
            return QStringLiteral("Cannot write archive %1: its recording was stopped").arg(ShownPath(path_));
    }
    // Every path of run() calls opened exactly once, before its loop. So this local promise is no
    // longer touched once get() returns.
    std::promise<std::optional<QString>> opened;
    thread_ = std::thread([this, &opened] {
        run([&opened](std::optional<QString> message) { opened.set_value(std::move(message)); });
    });
    const std::optional<QString> message = opened.get_future().get();
    // The thread has already returned. failedOnce_ now makes frameStored() drop every frame.
    if (message) {
        thread_.join();
        const std::lock_guard lock(mutex_);
        error_ = *message;
        failedOnce_ = true;
        return message;
    }
    const std::lock_guard lock(mutex_);
    running_ = true;
    return message;
}

void LiveArchive::frameStored(std::size_t /*n*/, const ReceivedFrame& frame) {
    std::unique_lock lock(mutex_);
    // Frames are dropped after a failure, before start() and after stop().
    if (failedOnce_ || !running_) return;
    // The lock is released first, because fail() takes the same mutex again and emits a signal.
    if (waiting_.size() >= std::size_t(options_.maxWaiting)) {
        lock.unlock();
        fail(QStringLiteral(
                 "Cannot write archive %1: frames arrive faster than it takes them (%2 are waiting); "
                 "the frames received from now on are in the log only")
                 .arg(ShownPath(path_))
                 .arg(options_.maxWaiting));
        return;
    }
    // frame.length counts the closing FEND.
    const int size = frame.length - 1; // without the closing FEND
    const qint64 received = frame.receivedMs ? *frame.receivedMs
                            : options_.clock ? options_.clock()
                                             : QDateTime::currentMSecsSinceEpoch();
    // The offset is the buffer's size before the append, so each entry points at its own bytes in
    // the concatenated buffer.
    waiting_.push_back({bytes_.size(), size, received});
    bytes_.append(reinterpret_cast<const char*>(frame.bytes), std::size_t(size));
    ++handedIn_;
    // Only the first frame and a full batch wake the worker. For example, with a batch of 256,
    // frame 1 ends its untimed wait and frame 256 cuts its flushMs wait short.
    if (waiting_.size() == 1 || waiting_.size() >= std::size_t(options_.batchFrames)) wake_.notify_one();
}

void LiveArchive::flush() {
    std::unique_lock lock(mutex_);
    // Frames handed in after this call are not waited for.
    const qint64 target = handedIn_;
    flushing_ = true;
    wake_.notify_one();
    // fail() sets done_ to handedIn_, and stop() clears running_, so neither case leaves this
    // waiting forever.
    committed_.wait(lock, [&] { return done_ >= target || failedOnce_ || !running_; });
    flushing_ = false;
}

void LiveArchive::stop() {
    {
        const std::lock_guard lock(mutex_);
        // The worker still commits whatever is waiting. It returns false only once stopping_ is
        // set and the queue is empty.
        stopping_ = true;
        wake_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
    {
        const std::lock_guard lock(mutex_);
        running_ = false;
    }
    committed_.notify_all();
}

QString LiveArchive::error() const {
    const std::lock_guard lock(mutex_);
    return error_;
}

// This can run on either thread, and only the first call counts. Setting done_ to handedIn_
// releases flush(), and failed is emitted outside the lock.
void LiveArchive::fail(const QString& message) {
    {
        const std::lock_guard lock(mutex_);
        if (failedOnce_) return;
        failedOnce_ = true;
        error_ = message;
        waiting_.clear();
        bytes_.clear();
        done_ = handedIn_;
    }
    committed_.notify_all();
    wake_.notify_one();
    emit failed(message);
}

// The archive and writer live on the worker's stack, so the connection is used and closed only on
// this thread.
void LiveArchive::run(const std::function<void(std::optional<QString>)>& opened) {
    Archive archive;
    if (auto message = archive.open(path_, Archive::CreateOrOpen, options_.busyTimeoutMs)) {
        opened(message);
        return;
    }
    ArchiveWriter writer(archive);
    if (!writer.start({FrameSource::Tnc, source_})) {
        opened(writer.failure());
        return;
    }
    std::unique_ptr<StoredFrameHook> hook;
    if (options_.hook) {
        QString why;
        hook = options_.hook(archive, &why);
        if (!hook) {
            opened(why);
            return;
        }
    }
    opened(std::nullopt);
    while (commitWaiting(writer, hook.get())) {
    }
}

// Waits for a batch (or the oldest frame's time, a flush, the end) and commits it.
bool LiveArchive::commitWaiting(ArchiveWriter& writer, StoredFrameHook* hook) {
    std::string bytes;
    std::vector<Waiting> frames;
    {
        std::unique_lock lock(mutex_);
        // The first wait has no limit and lasts until there is any frame. The second allows up to
        // flushMs for a full batch, a flush or the end. With flushMs 500, a lone frame waits about
        // 500 ms.
        wake_.wait(lock, [&] { return !waiting_.empty() || stopping_ || failedOnce_; });
        wake_.wait_for(lock, std::chrono::milliseconds(options_.flushMs), [&] {
            return waiting_.size() >= std::size_t(options_.batchFrames) || flushing_ || stopping_ ||
                   failedOnce_;
        });
        if (failedOnce_ || (stopping_ && waiting_.empty())) return false;
        // Swapping under the lock lets frameStored() keep appending while this batch commits.
        bytes.swap(bytes_);
        frames.swap(waiting_);
    }
    FrameStore times; // the satellite time of each frame, as the decoder reads it
    std::uint8_t frame[FrameBufSize];
    bool ok = writer.beginBatch();
    qint64 added = 0;
    qint64 queued = 0;
    QString hookFailure;
    for (std::size_t i = 0; ok && i < frames.size(); ++i) {
        const Waiting& w = frames[i];
        std::memcpy(frame, bytes.data() + w.offset, std::size_t(w.size));
        // Each frame is copied into a local buffer and its FEND put back, because the decoder is
        // handed size + 1 bytes.
        frame[w.size] = kiss::FEND;
        if (DecodeFrame(frame, w.size + 1, times) != FrameVerdict::Stored) continue;
        const auto result = writer.add({frame, w.size, times.time(times.count()), w.receivedMs});
        ok = result.has_value();
        added += result == FrameAdded::New ? 1 : 0;
        // When the hook fails, its message takes priority over the writer's, and ok ends the loop.
        if (ok && hook) {
            const auto took =
                hook->frameStored(writer.lastFrameId(), {FrameSource::Tnc, source_}, w.receivedMs);
            if (!took) hookFailure = hook->failure();
            ok = took.has_value();
            queued += took.value_or(false) ? 1 : 0;
        }
    }
    if (ok) ok = writer.commitBatch();
    // The rollback also undoes what the hook wrote in this transaction, and after fail() the loop
    // ends.
    if (!ok) {
        writer.rollbackBatch();
        fail((hookFailure.isEmpty() ? writer.failure() : hookFailure) +
             QStringLiteral("; the frames received from now on are in the log only"));
        return false;
    }
    added_ += added;
    // This counts every frame of the batch not stored as new, including frames the decoder
    // skipped.
    duplicates_ += qint64(frames.size()) - added;
    if (queued > 0) emit queuedToShare(queued);
    {
        const std::lock_guard lock(mutex_);
        // The whole batch counts, skipped frames too, so a flush() target is reached.
        done_ += qint64(frames.size());
    }
    committed_.notify_all();
    return true;
}

} // namespace corvane
