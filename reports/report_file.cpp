#include "report_file.h"

#include "file_names.h"
#include "input_file.h"
#include "temp_file.h"

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Why not QSaveFile (Qt 6.4): it resolves a symbolic link at the target when it opens and renames
// its new file over the file the link points to, so a link planted between the checks and the
// open is followed; its temporary name is the whole target name and ".XXXXXX", which no longer
// fits a file name when the target's name has 249 bytes or more (it then cannot replace an
// existing file of that name); and that name is its own, so it cannot be removed when the
// program is ended by a signal. TempFile does each the other way.

namespace corvane {

QString ReportPathFor(const QString& logPath, const QString& extension) {
    const qsizetype slash = logPath.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = logPath.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash) return logPath + extension;
    return logPath.left(dot) + extension;
}

std::optional<FileId> IdOf(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(NativePath(path).constData(), &st) != 0) return std::nullopt;
    return FileId{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

bool SameFile(const QString& a, const QString& b) {
    const auto ia = IdOf(a), ib = IdOf(b);
    if (ia && ib) return *ia == *ib;
    const QDir here = QDir::current();
    return QDir::cleanPath(here.absoluteFilePath(a)) == QDir::cleanPath(here.absoluteFilePath(b));
}

ProtectedFile LogBeingRead(const QString& logPath) {
    return {logPath, QStringLiteral("it is the log being read")};
}

ProtectedFile CalibrationInUse(const QString& calibrationPath) {
    return {calibrationPath,
            QStringLiteral("it is the calibration file in use (%1)").arg(ShownPath(calibrationPath))};
}

ProtectedFile WrittenEarlierInThisRun(const QString& outputPath, const QString& earlierLog,
                                      const QString& log) {
    return {outputPath, QStringLiteral("%1 wrote it earlier in this run, and %2 maps to the same file")
                            .arg(ShownPath(earlierLog), ShownPath(log))};
}

QString LinkRefusal(const QString& path) {
    const auto target = LinkTarget(path);
    return QStringLiteral("it is a symbolic link (to %1); an output is never written through a link")
        .arg(target ? ShownPath(*target) : QStringLiteral("nothing"));
}

std::optional<QString> TargetRefusal(const QString& path, const std::vector<ProtectedFile>& protectedFiles) {
    for (const ProtectedFile& p : protectedFiles)
        if (!p.path.isEmpty() && SameFile(path, p.path)) return p.reason;
    const QByteArray native = NativePath(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) return std::nullopt; // a new file
    if (S_ISLNK(st.st_mode)) return LinkRefusal(path);
    if (S_ISDIR(st.st_mode)) return QStringLiteral("a folder of that name is in the way");
    // Renaming over a device or a pipe would replace it.
    if (!S_ISREG(st.st_mode)) return QStringLiteral("it is not a regular file");
    if (::access(native.constData(), W_OK) != 0)
        return QStringLiteral("Existing file %1 is not writable").arg(ShownPath(path));
    return std::nullopt;
}

WriteResult WriteFileSafely(const QString& path, const std::vector<ProtectedFile>& protectedFiles,
                            const std::function<Produced(std::string&)>& produce,
                            const std::function<bool()>& whileCommitting) {
    WriteResult result;
    result.path = path;
    auto fail = [&](const QString& reason) {
        result.error = QStringLiteral("Cannot write %1: %2").arg(ShownPath(path), reason);
        return result;
    };
    if (const auto refusal = TargetRefusal(path, protectedFiles)) return fail(*refusal);

    TempFile file;
    QString reason;
    if (!file.create(path, &reason)) return fail(reason);
    std::string buffer;
    qint64 total = 0;
    for (Produced step = Produced::More; step != Produced::Done;) {
        buffer.clear();
        step = produce(buffer);
        if (step == Produced::Stop) {
            result.stopped = true;
            return result; // the temporary file goes with file
        }
        if (!file.write(buffer, &reason)) return fail(reason);
        total += qint64(buffer.size());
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
