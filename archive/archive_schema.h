#pragma once

#include <QSqlDatabase>
#include <QSqlError>

#include <cstdint>
#include <optional>

namespace corvane {

// The version of the archive's tables this program writes, kept in PRAGMA user_version. An
// archive of a newer version is refused, never altered; one of an older version is brought up
// to date, a version a step.
constexpr int ArchiveVersion = 4;

// PRAGMA application_id of every archive ("CRVA"): tells an archive from another program's
// SQLite database.
constexpr std::int32_t ArchiveApplicationId = 0x43525641;

// Brings the database from the version it holds (0: a new, empty database) to ArchiveVersion in
// one transaction that holds the write lock from the start, the version read inside it: either
// every step is made and the version set, or nothing changes. Two programs that open an old
// archive at the same moment each call it; the second finds nothing left to do. A database of
// this version or a newer one is left as it is.
std::optional<QSqlError> UpgradeArchive(QSqlDatabase& db);

} // namespace corvane
