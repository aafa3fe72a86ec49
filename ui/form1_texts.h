#pragma once

#include "load_log.h"

#include <QFileInfo>
#include <QString>

// The titles and texts the main window's messages share.
namespace corvane::texts {

inline constexpr char LogFilters[] = "Log Files (*.kss);;Text Files (*.txt);;All Files (*.*)";
inline constexpr char ReadErrorTitle[] = "Open Error";
inline constexpr char WriteErrorTitle[] = "Write Error";
inline constexpr char NoTelemetryTitle[] = "No Telemetry";
inline constexpr char ArchiveTitle[] = "Archive";

// The status line's tooltip after a load: the log first, then what it held.
inline QString LoadSummary(const QString& path, const LoadResult& result) {
    const qint64 stored = result.stats.stored;
    QString held = stored == 0   ? QStringLiteral("no telemetry frame in this log")
                   : stored == 1 ? QStringLiteral("1 telemetry frame")
                                 : QStringLiteral("%1 telemetry frames").arg(stored);
    if (result.status == LoadResult::CannotWrite) held += QStringLiteral("; the CSV file was not written");
    return QStringLiteral("%1  (%2)").arg(path, held);
}

// The file a user can act on: the target of a link.
inline QString FileToActOn(const QString& path) {
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : path;
}

} // namespace corvane::texts
