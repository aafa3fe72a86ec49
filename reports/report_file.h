#pragma once

#include <QString>

#include <functional>
#include <string>

namespace corvane {

// The path of a report beside the log: the log's extension (from the last "." of its file
// name on) replaced by extension, or extension appended when the file name has no ".".
QString ReportPathFor(const QString& logPath, const QString& extension);

// True when both paths name the same file (also through links or different spellings).
bool SameFile(const QString& a, const QString& b);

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
// next part into its buffer. The target is never the log itself. While the finished file is
// flushed to the disk and renamed, whileCommitting (if given) is called about every 20 ms.
WriteResult WriteFileSafely(const QString& path, const QString& logPath,
                            const std::function<Produced(std::string&)>& produce,
                            const std::function<bool()>& whileCommitting = {});

} // namespace corvane
