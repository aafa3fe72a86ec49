#include "archive.h"

#include "archive_file.h"
#include "archive_schema.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <QVariant>

#include <atomic>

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
    return QStringLiteral("Cannot %1 archive %2: %3").arg(QLatin1String(doing), path_, reason);
}

QString Archive::failure(const char* doing, const QSqlError& error) const {
    return failure(doing, ArchiveErrorReason(error, path_));
}

std::optional<QString> Archive::open(const QString& path, Mode mode, int busyTimeoutMs) {
    close();
    path_ = path;
    if (path.isEmpty()) return failure("open", QStringLiteral("no file given"));
    const ArchiveFileState state = InspectArchiveFile(path);
    if (state.refusal) return failure("open", *state.refusal);
    if (!state.exists) {
        if (mode != CreateOrOpen) return failure("open", QStringLiteral("no such file"));
        if (auto reason = CreateArchiveFile(path)) return failure("create", *reason);
        // Another program may have put a file there meanwhile: it is looked at like any other.
        if (const ArchiveFileState made = InspectArchiveFile(path); made.refusal)
            return failure("open", *made.refusal);
    }
    if (mode != ReadOnly && !FolderTakesFiles(path))
        return failure("write",
                       QStringLiteral("the folder %1 is not writable (its write-ahead log goes there)")
                           .arg(QFileInfo(path).absolutePath()));
    if (auto message = connect(path, mode, busyTimeoutMs)) {
        close();
        path_ = path;
        return message;
    }
    return std::nullopt;
}

std::optional<QString> Archive::connect(const QString& path, Mode mode, int busyTimeoutMs) {
    connection_ = NewConnectionName();
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
    if (mode == ReadOnly) options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    // An archive in a folder nobody here may write to is read as it stands: SQLite could not
    // make the shared-memory file a reader needs, and no writer can change the archive there.
    if (mode == ReadOnly && !FolderTakesFiles(path) && !HasWriteAheadLog(path)) {
        options += QStringLiteral(";QSQLITE_OPEN_URI");
        db_.setDatabaseName(
            QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
            QStringLiteral("?immutable=1"));
    } else {
        db_.setDatabaseName(path);
    }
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
        if (auto upgrade = UpgradeArchive(db_, version)) return failure("write", *upgrade);
    return std::nullopt;
}

void Archive::close() {
    if (!connection_.isEmpty()) {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
        connection_.clear();
    }
    writable_ = false;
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
