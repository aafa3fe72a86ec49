#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The one place that decides what a program may write to: every file the programs write (the
// CSV, the TLM report, chart images, the sharing dry run, a new archive, a recording's log and
// CSV) is checked here and written through TempFile (whole files) or AppendFile (files that
// grow), and every reader asks the same kind check (InputFile).

// What a path names, as the file system says it.
enum class FileKind { Missing, Regular, Folder, Link, Other };
// The kind of a mode from stat(); only a regular file is ever read or written.
FileKind KindOfMode(unsigned mode);
// Links::Follow: what the path leads to (a dangling link is Missing); Links::Keep: the path
// itself, so a symbolic link is Link.
enum class Links { Follow, Keep };
FileKind KindAt(const QString& path, Links links);

// A file as the file system knows it, whatever path names it.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};
// The file path names (through links); nothing when there is none.
std::optional<FileId> IdOf(const QString& path);

// True when both paths name the same file (also through links or different spellings).
bool SameFile(const QString& a, const QString& b);

// A file that an output must never replace, and why, as the message says it.
struct ProtectedFile {
    QString path;
    QString reason; // follows "Cannot write PATH: ", e.g. "it is the log being read"
};

// The one check of an output's target, made by every writer: why path must not be written, or
// nothing. Refused, each with a message that names the target:
// - one of the protected files (also through links or another spelling);
// - a symbolic link at the path, dangling or not: in a shared folder another user may have
//   planted it to have the run overwrite a file of the runner's;
// - a folder, a device or a pipe at the path, or an existing file that may not be written.
std::optional<QString> TargetRefusal(const QString& path, const std::vector<ProtectedFile>& protectedFiles);
// The refusal of a symbolic link at path, naming where it leads.
QString LinkRefusal(const QString& path);

struct WriteResult {
    bool ok = false;
    bool stopped = false; // the program is ending: nothing was written
    QString path;
    QString error; // "Cannot write PATH: REASON"
};

// What a producer says after filling its buffer.
enum class Produced { More, Done, Stop };

// The one way a whole file is written: through a temporary file beside it (TempFile) that is
// renamed over the target only when everything was written, so a failure never leaves a
// half-written or emptied file, and a program ended by SIGINT or SIGTERM leaves no temporary file
// when it removes the listed files (RemoveListedFilesNow). produce is called until it returns
// Done (commit) or Stop (discard); each call puts the next part into its buffer. While the
// finished file is flushed to the disk and renamed, whileCommitting (if given) is called about
// every 20 ms. A target that TargetRefusal refuses is not written: neither a link nor the file it
// points to is touched, and a link that appears later is replaced, not followed.
WriteResult WriteFileSafely(const QString& path, const std::vector<ProtectedFile>& protectedFiles,
                            const std::function<Produced(std::string&)>& produce,
                            const std::function<bool()>& whileCommitting = {});
// The same for bytes at hand.
WriteResult WriteBytesSafely(const QString& path, const std::vector<ProtectedFile>& protectedFiles,
                             const std::string& bytes);

// A new file that another library makes whole by its name (SQLite, a new archive): fill makes it
// at the temporary name it is given, beside path, created empty with no link standing in for it;
// it is then moved to path unless a file appeared there meanwhile (another program made it: that
// one is kept, existed is set). Anything that fails removes the temporary file and the companions
// fill may have left beside it (name + each suffix, "-wal" say); the temporary name leaves room
// for the longest suffix. After the same checks as every output; error is "Cannot write PATH:
// REASON".
struct CreateResult {
    bool ok = false;
    bool existed = false;
    QString error;
    QString reason; // the error's REASON alone
};
CreateResult CreateWhole(const QString& path, const std::vector<ProtectedFile>& protectedFiles,
                         const std::function<std::optional<QString>(const QString& building)>& fill,
                         const std::vector<QString>& companionSuffixes = {});

// Appends bytes to path, created when missing, after the same checks (a regular file or none,
// no link, no protected file); the file never ends in part of them. Nothing, or
// "Cannot write PATH: REASON".
std::optional<QString> AppendToFile(const QString& path, const std::vector<ProtectedFile>& protectedFiles,
                                    const std::string& bytes);

} // namespace corvane
