/*
 * Derives where a report goes beside its log and builds the ProtectedFile entries, each pairing a
 * path with the message given when a write would replace it; the two-path WriteFileSafely wraps
 * the general one with the log being read as its one protected file.
 */
#include "report_file.h"

#include "file_names.h"

namespace corvane {

QString ReportPathFor(const QString& logPath, const QString& extension) {
    const qsizetype slash = logPath.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = logPath.lastIndexOf(QLatin1Char('.'));
    // Both indexes are -1 when absent, and a dot at or before the last slash lies in a directory
    // name, so "a.b/pass" (dot 1, slash 3) gives "a.b/pass.tlm" while "logs/pass.kss" gives
    // "logs/pass.tlm".
    if (dot <= slash) return logPath + extension;
    return logPath.left(dot) + extension;
}

ProtectedFile LogBeingRead(const QString& logPath) {
    return {logPath, QStringLiteral("it is the log being read")};
}

ProtectedFile CalibrationInUse(const QString& calibrationPath) {
    return {calibrationPath,
            QStringLiteral("it is the calibration file in use (%1)").arg(ShownPath(calibrationPath))};
}

ProtectedFile WrittenEarlierInThisRun(const QString& outputPath, const QString& earlierLog,
                                      const QString& log) {
    return {outputPath, QStringLiteral("%1 wrote it earlier in this run, and %2 maps to the same file")
                            .arg(ShownPath(earlierLog), ShownPath(log))};
}

WriteResult WriteFileSafely(const QString& path, const QString& logPath,
                            const std::function<Produced(std::string&)>& produce,
                            const std::function<bool()>& whileCommitting) {
    return WriteFileSafely(path, {LogBeingRead(logPath)}, produce, whileCommitting);
}

} // namespace corvane
