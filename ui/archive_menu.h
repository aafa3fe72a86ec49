#pragma once

#include "archive_reader.h"
#include "job_lane.h"
#include "text_forms.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QWidget;

namespace corvane {

class CriticalMessageBox;
class ExportDialog;
class FileDialog;
class LogModel;
class WindowSettings;

// What Show Archive found. An archive whose summaries are up to date is shown without holding it:
// its count and span (frames), read by a reader of the window's own. One whose summaries could not
// be brought up to date just now (another program's long write, a read-only file) is read whole
// as before (whole).
struct ArchiveOpening {
    ArchiveReadResult whole; // its status and error say how the opening went
    Calibrator calibrator;
    std::optional<SatelliteTimeRange> span; // set: shown without holding it
    qint64 frames = 0;

    qint64 count() const { return span ? frames : qint64(whole.frames.count()); }
};

// What the archive's commands need of the window.
class ArchiveHost {
public:
    virtual ~ArchiveHost() = default;
    virtual QWidget* dialogParent() = 0;
    // Reads the calibration file again; false, having said why, when it does not load.
    virtual bool reloadCalibration() = 0;
    virtual QString calibrationPath() const = 0;
    virtual const TextForms& textForms() const = 0;
    // The archive: the window shows it instead of the log it showed.
    virtual void showArchive(const QString& path, ArchiveOpening& opening) = 0;
    virtual void setStatus(const QString& text, const QString& detail) = 0;
};

struct Held;

// What the menu works with besides the window; the window owns all of it.
struct ArchiveMenuSetup {
    const LogModel& model; // what is shown: the calibration in use, its channels' names, the source
    JobLane& shown;        // the archive read to be shown, in the window's lane of what it shows
    JobLane& archive;      // imports, exports and the choice of another archive
    WindowSettings& settings;
    FileDialog& files;
    CriticalMessageBox& messages;
    ExportDialog& exportDialog;
    std::function<std::optional<qint64>()> availableMemory; // none: the system's figure
    int progressIntervalMs = DefaultProgressIntervalMs;
};

// The window's Archive menu (MnuArchive): Show Archive (the whole station archive becomes what
// the window shows), Import Logs... (several logs at once into the archive, with progress and a
// summary), Export CSV... (a period of the archive as a CSV), Archive File... (choose or create
// another archive) and Keep Live Frames (whether frames received live go into the archive too;
// remembered). The long work runs in the lanes, each job with an archive connection of
// its own.
class ArchiveMenu final : public QObject {
    Q_OBJECT

public:
    ArchiveMenu(QMenu* menu, ArchiveHost& host, const ArchiveMenuSetup& setup, QObject* parent = nullptr);

    QString archivePath() const;
    bool keepsLiveFrames() const;

    void showArchive();
    void importLogs(const QStringList& logs);
    void exportCsv();
    void chooseArchive();
    void fetchNetwork();

signals:
    // A job of the menu has ended and its outcome is shown, however it ended.
    void jobFinished();

private:
    void importChosen();
    bool exportHeld(const QString& path, const Held& held);
    void showImported(const QString& archive, const struct ImportSummary& summary);
    void information(const QString& title, const QString& text);
    void critical(const QString& title, const QString& text);

    ArchiveHost& host_;
    ArchiveMenuSetup setup_;
    QAction* MenuArchiveShow;
    QAction* MenuArchiveImport;
    QAction* MenuArchiveExport;
    QAction* MenuArchiveFile;
    QAction* MenuArchiveFetch;
    QAction* MenuArchiveKeepLive;
};

} // namespace corvane
