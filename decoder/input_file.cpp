#include "input_file.h"

#include "file_names.h"
#include "output_file.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

// Why a file of this kind is no input; nothing for a regular file.
std::optional<QString> Unfit(mode_t mode) {
    switch (KindOfMode(mode)) {
    case FileKind::Regular:
        return std::nullopt;
    case FileKind::Folder:
        return QStringLiteral("it is a folder");
    default:
        return QStringLiteral("it is not a regular file");
    }
}

// The reason, with the link's target when path is a link.
QString Behind(const QString& path, const QString& reason) {
    const auto target = LinkTarget(path);
    return target ? QStringLiteral("it is a link to %1: %2").arg(ShownPath(*target), reason) : reason;
}

} // namespace

std::optional<QString> LinkTarget(const QString& path) {
    QByteArray current = NativePath(path);
    struct stat st {};
    if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    for (int hops = 0; hops < 40; ++hops) {
        char buf[4096];
        const ssize_t n = ::readlink(current.constData(), buf, sizeof buf);
        if (n < 0) break;
        QByteArray target(buf, n);
        if (!target.startsWith('/')) {
            const qsizetype slash = current.lastIndexOf('/');
            target = (slash < 0 ? QByteArray() : current.left(slash + 1)) + target;
        }
        current = target;
        if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    }
    return QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(PathFromNative(current)));
}

std::optional<QString> InputFile::open(const QString& path) {
    close();
    error_.clear();
    if (path.isEmpty()) return QStringLiteral("no file given");
    const QByteArray native = NativePath(path);
    struct stat st {};
    // A device is not even opened: opening some has effects of its own.
    if (::stat(native.constData(), &st) == 0)
        if (auto unfit = Unfit(st.st_mode)) return Behind(path, *unfit);
    // O_NONBLOCK: a pipe or a device put at the path since does not hold the open, and a file
    // whose reads would wait fails at once; it stays set, as it changes nothing for a regular file.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Behind(path, qt_error_string(errno));
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return Behind(path, qt_error_string(error));
    }
    if (auto unfit = Unfit(st.st_mode)) {
        ::close(fd);
        return Behind(path, *unfit);
    }
    fd_ = fd;
    size_ = qint64(st.st_size);
    return std::nullopt;
}

void InputFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

qint64 InputFile::read(char* buf, qint64 max) {
    for (;;) {
        const ssize_t n = ::read(fd_, buf, std::size_t(max));
        if (n >= 0) return qint64(n);
        if (errno == EINTR) continue;
        error_ = qt_error_string(errno);
        return -1;
    }
}

} // namespace corvane
