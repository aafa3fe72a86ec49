#include "archive_file.h"

#include "archive_schema.h"
#include "file_names.h"
#include "input_file.h"
#include "output_file.h"
#include "sql_connections.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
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

// What stat says against an archive path (st from lstat); nothing for a regular file, then st is
// the file's, through a link.
std::optional<QString> Unfit(const QString& path, struct stat& st) {
    if (S_ISLNK(st.st_mode) && ::stat(NativePath(path).constData(), &st) != 0) {
        const auto target = LinkTarget(path);
        return QStringLiteral("it is a symbolic link to %1, which does not exist")
            .arg(target ? ShownPath(*target) : QString());
    }
    if (S_ISDIR(st.st_mode)) return QStringLiteral("a folder of that name is in the way");
    // A pipe or a device would block the open or the read, or be changed by them.
    if (!S_ISREG(st.st_mode)) return QStringLiteral("it is not a regular file");
    return std::nullopt;
}

// The first bytes of the regular file at path, read without waiting: a file that only looks
// regular (one of /proc, say) can block a read. The reason when it cannot be read.
std::optional<QString> ReadHeader(const QString& path, QByteArray* header, qint64* size) {
    const int fd = ::open(NativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return qt_error_string(errno);
    struct stat st {};
    std::optional<QString> reason;
    if (::fstat(fd, &st) != 0) {
        reason = qt_error_string(errno);
    } else if (!S_ISREG(st.st_mode)) {
        reason = QStringLiteral("it is not a regular file"); // it was replaced meanwhile
    } else {
        *size = st.st_size;
        header->resize(HeaderBytes);
        const ssize_t n = *size > 0 ? ::read(fd, header->data(), HeaderBytes) : 0;
        if (n < 0) reason = qt_error_string(errno);
        header->resize(std::max<ssize_t>(n, 0));
    }
    ::close(fd);
    return reason;
}

// The folder that holds path, as a path.
QString FolderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

// Makes the folder and those above it that are missing, by the bytes of their names.
bool MakeFolders(const QByteArray& folder) {
    for (qsizetype slash = folder.indexOf('/', 1); slash != -1; slash = folder.indexOf('/', slash + 1))
        ::mkdir(folder.left(slash).constData(), 0777); // one there already fails, as it may
    if (::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST) return false;
    struct stat st {};
    return ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The tables of a new archive, in write-ahead-log mode, written into the empty file at path.
std::optional<QString> Initialise(const QString& path) {
    static std::atomic<int> counter{0};
    const QString connection = QStringLiteral("corvane-archive-new-%1").arg(counter++);
    std::optional<QString> failure;
    {
        QSqlDatabase db = AddSqliteConnection(connection);
        db.setDatabaseName(SqliteUri(path));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        QSqlQuery query(db);
        if (!db.open())
            failure = ArchiveErrorReason(db.lastError(), path);
        else if (!query.exec(QStringLiteral("PRAGMA page_size = 4096")) ||
                 !query.exec(QStringLiteral("PRAGMA journal_mode = WAL")))
            failure = ArchiveErrorReason(query.lastError(), path);
        else if (query.finish(); auto error = UpgradeArchive(db))
            failure = ArchiveErrorReason(*error, path);
        query = QSqlQuery();
        db.close(); // the last connection: the log is folded into the file and removed
    }
    RemoveSqlConnection(connection);
    return failure;
}

} // namespace

QStringList ArchiveAndSideFiles(const QString& path) {
    return {path, path + QStringLiteral("-journal"), path + QStringLiteral("-wal"),
            path + QStringLiteral("-shm")};
}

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
    const QString folder = ShownPath(FolderOf(path));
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

ArchiveFileState InspectArchiveFile(const QString& path, bool readHeader) {
    ArchiveFileState state;
    struct stat st {};
    if (::lstat(NativePath(path).constData(), &st) != 0) {
        if (errno != ENOENT) {
            state.exists = true;
            state.refusal = qt_error_string(errno);
        }
        return state;
    }
    state.exists = true;
    if ((state.refusal = Unfit(path, st)) || !readHeader) return state;
    QByteArray header;
    qint64 size = 0;
    if (st.st_size > 0) state.refusal = ReadHeader(path, &header, &size);
    if (!state.refusal) state.refusal = HeaderRefusal(header, size, HasWriteAheadLog(path));
    return state;
}

bool FolderTakesFiles(const QString& path) {
    return ::access(NativePath(FolderOf(path)).constData(), W_OK | X_OK) == 0;
}

bool FileTakesWrites(const QString& path) {
    return ::access(NativePath(path).constData(), W_OK) == 0;
}

bool HasWriteAheadLog(const QString& path) {
    struct stat st {};
    return ::stat(NativePath(path + QStringLiteral("-wal")).constData(), &st) == 0 && st.st_size > 0;
}

QString SqliteUri(const QString& path, const QString& parameters) {
    QByteArray native = NativePath(path);
    if (!native.startsWith('/')) {
        char here[PATH_MAX];
        if (::getcwd(here, sizeof here)) native = QByteArray(here) + '/' + native;
    }
    // Every byte but the unreserved ones and the slashes as %XX: SQLite turns them back into the
    // bytes of the name, whatever they are.
    QString uri = QStringLiteral("file:") + QString::fromLatin1(native.toPercentEncoding("/"));
    if (!parameters.isEmpty()) uri += QLatin1Char('?') + parameters;
    return uri;
}

std::optional<QString> NameTooLong(const QString& path) {
    const QByteArray native = NativePath(path);
    const qsizetype name = native.size() - native.lastIndexOf('/') - 1;
    long most = ::pathconf(NativePath(FolderOf(path)).constData(), _PC_NAME_MAX);
    if (most <= 0) most = NAME_MAX;
    if (name + SideFileSuffixBytes <= most) return std::nullopt;
    return QStringLiteral("its name is too long (%1 bytes): SQLite keeps files beside it whose names add up "
                          "to %2 bytes to it, and a file name here takes at most %3")
        .arg(name)
        .arg(SideFileSuffixBytes)
        .arg(most);
}

std::optional<QString> CreateArchiveFile(const QString& path) {
    if (auto reason = NameTooLong(path)) return reason;
    const QString folder = FolderOf(path);
    if (!MakeFolders(NativePath(folder)))
        return QStringLiteral("the folder %1 cannot be made (%2)")
            .arg(ShownPath(folder), qt_error_string(errno));
    if (!FolderTakesFiles(path))
        return QStringLiteral("the folder %1 is not writable (%2)")
            .arg(ShownPath(folder), qt_error_string(errno));
    // Built under a temporary name beside it; the files SQLite keeps beside that name go with it.
    const CreateResult made = CreateWhole(
        path, {}, Initialise, {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")});
    if (!made.ok) return made.reason;
    return std::nullopt;
}

} // namespace corvane
