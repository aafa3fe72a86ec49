/*
 * Opens files that grow by whole records and keeps them whole. open() refuses protected targets,
 * links and anything but a regular file, even one put in place between the check and the open.
 * size_ records the length held so far. append() writes the full record or cuts the file back to
 * that length. readAt reads with pread, and abandon() removes a file this object created and never
 * appended to.
 */
#include "append_file.h"

#include "file_names.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

QString Reason(const QString& path, int error) {
    // ELOOP is what O_NOFOLLOW gives for a symbolic link, so it is reported as a link refusal.
    return error == ELOOP ? LinkRefusal(path) : qt_error_string(error);
}

} // namespace

std::optional<QString> AppendFile::open(const QString& path, Mode mode,
                                        const std::vector<ProtectedFile>& protectedFiles) {
    // Reopening closes any earlier file first.
    close();
    error_.clear();
    if (path.isEmpty()) return QStringLiteral("no file given");
    if (auto refusal = TargetRefusal(path, protectedFiles)) return refusal;
    const QByteArray native = NativePath(path);
    struct stat before {};
    const bool exists = ::lstat(native.constData(), &before) == 0;
    // errno is the one lstat left, such as ENOENT for a missing CSV.
    if (!exists && mode == AppendExisting) return Reason(path, errno);
    // O_NOFOLLOW: a link put in its place since is refused. O_NONBLOCK: a pipe put there does
    // not hang the open (it is refused below).
    const int access = mode == ContinueOrCreate ? O_RDWR : O_WRONLY;
    const bool create = mode != AppendExisting;
    const int flags = access | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = -1;
    bool created = false;
    if (!exists && create) {
        // O_EXCL creates only a new file; if another process created it since the lstat, EEXIST
        // falls through to opening the existing one.
        fd = ::open(native.constData(), flags | O_CREAT | O_EXCL, 0666);
        created = fd >= 0;
    }
    if (fd < 0 && (exists || errno == EEXIST)) fd = ::open(native.constData(), flags);
    if (fd < 0) return Reason(path, errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        return Reason(path, error);
    }
    // What was opened, should it have been put in place of the one checked.
    if (KindOfMode(opened.st_mode) != FileKind::Regular) {
        ::close(fd);
        return QStringLiteral("it is not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    path_ = path;
    size_ = qint64(opened.st_size);
    created_ = created;
    return std::nullopt;
}

void AppendFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void AppendFile::abandon() {
    // The unlink happens only when the path still names this file, so a file put there since is
    // left alone.
    const bool remove = isOpen() && created_ && size_ == 0 && stillAt(path_);
    close();
    if (remove) ::unlink(NativePath(path_).constData());
}

bool AppendFile::sameFileAs(const AppendFile& other) const {
    struct stat a {
    }, b{};
    return isOpen() && other.isOpen() && ::fstat(fd_, &a) == 0 && ::fstat(other.fd_, &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool AppendFile::stillAt(const QString& path) const {
    struct stat a {
    }, b{};
    return isOpen() && ::fstat(fd_, &a) == 0 && ::stat(NativePath(path).constData(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

qint64 AppendFile::readAt(qint64 offset, char* buf, qint64 max) {
    for (;;) {
        // pread leaves the file offset alone; appends go to the end anyway because of O_APPEND.
        const ssize_t n = ::pread(fd_, buf, std::size_t(max), off_t(offset));
        if (n >= 0) return qint64(n);
        if (errno == EINTR) continue;
        error_ = qt_error_string(errno);
        return -1;
    }
}

bool AppendFile::append(const std::string& data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n > 0) {
            p += n;
            left -= std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes with data left is reported as a full disk.
        error_ = n < 0 ? qt_error_string(errno) : qt_error_string(ENOSPC);
        // Example: size_ 1000, then 300 of a 500-byte record written; the file is cut back to 1000
        // bytes.
        if (::ftruncate(fd_, off_t(size_)) != 0) error_ += QStringLiteral("; its end holds part of a record");
        return false;
    }
    // size_ grows only after the whole record is written, so it remains the point to cut back to.
    size_ += qint64(data.size());
    return true;
}

} // namespace corvane
