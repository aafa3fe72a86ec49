#pragma once

#include "load_log.h"

#include <QFileInfo>
#include <QString>

// The titles and texts the main window's messages share.
namespace corvane::texts {

// "All Files (*)": a log without an extension shows too, which "*.*" would hide.
inline constexpr char LogFilters[] = "Log Files (*.kss);;All Files (*)";
inline constexpr char ReadErrorTitle[] = "Open Error";
inline constexpr char WriteErrorTitle[] = "Write Error";
inline constexpr char NoTelemetryTitle[] = "No Telemetry";
inline constexpr char ArchiveTitle[] = "Archive";
inline constexpr char ChartFull[] =
    "The chart shows four channels at most: Ctrl+click a channel in bold to let it go.";
inline constexpr char BusyTitle[] = "Busy";
inline constexpr char ProgramName[] = "Corvane Telemetry Decoder";

// Show Archive before the archive holds a frame: how it gets some.
inline QString NoArchiveYet(const QString& archive) {
    return QStringLiteral("The archive %1 holds no frame yet.\n\nArchive > Import Logs... adds the frames of "
                          "logs, and File > Listen to TNC... keeps each frame received while Archive > Keep "
                          "Live Frames is on.")
        .arg(archive);
}

// The window's title: the file shown, then the program.
inline QString WindowTitle(const QString& shown) {
    if (shown.isEmpty()) return QLatin1String(ProgramName);
    return QStringLiteral("%1 \u2013 %2").arg(QFileInfo(shown).fileName(), QLatin1String(ProgramName));
}

// A job refused because another of its kind is under way; both are said as "importing 2 logs".
inline QString Refusal(const QString& what, const QString& underWay) {
    QString text = QStringLiteral("%1 is still under way, so %2 did not start. Try again once it has ended.")
                       .arg(underWay, what);
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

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
