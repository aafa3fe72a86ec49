#pragma once

#include <QSqlError>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// The archive's file and the files SQLite keeps beside it (its rollback journal, write-ahead log
// and shared memory): none of them may ever be an output, nor a log recorded into.
QStringList ArchiveAndSideFiles(const QString& path);

// What the file at an archive's path is, looked at before SQLite opens it: SQLite would take an
// empty file for an empty database and write into it, and reads a cut-short file without
// complaint until it reaches a missing page.
struct ArchiveFileState {
    bool exists = false;
    std::optional<QString> refusal; // why it is no archive to open; nothing when it may be
};
// Its first bytes are read only with readHeader: never while this process has a connection to the
// file (see Archive::lookAt).
ArchiveFileState InspectArchiveFile(const QString& path, bool readHeader = true);

// What failed, in words, from an error SQLite gave on the archive at path: "it is locked by
// another program (database is locked)".
QString ArchiveErrorReason(const QSqlError& error, const QString& path);

// True when new files can be made in the folder that holds path (the archive's write-ahead log
// and shared-memory files go there).
bool FolderTakesFiles(const QString& path);

// True when this program may write the file at path (errno says why not).
bool FileTakesWrites(const QString& path);

// A write-ahead log with frames in it is beside the archive.
bool HasWriteAheadLog(const QString& path);

// The URI SQLite opens the file at path by (QSQLITE_OPEN_URI), with its parameters
// ("immutable=1") if any: the name goes as the bytes it is, also where it is not UTF-8.
QString SqliteUri(const QString& path, const QString& parameters = {});

// The bytes the longest name of a file SQLite keeps beside the archive adds to its name
// ("-journal").
constexpr int SideFileSuffixBytes = 8;
// Why the archive's name leaves no room for those files in its folder; nothing when it does.
std::optional<QString> NameTooLong(const QString& path);

// Makes a new empty archive at path (and its folder where missing): built under a temporary name
// beside it and moved into place only when complete (CreateWhole, with the output's checks), so
// path holds a whole archive or nothing. A file that appeared at path meanwhile is kept: two programs that
// make the same archive at once both end up with the one that was first. The reason when it fails; a name too
// long for the files beside it is refused before anything is made.
std::optional<QString> CreateArchiveFile(const QString& path);

} // namespace corvane
