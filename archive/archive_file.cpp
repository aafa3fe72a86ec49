#include "archive_file.h"

#include "archive_schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

constexpr int HeaderBytes = 100;
constexpr char Magic[] = "SQLite format 3"; // and a NUL: 16 bytes

std::uint32_t BigEndian(const QByteArray& bytes, int at, int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | std::uint8_t(bytes[at + i]);
    return value;
}

// Why the first bytes of a file of size bytes are no whole SQLite database.
std::optional<QString> HeaderRefusal(const QByteArray& header, qint64 size, bool walBeside) {
    const QByteArray magic(Magic, sizeof Magic);
    if (size == 0)
        return QStringLiteral("it is empty, not an archive (a new archive is only made where no file is)");
    if (!header.startsWith(magic.left(header.size())) || header.size() < magic.size())
        return QStringLiteral("it is not an SQLite database");
    if (size < HeaderBytes)
        return QStringLiteral("it is cut short: %1 bytes, less than its header").arg(size);
    const std::uint32_t field = BigEndian(header, 16, 2);
    const qint64 pageSize = field == 1 ? 65536 : field;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return QStringLiteral("its header is damaged (page size %1)").arg(field);
    // A write-ahead log with frames in it may hold pages the file does not have yet: SQLite
    // completes the file from it.
    if (walBeside) return std::nullopt;
    // The page count is only kept up to date when these two counters agree.
    const bool countValid = BigEndian(header, 24, 4) == BigEndian(header, 92, 4);
    const qint64 pages = BigEndian(header, 28, 4);
    if (size % pageSize != 0 || (countValid && pages > 0 && size < pages * pageSize))
        return QStringLiteral("it is cut short: %1 bytes, where its header counts %2 pages of %3 bytes")
            .arg(size)
            .arg(pages)
            .arg(pageSize);
    return std::nullopt;
}

// What stat says against an archive path; nothing for a regular file.
std::optional<QString> Unfit(const QFileInfo& info) {
    if (info.isSymLink() && !info.exists())
        return QStringLiteral("it is a symbolic link to %1, which does not exist").arg(info.symLinkTarget());
    if (info.isDir()) return QStringLiteral("a folder of that name is in the way");
    if (!info.isFile()) return QStringLiteral("it is not a regular file");
    return std::nullopt;
}

// A name beside path that no other file has: created here, empty.
std::optional<QString> ReserveBeside(const QString& path, QString* reserved) {
    static constexpr char Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = path + QStringLiteral(".new-");
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(Chars[QRandomGenerator::global()->bounded(int(sizeof Chars - 1))]);
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            *reserved = name;
            return std::nullopt;
        }
        if (errno != EEXIST) return qt_error_string(errno);
    }
    return QStringLiteral("no free name for a new file beside it");
}

void RemoveWithCompanions(const QString& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// The tables of a new archive, in write-ahead-log mode, written into the empty file at path.
std::optional<QString> Initialise(const QString& path) {
    static std::atomic<int> counter{0};
    const QString connection = QStringLiteral("corvane-archive-new-%1").arg(counter++);
    std::optional<QString> failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        QSqlQuery query(db);
        if (!db.open())
            failure = ArchiveErrorReason(db.lastError(), path);
        else if (!query.exec(QStringLiteral("PRAGMA page_size = 4096")) ||
                 !query.exec(QStringLiteral("PRAGMA journal_mode = WAL")))
            failure = ArchiveErrorReason(query.lastError(), path);
        else if (query.finish(); auto error = UpgradeArchive(db, 0))
            failure = ArchiveErrorReason(*error, path);
        query = QSqlQuery();
        db.close(); // the last connection: the log is folded into the file and removed
    }
    QSqlDatabase::removeDatabase(connection);
    return failure;
}

// Moves from into place at to unless a file is there already (then false, and from stays).
bool MoveIntoPlace(const QString& from, const QString& to, int* error) {
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) {
        *error = errno;
        return false;
    }
#endif
    // A file system without renameat2's choice: a hard link fails as well where a file is.
    if (::link(f.constData(), t.constData()) != 0) {
        *error = errno;
        return false;
    }
    ::unlink(f.constData());
    return true;
}

} // namespace

QString ArchiveErrorReason(const QSqlError& error, const QString& path) {
    // SQLite's extended result codes, as the driver hands them over.
    enum : int {
        Busy = 5,
        Locked = 6,
        ReadOnly = 8,
        IoError = 10,
        Corrupt = 11,
        Full = 13,
        CantOpen = 14,
        NotADatabase = 26,
        ReadOnlyDirectory = 8 | 6 << 8,
        IoErrorWrite = 10 | 3 << 8
    };
    const int code = error.nativeErrorCode().toInt();
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const QString folder = QFileInfo(path).absolutePath();
    switch (code) {
    case ReadOnlyDirectory:
        return QStringLiteral("the folder %1 is not writable (%2)").arg(folder, text);
    case IoErrorWrite:
        return QStringLiteral("a write to the disk failed; the disk may be full (%1)").arg(text);
    default:
        break;
    }
    switch (code & 0xFF) {
    case Busy:
    case Locked:
        return QStringLiteral("it is locked by another program (%1)").arg(text);
    case ReadOnly:
        return QStringLiteral("it cannot be written (%1)").arg(text);
    case IoError:
        return QStringLiteral("the disk could not be read or written (%1)").arg(text);
    case Corrupt:
        return QStringLiteral("it is damaged (%1)").arg(text);
    case Full:
        return QStringLiteral("the disk is full (%1)").arg(text);
    case CantOpen:
        return QStringLiteral("it cannot be opened (%1)").arg(text);
    case NotADatabase:
        return QStringLiteral("it is not an SQLite database (%1)").arg(text);
    default:
        return text;
    }
}

ArchiveFileState InspectArchiveFile(const QString& path) {
    const QFileInfo info(path);
    ArchiveFileState state;
    state.exists = info.exists() || info.isSymLink();
    if (!state.exists) return state;
    if ((state.refusal = Unfit(info))) return state;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        state.refusal = file.errorString();
        return state;
    }
    const QByteArray header = file.read(HeaderBytes);
    state.refusal = HeaderRefusal(header, file.size(), HasWriteAheadLog(path));
    return state;
}

bool FolderTakesFiles(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

bool HasWriteAheadLog(const QString& path) {
    return QFileInfo(path + QStringLiteral("-wal")).size() > 0;
}

std::optional<QString> CreateArchiveFile(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return QStringLiteral("the folder %1 cannot be made").arg(folder);
    if (!FolderTakesFiles(path))
        return QStringLiteral("the folder %1 is not writable (%2)").arg(folder, qt_error_string(errno));
    QString building;
    if (auto reason = ReserveBeside(path, &building)) return reason;
    if (auto reason = Initialise(building)) {
        RemoveWithCompanions(building);
        return reason;
    }
    int error = 0;
    if (!MoveIntoPlace(building, path, &error)) {
        RemoveWithCompanions(building);
        if (error != EEXIST) return qt_error_string(error);
    }
    return std::nullopt;
}

} // namespace corvane
