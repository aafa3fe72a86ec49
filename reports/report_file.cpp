#include "report_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

QString ReportPathFor(const QString& logPath, const QString& extension) {
    const qsizetype slash = logPath.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = logPath.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash) return logPath + extension;
    return logPath.left(dot) + extension;
}

bool SameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

ProtectedFile LogBeingRead(const QString& logPath) {
    return {logPath, QStringLiteral("it is the log being read")};
}

ProtectedFile CalibrationInUse(const QString& calibrationPath) {
    return {calibrationPath, QStringLiteral("it is the calibration file in use (%1)").arg(calibrationPath)};
}

ProtectedFile WrittenEarlierInThisRun(const QString& outputPath, const QString& earlierLog,
                                      const QString& log) {
    return {
        outputPath,
        QStringLiteral("%1 wrote it earlier in this run, and %2 maps to the same file").arg(earlierLog, log)};
}

namespace {

// The new file in the making: created beside the target under a name of its own that no
// link can stand in for, and renamed over the target only when complete. Without a commit
// it is removed.
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() { discard(); }

    // Creates TARGET.XXXXXX; an existing target's permissions carry over to the new file.
    bool create(const QString& target, QString* reason) {
        const QByteArray base = QFile::encodeName(target) + '.';
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            name_ = base + RandomSuffix();
            fd_ = ::open(name_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST) break;
        }
        if (fd_ < 0) {
            const int error = errno;
            name_.clear(); // not ours to remove
            return fail(CreateReason(target, error), reason);
        }
        struct stat old {};
        if (::stat(QFile::encodeName(target).constData(), &old) == 0) ::fchmod(fd_, old.st_mode & 07777);
        return true;
    }

    // Writes all of data; a short write is retried, so a full disk ends in an error with its reason.
    bool write(const std::string& data, QString* reason) {
        const char* p = data.data();
        std::size_t left = data.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return fail(qt_error_string(n < 0 ? errno : ENOSPC), reason);
            p += n;
            left -= std::size_t(n);
        }
        return true;
    }

    qint64 size() const {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 ? qint64(st.st_size) : -1;
    }
    int handle() const { return fd_; }

    // Flushes the file to the disk and renames it over the target. A link that has appeared at
    // the target since the checks is replaced, never followed.
    bool commit(const QString& target, QString* reason) {
        if (::fsync(fd_) != 0) return fail(qt_error_string(errno), reason);
        const int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0) return fail(qt_error_string(errno), reason);
        if (::rename(name_.constData(), QFile::encodeName(target).constData()) != 0)
            return fail(qt_error_string(errno), reason);
        name_.clear();
        return true;
    }

    void discard() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!name_.isEmpty()) ::unlink(name_.constData());
        name_.clear();
    }

private:
    static QByteArray RandomSuffix() {
        static constexpr char Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        QByteArray s(6, 'X');
        for (char& c : s)
            c = Chars[QRandomGenerator::global()->bounded(int(sizeof Chars - 1))];
        return s;
    }
    // A folder that takes no new file is named: the file itself is not what is wrong.
    static QString CreateReason(const QString& target, int error) {
        if (error == EACCES || error == EPERM || error == EROFS)
            return QStringLiteral("the folder %1 is not writable (%2)")
                .arg(QFileInfo(target).absolutePath(), qt_error_string(error));
        return qt_error_string(error);
    }
    bool fail(const QString& why, QString* reason) {
        *reason = why;
        discard();
        return false;
    }

    int fd_ = -1;
    QByteArray name_;
};

// The rename at the end first flushes the whole file to the disk. Starting the write-out as
// the file grows (without waiting for it) leaves little for that flush, so no single step keeps
// the window from painting for long.
void SyncAlong(int fd, qint64 written, qint64* synced) {
#ifdef Q_OS_LINUX
    constexpr qint64 SyncEvery = qint64(4) << 20;
    if (written - *synced < SyncEvery) return;
    ::sync_file_range(fd, *synced, written - *synced, SYNC_FILE_RANGE_WRITE);
    *synced = written;
#else
    Q_UNUSED(fd);
    Q_UNUSED(written);
    Q_UNUSED(synced);
#endif
}

// Commits the file on another thread and calls wait about every 20 ms meanwhile: flushing a
// large file to the disk and renaming it over a large old one can take a while. Once begun,
// the commit runs to its end, so the target is always the old file or the complete new one.
bool CommitWhile(TempFile& file, const QString& target, QString* reason, const std::function<bool()>& wait) {
    // Without a thread to spare (the system is short of memory) it commits here, in get().
    auto committed =
        std::async(std::launch::async | std::launch::deferred, [&] { return file.commit(target, reason); });
    while (committed.wait_for(std::chrono::milliseconds(20)) == std::future_status::timeout)
        wait();
    return committed.get();
}

// Why the target must not be written, or an empty text when it may.
QString Refusal(const QString& path, const std::vector<ProtectedFile>& protectedFiles) {
    for (const ProtectedFile& p : protectedFiles)
        if (!p.path.isEmpty() && SameFile(path, p.path)) return p.reason;
    const QFileInfo target(path);
    if (target.isSymLink())
        return QStringLiteral("it is a symbolic link (to %1); an output is never written through a link")
            .arg(target.symLinkTarget().isEmpty() ? QStringLiteral("nothing") : target.symLinkTarget());
    if (target.isDir()) return QStringLiteral("a folder of that name is in the way");
    // Renaming over a device or a pipe would replace it.
    if (target.exists() && !target.isFile()) return QStringLiteral("it is not a regular file");
    if (target.exists() && !target.isWritable())
        return QStringLiteral("Existing file %1 is not writable").arg(path);
    return {};
}

} // namespace

WriteResult WriteFileSafely(const QString& path, const std::vector<ProtectedFile>& protectedFiles,
                            const std::function<Produced(std::string&)>& produce,
                            const std::function<bool()>& whileCommitting) {
    WriteResult result;
    result.path = path;
    auto fail = [&](const QString& reason) {
        result.error = QStringLiteral("Cannot write %1: %2").arg(path, reason);
        return result;
    };
    if (const QString refusal = Refusal(path, protectedFiles); !refusal.isEmpty()) return fail(refusal);

    TempFile file;
    QString reason;
    if (!file.create(path, &reason)) return fail(reason);
    std::string buffer;
    qint64 total = 0;
    qint64 synced = 0;
    for (Produced step = Produced::More; step != Produced::Done;) {
        buffer.clear();
        step = produce(buffer);
        if (step == Produced::Stop) {
            result.stopped = true;
            return result; // the temporary file goes with file
        }
        if (!file.write(buffer, &reason)) return fail(reason);
        total += qint64(buffer.size());
        SyncAlong(file.handle(), total, &synced);
    }
    if (const qint64 size = file.size(); size != total)
        return fail(QStringLiteral("only %1 of %2 bytes could be written").arg(size).arg(total));
    if (!(whileCommitting ? CommitWhile(file, path, &reason, whileCommitting) : file.commit(path, &reason)))
        return fail(reason);
    result.ok = true;
    return result;
}

WriteResult WriteFileSafely(const QString& path, const QString& logPath,
                            const std::function<Produced(std::string&)>& produce,
                            const std::function<bool()>& whileCommitting) {
    return WriteFileSafely(path, {LogBeingRead(logPath)}, produce, whileCommitting);
}

} // namespace corvane
