/*
 * Formats the per-log line corvane-decode prints, showing both paths through ShownPath with the
 * stored, ignored and dropped counts between them.
 */
#include "summary_line.h"

#include "file_names.h"

namespace corvane {

QString SummaryLine(const QString& log, const LogStats& stats, const QString& csvPath) {
    return QStringLiteral(
               "%1: %2 telemetry frames stored, %3 other frames ignored, %4 dropped as malformed; CSV %5")
        .arg(ShownPath(log))
        .arg(stats.stored)
        .arg(stats.ignored)
        .arg(stats.dropped)
        .arg(ShownPath(csvPath));
}

} // namespace corvane
