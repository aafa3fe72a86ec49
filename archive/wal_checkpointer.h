#pragma once

#include "archive.h"

#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace corvane {

// Copies committed frames from the write-ahead log into the archive file on a thread of its own,
// with a connection of its own, while an import goes on. The import's commits then wait for no
// disk: with its own copying switched off and its commits not flushed one by one, the flushes
// of a large import (as long as a second write of it on many disks) run beside it instead of
// after each batch. finish() copies the rest and flushes it: a crash or kill -9 loses nothing
// committed at any moment (the log is in the system's hands), and once finish() has succeeded
// nothing committed is lost to a power cut either.
class WalCheckpointer {
public:
    // Takes over the copying for archive's connection, when a thread can be had.
    explicit WalCheckpointer(Archive& archive);
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;
    ~WalCheckpointer(); // finish(), its failure unsaid

    // A batch was committed: there is more to copy. Every few batches it waits for the copies,
    // so that the log starts afresh.
    void committed();
    // Copies and flushes what is left, ends the thread and gives the connection its own settings
    // back; the message when the last copy failed.
    std::optional<QString> finish();

private:
    void run(const QString& path);

    Archive& archive_;
    std::mutex mutex_;
    std::condition_variable wake_;     // for the thread: more to copy, or stop
    std::condition_variable caughtUp_; // for the import: all copied
    int committed_ = 0;                // batches committed
    int copied_ = 0;                   // of them, copied into the file
    bool stop_ = false;
    std::thread thread_; // none: the connection copies as it commits
};

} // namespace corvane
