#include "wal_checkpointer.h"

#include <QSqlQuery>
#include <QVariant>

#include <system_error>

namespace corvane {

namespace {

// SQLite's own: the log copied once it holds 1000 pages.
constexpr int DefaultAutoCheckpointPages = 1000;
// Batches between two restarts of the log: 8192 frames a batch put some 2.4 MB in it.
constexpr int BatchesBetweenRestarts = 8;

} // namespace

WalCheckpointer::WalCheckpointer(Archive& archive) : archive_(archive) {
    try {
        thread_ = std::thread([this, path = archive.path()] { run(path); });
    } catch (const std::system_error&) {
        return; // the connection goes on copying and flushing as it commits
    }
    // In write-ahead-log mode a commit not flushed is still whole after a crash of the program;
    // the log is flushed before each copy, the file after it.
    QSqlQuery query(archive_.database());
    query.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    query.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
}

WalCheckpointer::~WalCheckpointer() {
    finish();
}

void WalCheckpointer::committed() {
    if (!thread_.joinable()) return;
    std::unique_lock lock(mutex_);
    ++committed_;
    wake_.notify_all();
    // Every few batches the import waits until all is copied: its next batch then starts the log
    // afresh at its beginning (only a batch that begins with all copied can), so the log does
    // not grow with the import.
    if (committed_ % BatchesBetweenRestarts == 0)
        caughtUp_.wait(lock, [this] { return copied_ == committed_ || stop_; });
}

void WalCheckpointer::run(const QString& path) {
    Archive archive;
    const bool opened = !archive.open(path, Archive::ReadWrite).has_value();
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || copied_ < committed_; });
        if (stop_) return;
        const int upTo = committed_;
        lock.unlock();
        // A copy that cannot be made now (the disk is full, the file locked) is left to the
        // next one and to finish(), which says what failed.
        if (opened) QSqlQuery(archive.database()).exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        lock.lock();
        copied_ = upTo;
        caughtUp_.notify_all();
    }
}

std::optional<QString> WalCheckpointer::finish() {
    if (!thread_.joinable()) return std::nullopt; // no thread, or finished
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // The rest copied and flushed here; the log cut back to nothing where no reader holds it.
    QSqlQuery query(archive_.database());
    std::optional<QString> failure;
    if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
        failure = archive_.failure("write", query.lastError());
    query.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    query.exec(QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(DefaultAutoCheckpointPages));
    return failure;
}

} // namespace corvane
