#include "output_file.h"

#include "append_file.h"
#include "file_names.h"
#include "input_file.h"
#include "temp_file.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

FileKind KindOfMode(unsigned mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Folder;
    if (S_ISLNK(mode)) return FileKind::Link;
    return FileKind::Other;
}

FileKind KindAt(const QString& path, Links links) {
    const QByteArray native = NativePath(path);
    struct stat st {};
    const int found =
        links == Links::Follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st);
    return found == 0 ? KindOfMode(st.st_mode) : FileKind::Missing;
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

QString LinkRefusal(const QString& path) {
    const auto target = LinkTarget(path);
    return QStringLiteral("it is a symbolic link (to %1); an output is never written through a link")
        .arg(target ? ShownPath(*target) : QStringLiteral("nothing"));
}

std::optional<QString> TargetRefusal(const QString& path, const std::vector<ProtectedFile>& protectedFiles) {
    for (const ProtectedFile& p : protectedFiles)
        if (!p.path.isEmpty() && SameFile(path, p.path)) return p.reason;
    switch (KindAt(path, Links::Keep)) {
    case FileKind::Missing:
        return std::nullopt; // a new file
    case FileKind::Link:
        return LinkRefusal(path);
    case FileKind::Folder:
        return QStringLiteral("a folder of that name is in the way");
    case FileKind::Other: // renaming over a device or a pipe would replace it
        return QStringLiteral("it is not a regular file");
    case FileKind::Regular:
        break;
    }
    if (::access(NativePath(path).constData(), W_OK) != 0)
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

WriteResult WriteBytesSafely(const QString& path, const std::vector<ProtectedFile>& protectedFiles,
                             const std::string& bytes) {
    return WriteFileSafely(path, protectedFiles, [&](std::string& out) {
        out = bytes;
        return Produced::Done;
    });
}

namespace {

// Moves from to to unless a file is there already (then false with EEXIST, and from stays).
bool MoveIntoPlace(const QByteArray& from, const QByteArray& to, int* error) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) {
        *error = errno;
        return false;
    }
#endif
    // A file system without renameat2's choice: a hard link fails as well where a file is.
    if (::link(from.constData(), to.constData()) != 0) {
        *error = errno;
        return false;
    }
    ::unlink(from.constData());
    return true;
}

} // namespace

CreateResult CreateWhole(const QString& path, const std::vector<ProtectedFile>& protectedFiles,
                         const std::function<std::optional<QString>(const QString& building)>& fill,
                         const std::vector<QString>& companionSuffixes) {
    CreateResult result;
    const auto fail = [&](const QString& reason) {
        result.reason = reason;
        result.error = QStringLiteral("Cannot write %1: %2").arg(ShownPath(path), reason);
        return result;
    };
    if (const auto refusal = TargetRefusal(path, protectedFiles)) return fail(*refusal);
    TempFile file;
    QString reason;
    qsizetype room = 0;
    for (const QString& suffix : companionSuffixes)
        room = std::max(room, NativePath(suffix).size());
    if (!file.create(path, &reason, int(room))) return fail(reason);
    const QString building = file.path();
    const auto removeCompanions = [&] {
        for (const QString& suffix : companionSuffixes)
            ::unlink(NativePath(building + suffix).constData());
    };
    file.close();
    if (auto failed = fill(building)) {
        removeCompanions();
        return fail(*failed);
    }
    int error = 0;
    if (!MoveIntoPlace(NativePath(building), NativePath(path), &error)) {
        removeCompanions();
        if (error != EEXIST) return fail(qt_error_string(error)); // the temporary file goes with file
        result.existed = true;
    } else {
        file.release(); // it is the new file now
    }
    result.ok = true;
    return result;
}

std::optional<QString> AppendToFile(const QString& path, const std::vector<ProtectedFile>& protectedFiles,
                                    const std::string& bytes) {
    AppendFile file;
    std::optional<QString> reason = file.open(path, AppendFile::AppendOrCreate, protectedFiles);
    if (!reason && !file.append(bytes)) {
        reason = file.errorString();
        file.abandon(); // a file made for these bytes goes again
    }
    if (!reason) return std::nullopt;
    return QStringLiteral("Cannot write %1: %2").arg(ShownPath(path), *reason);
}

} // namespace corvane
