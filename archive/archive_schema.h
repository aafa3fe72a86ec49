#pragma once

#include <QSqlDatabase>
#include <QSqlError>

#include <cstdint>
#include <optional>

namespace corvane {

// The version of the archive's tables this program writes, kept in PRAGMA user_version. An
// archive of a newer version is refused, never altered; one of an older version is brought up
// to date, a version a step.
constexpr int ArchiveVersion = 2;

// PRAGMA application_id of every archive ("CRVA"): tells an archive from another program's
// SQLite database.
constexpr std::int32_t ArchiveApplicationId = 0x43525641;

// Brings the database from fromVersion (0: a new, empty database) to ArchiveVersion in one
// transaction: either every step is made and the version set, or nothing changes.
std::optional<QSqlError> UpgradeArchive(QSqlDatabase& db, int fromVersion);

} // namespace corvane
