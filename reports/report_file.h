#pragma once

#include "output_file.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The reports' part of the output module (output_file.h): where a report goes and the files a
// run must never replace.

// The path of a report beside the log: the log's extension (from the last "." of its file
// name on) replaced by extension, or extension appended when the file name has no ".".
QString ReportPathFor(const QString& logPath, const QString& extension);

// The files a run reads or has written, each with its own message.
ProtectedFile LogBeingRead(const QString& logPath);
ProtectedFile CalibrationInUse(const QString& calibrationPath);
// An output that an earlier log of the same run wrote; log maps to the same output.
ProtectedFile WrittenEarlierInThisRun(const QString& outputPath, const QString& earlierLog,
                                      const QString& log);

// The same with the log being read as the one protected file.
WriteResult WriteFileSafely(const QString& path, const QString& logPath,
                            const std::function<Produced(std::string&)>& produce,
                            const std::function<bool()>& whileCommitting = {});

} // namespace corvane
