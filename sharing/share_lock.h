#pragma once

#include <QString>

#include <optional>

namespace corvane {

// The claim of one process on an archive's sharing queue, so that no two processes send the same
// frames: an exclusive flock on ARCHIVE.sharing beside the archive, which the system lets go when
// the process ends, however it ends.
class ShareLock {
public:
    ShareLock() = default;
    ShareLock(const ShareLock&) = delete;
    ShareLock& operator=(const ShareLock&) = delete;
    ~ShareLock();

    enum Result { Taken, HeldElsewhere, Failed };
    // Claims the queue of the archive at archivePath without waiting; why when it is not Taken.
    Result take(const QString& archivePath, QString* why);
    void release();

private:
    int fd_ = -1;
};

} // namespace corvane
