#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The path of a report beside the log: the log's extension (from the last "." of its file
// name on) replaced by extension, or extension appended when the file name has no ".".
QString ReportPathFor(const QString& logPath, const QString& extension);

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

// The files a run reads or has written, each with its own message.
ProtectedFile LogBeingRead(const QString& logPath);
ProtectedFile CalibrationInUse(const QString& calibrationPath);
// An output that an earlier log of the same run wrote; log maps to the same output.
ProtectedFile WrittenEarlierInThisRun(const QString& outputPath, const QString& earlierLog,
                                      const QString& log);

// The one check of an output's target, made by every writer (the CSV and the report written
// whole, the log and the CSV a recording appends to): why path must not be written, or nothing.
// Refused, each with a message that names the target (see WriteFileSafely):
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
    QString error; // names the file and the reason
};

// What a producer says after filling its buffer.
enum class Produced { More, Done, Stop };

// The one way a whole file is written (the CSV, the report): through a temporary file beside it
// (TempFile) that is renamed over the target only when everything was written, so a failure
// never leaves a half-written or emptied file, and a program ended by SIGINT or SIGTERM leaves
// no temporary file when it removes the listed files (RemoveListedFilesNow). produce is called
// until it returns Done (commit) or Stop (discard); each call puts the next part into its buffer.
// While the finished file is flushed to the disk and renamed, whileCommitting (if given) is
// called about every 20 ms. A target that TargetRefusal refuses is not written: neither a link
// nor the file it points to is touched, and a link that appears later is replaced, not followed.
WriteResult WriteFileSafely(const QString& path, const std::vector<ProtectedFile>& protectedFiles,
                            const std::function<Produced(std::string&)>& produce,
                            const std::function<bool()>& whileCommitting = {});

// The same with the log being read as the one protected file.
WriteResult WriteFileSafely(const QString& path, const QString& logPath,
                            const std::function<Produced(std::string&)>& produce,
                            const std::function<bool()>& whileCommitting = {});

} // namespace corvane
