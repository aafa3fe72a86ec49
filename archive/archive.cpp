#include "archive.h"

#include "archive_file.h"
#include "archive_schema.h"
#include "file_names.h"
#include "report_file.h"
#include "sql_connections.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <atomic>
#include <map>
#include <mutex>

namespace corvane {

namespace {

// A name for each connection, unique in the process: every thread's archive has its own.
QString NewConnectionName() {
    static std::atomic<quint64> counter{0};
    return QStringLiteral("corvane-archive-%1").arg(counter++);
}

// The first column of the one row a statement gives.
std::optional<QVariant> Single(QSqlDatabase& db, const QString& sql, QSqlError* error) {
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next()) {
        *error = query.lastError();
        return std::nullopt;
    }
    return query.value(0);
}

// The archive files this process has connections to, with how many each; for Archive::lookAt.
std::mutex& OpenFilesMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<std::pair<std::uint64_t, std::uint64_t>, int>& OpenFiles() {
    static std::map<std::pair<std::uint64_t, std::uint64_t>, int> files;
    return files;
}

// The file at path as the file system knows it, whatever names it.
std::optional<std::pair<std::uint64_t, std::uint64_t>> FileKey(const QString& path) {
    const auto id = IdOf(path);
    if (!id) return std::nullopt;
    return std::pair{id->device, id->inode};
}

} // namespace

QString DefaultArchivePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/corvane-telemetry/archive.sqlite");
}

Archive::Archive() = default;

Archive::~Archive() {
    close();
}

QString Archive::failure(const char* doing, const QString& reason) const {
    return QStringLiteral("Cannot %1 archive %2: %3").arg(QLatin1String(doing), ShownPath(path_), reason);
}

QString Archive::failure(const char* doing, const QSqlError& error) const {
    return failure(doing, ArchiveErrorReason(error, path_));
}

std::optional<QString> Archive::open(const QString& path, Mode mode, int busyTimeoutMs) {
    close();
    path_ = path;
    if (path.isEmpty()) return failure("open", QStringLiteral("no file given"));
    if (auto message = lookAt(path, mode)) return message;
    if (mode != ReadOnly && !FolderTakesFiles(path))
        return failure("write",
                       QStringLiteral("the folder %1 is not writable (its write-ahead log goes there)")
                           .arg(ShownPath(QFileInfo(path).absolutePath())));
    // SQLite would open it for reading only and fail at the first write.
    if (mode != ReadOnly && !FileTakesWrites(path))
        return failure("write", QStringLiteral("it is read-only (%1)").arg(qt_error_string(errno)));
    if (auto message = connect(path, mode, busyTimeoutMs)) {
        close();
        path_ = path;
        return message;
    }
    return std::nullopt;
}

// Looks at the file (making a new archive there where none is and mode allows) and counts it as
// open in this process. SQLite holds its locks on the file per process, and closing any other
// descriptor of the file in the process drops them all: another program would then take this
// one's connections for gone, and the last of its own to close would fold in and delete the
// write-ahead log these still write to, losing their commits. So the file's first bytes are
// read with a descriptor of their own only while no connection of this process has it open.
std::optional<QString> Archive::lookAt(const QString& path, Mode mode) {
    const std::lock_guard lock(OpenFilesMutex());
    const auto id = FileKey(path);
    const ArchiveFileState state = InspectArchiveFile(path, !id || !OpenFiles().contains(*id));
    if (state.refusal) return failure("open", *state.refusal);
    if (!state.exists) {
        if (mode != CreateOrOpen) return failure("open", QStringLiteral("no such file"));
        if (auto reason = CreateArchiveFile(path)) return failure("create", *reason);
        // Another program may have put a file there meanwhile: it is looked at like any other.
        if (const ArchiveFileState made = InspectArchiveFile(path, true); made.refusal)
            return failure("open", *made.refusal);
    }
    registered_ = FileKey(path);
    if (registered_) ++OpenFiles()[*registered_];
    return std::nullopt;
}

std::optional<QString> Archive::connect(const QString& path, Mode mode, int busyTimeoutMs) {
    connection_ = NewConnectionName();
    db_ = AddSqliteConnection(connection_);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_OPEN_URI").arg(busyTimeoutMs);
    if (mode == ReadOnly) options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    // An archive that nobody here may write to (its folder, or the file itself) is read as it
    // stands: SQLite could not make the shared-memory file a reader needs, or could not remove
    // the files it made beside it, and no writer here can change the archive.
    const bool asItStands =
        mode == ReadOnly && (!FolderTakesFiles(path) || !FileTakesWrites(path)) && !HasWriteAheadLog(path);
    db_.setDatabaseName(SqliteUri(path, asItStands ? QStringLiteral("immutable=1") : QString()));
    db_.setConnectOptions(options);
    if (!db_.open()) return failure("open", db_.lastError());

    const auto version = checkVersion();
    if (!version) return lastFailure_;
    writable_ = mode != ReadOnly;
    return writable_ ? prepareForWriting(*version) : std::nullopt;
}

// The archive's version, once it is known to be an archive this version may open.
std::optional<int> Archive::checkVersion() {
    QSqlError error;
    const auto application = Single(db_, QStringLiteral("PRAGMA application_id"), &error);
    const auto version =
        application ? Single(db_, QStringLiteral("PRAGMA user_version"), &error) : std::nullopt;
    if (!version) {
        lastFailure_ = failure("open", error);
        return std::nullopt;
    }
    if (application->toInt() != ArchiveApplicationId || version->toInt() < 1) {
        lastFailure_ = failure("open", QStringLiteral("it is an SQLite database, but no station archive"));
        return std::nullopt;
    }
    if (version->toInt() > ArchiveVersion) {
        lastFailure_ =
            failure("open", QStringLiteral("it was written by a newer version of the program (archive "
                                           "version %1; this version knows up to %2); it is left as "
                                           "it is")
                                .arg(version->toInt())
                                .arg(ArchiveVersion));
        return std::nullopt;
    }
    return version->toInt();
}

// Write-ahead-log mode, every commit on the disk before it counts as done, and the tables of
// this version.
std::optional<QString> Archive::prepareForWriting(int version) {
    QSqlError error;
    const auto journal = Single(db_, QStringLiteral("PRAGMA journal_mode"), &error);
    if (!journal) return failure("open", error);
    QSqlQuery query(db_);
    if ((journal->toString() != QLatin1String("wal") &&
         !query.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) ||
        !query.exec(QStringLiteral("PRAGMA synchronous = FULL")))
        return failure("write", query.lastError());
    query.finish(); // a statement still under way would keep the upgrade from committing
    if (version < ArchiveVersion)
        if (auto upgrade = UpgradeArchive(db_)) return failure("write", *upgrade);
    return std::nullopt;
}

void Archive::close() {
    if (!connection_.isEmpty()) {
        db_.close();
        db_ = QSqlDatabase();
        RemoveSqlConnection(connection_);
        connection_.clear();
    }
    writable_ = false;
    if (registered_) {
        const std::lock_guard lock(OpenFilesMutex());
        if (--OpenFiles()[*registered_] == 0) OpenFiles().erase(*registered_);
        registered_.reset();
    }
}

std::optional<qint64> Archive::frameCount() {
    QSqlError error;
    const auto count = Single(db_, QStringLiteral("SELECT count(*) FROM frame"), &error);
    if (!count) {
        lastFailure_ = failure("read", error);
        return std::nullopt;
    }
    return count->toLongLong();
}

std::optional<SatelliteTimeRange> Archive::span() {
    lastFailure_.clear();
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("SELECT min(sat_time), max(sat_time) FROM frame")) || !query.next()) {
        lastFailure_ = failure("read", query.lastError());
        return std::nullopt;
    }
    if (query.value(0).isNull()) return std::nullopt;
    return SatelliteTimeRange{std::uint32_t(query.value(0).toLongLong()),
                              std::uint32_t(query.value(1).toLongLong())};
}

} // namespace corvane
