#include "report_file.h"

#include <QFileInfo>
#include <QSaveFile>

#include <chrono>
#include <future>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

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

namespace {

// Writes all of data; a short write is retried, so a full disk ends in an error with its reason.
bool WriteAll(QSaveFile& file, const std::string& data) {
    const char* p = data.data();
    qint64 left = qint64(data.size());
    while (left > 0) {
        const qint64 n = file.write(p, left);
        if (n <= 0) return false;
        p += n;
        left -= n;
    }
    return true;
}

// The rename at the end first flushes the whole file to the disk. Starting the write-out as
// the file grows (without waiting for it) leaves little for that flush, so no single step keeps
// the window from painting for long.
void SyncAlong(QSaveFile& file, qint64 written, qint64* synced) {
#ifdef Q_OS_LINUX
    constexpr qint64 SyncEvery = qint64(4) << 20;
    if (written - *synced < SyncEvery) return;
    ::sync_file_range(file.handle(), *synced, written - *synced, SYNC_FILE_RANGE_WRITE);
    *synced = written;
#else
    Q_UNUSED(file);
    Q_UNUSED(written);
    Q_UNUSED(synced);
#endif
}

// Commits the file on another thread and calls wait about every 20 ms meanwhile: flushing a
// large file to the disk and renaming it over a large old one can take a while. Once begun,
// the commit runs to its end, so the target is always the old file or the complete new one.
bool CommitWhile(QSaveFile& file, const std::function<bool()>& wait) {
    auto committed = std::async(std::launch::async, [&file] { return file.commit(); });
    while (committed.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        wait();
    return committed.get();
}

} // namespace

WriteResult WriteFileSafely(const QString& path, const QString& logPath,
                            const std::function<Produced(std::string&)>& produce,
                            const std::function<bool()>& whileCommitting) {
    WriteResult result;
    result.path = path;
    auto fail = [&](const QString& reason) {
        result.error = QStringLiteral("Cannot write %1: %2").arg(path, reason);
        return result;
    };
    if (SameFile(path, logPath)) return fail(QStringLiteral("it is the log being read"));
    const QFileInfo target(path);
    if (target.isDir()) return fail(QStringLiteral("a folder of that name is in the way"));
    // Renaming over a device or a pipe (a link to /dev/null, say) would replace it.
    if (target.exists() && !target.isFile()) return fail(QStringLiteral("it is not a regular file"));

    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    // Unbuffered: a write that the disk cannot take fails here, where it is seen. Through
    // the buffer, the last part could be lost at commit() while commit() still succeeds.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(file.errorString());
    std::string buffer;
    qint64 total = 0;
    qint64 synced = 0;
    for (Produced step = Produced::More; step != Produced::Done;) {
        buffer.clear();
        step = produce(buffer);
        if (step == Produced::Stop) {
            file.cancelWriting();
            result.stopped = true;
            return result;
        }
        if (!WriteAll(file, buffer)) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return fail(reason);
        }
        total += qint64(buffer.size());
        SyncAlong(file, total, &synced);
    }
    if (file.size() != total) {
        file.cancelWriting();
        return fail(QStringLiteral("only %1 of %2 bytes could be written").arg(file.size()).arg(total));
    }
    if (!(whileCommitting ? CommitWhile(file, whileCommitting) : file.commit()))
        return fail(file.errorString());
    result.ok = true;
    return result;
}

} // namespace corvane
