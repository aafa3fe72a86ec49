#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace corvane {

// The path of a report beside the log: the log's extension (from the last "." of its file
// name on) replaced by extension, or extension appended when the file name has no ".".
QString ReportPathFor(const QString& logPath, const QString& extension);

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

struct WriteResult {
    bool ok = false;
    bool stopped = false; // the program is ending: nothing was written
    QString path;
    QString error; // names the file and the reason
};

// What a producer says after filling its buffer.
enum class Produced { More, Done, Stop };

// Writes a whole file through a temporary file beside it that is renamed over the target
// only when everything was written: a failure never leaves a half-written or emptied file.
// produce is called until it returns Done (commit) or Stop (discard); each call puts the
// next part into its buffer. While the finished file is flushed to the disk and renamed,
// whileCommitting (if given) is called about every 20 ms.
// Refused before anything is written, each with a message that names the target:
// - a target that is one of the protected files (also through links or another spelling);
// - a symbolic link at the target path, dangling or not: in a shared folder another user may
//   have planted it to have the run overwrite a file of the runner's; neither the link nor
//   the file it points to is touched, and a link that appears later is replaced, not followed;
// - a folder, a device or a pipe at the target path.
WriteResult WriteFileSafely(const QString& path, const std::vector<ProtectedFile>& protectedFiles,
                            const std::function<Produced(std::string&)>& produce,
                            const std::function<bool()>& whileCommitting = {});

// The same with the log being read as the one protected file.
WriteResult WriteFileSafely(const QString& path, const QString& logPath,
                            const std::function<Produced(std::string&)>& produce,
                            const std::function<bool()>& whileCommitting = {});

} // namespace corvane
