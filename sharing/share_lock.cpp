/*
 * Claims an archive's sharing queue with an exclusive, non-blocking flock on ARCHIVE.sharing. The
 * descriptor kept in fd_ holds the lock until release or destruction. take first drops any lock
 * this object holds.
 */
#include "share_lock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace corvane {

ShareLock::~ShareLock() {
    release();
}

ShareLock::Result ShareLock::take(const QString& archivePath, QString* why) {
    // Without this, the object's own earlier lock, held on a separate open file, would block the
    // new flock and report HeldElsewhere.
    release();
    const QString path = archivePath + QStringLiteral(".sharing");
    // O_CREAT makes the file with mode 0644, subject to the umask. O_CLOEXEC keeps child processes
    // from inheriting the descriptor and with it the lock.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = QStringLiteral("Cannot share the frames of %1: cannot open %2: %3")
                   .arg(archivePath, path, QString::fromLocal8Bit(std::strerror(errno)));
        return Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved first because close may change it.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            *why =
                QStringLiteral("Another process shares the frames of %1 (the window or corvane-decode): it "
                               "sends them, this one does not.")
                    .arg(archivePath);
            return HeldElsewhere;
        }
        *why = QStringLiteral("Cannot share the frames of %1: cannot lock %2: %3")
                   .arg(archivePath, path, QString::fromLocal8Bit(std::strerror(error)));
        return Failed;
    }
    // fd_ is set only on success, so a release after a failed take does nothing.
    fd_ = fd;
    return Taken;
}

void ShareLock::release() {
    // A second release does nothing.
    if (fd_ < 0) return;
    ::close(fd_); // the lock goes with the last descriptor of the open file
    fd_ = -1;
}

} // namespace corvane
