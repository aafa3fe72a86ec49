#pragma once

#include <QSqlError>
#include <QString>

#include <optional>

namespace corvane {

// What the file at an archive's path is, looked at before SQLite opens it: SQLite would take an
// empty file for an empty database and write into it, and reads a cut-short file without
// complaint until it reaches a missing page.
struct ArchiveFileState {
    bool exists = false;
    std::optional<QString> refusal; // why it is no archive to open; nothing when it may be
};
ArchiveFileState InspectArchiveFile(const QString& path);

// What failed, in words, from an error SQLite gave on the archive at path: "it is locked by
// another program (database is locked)".
QString ArchiveErrorReason(const QSqlError& error, const QString& path);

// True when new files can be made in the folder that holds path (the archive's write-ahead log
// and shared-memory files go there).
bool FolderTakesFiles(const QString& path);

// A write-ahead log with frames in it is beside the archive.
bool HasWriteAheadLog(const QString& path);

// Makes a new empty archive at path: built under a name of its own beside it and moved into
// place only when complete, so path holds a whole archive or nothing. A file that appeared at
// path meanwhile is kept. The reason when it fails.
std::optional<QString> CreateArchiveFile(const QString& path);

} // namespace corvane
