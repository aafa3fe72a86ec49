#pragma once

#include "background_uploader.h"
#include "share_queue.h"
#include "station_settings.h"

#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QWidget;

namespace corvane {

class CriticalMessageBox;
class JobLane;
class SharingDialog;
class WindowSettings;

// What sharing needs of the window; the window owns all of it.
struct SharingHostSetup {
    WindowSettings& settings; // the station's values live beside the window's
    CriticalMessageBox& messages;
    SharingDialog& dialog;
    JobLane& lane;                    // queues the archive's frames on its worker
    std::function<QString()> archive; // the station archive in use: the queue lives there
    UploaderOptions uploader = {};
};

// The window's sharing with the satellite team: Archive > Sharing... (the dialog) and Share
// Imported Frames..., the uploader while sharing is on (it starts with the window when sharing
// was left on), and the word in the status bar (SharingStatus: "shared N, waiting M, refused
// K", shown only while sharing). While sharing is on, frames received live go into the archive
// and its queue whether or not Keep Live Frames is checked. The uploader and every call to the
// archive run on threads of their own (the uploader's, the sharing lane's): the window never
// waits for another program that holds the archive.
class SharingHost final : public QObject {
    Q_OBJECT

public:
    SharingHost(QMenu* archiveMenu, const SharingHostSetup& setup, QWidget* window);
    ~SharingHost() override;

    // The word for the status bar; the window places it.
    QLabel* statusWord() const { return SharingStatus; }
    // Frames received live are to be queued for sharing.
    bool sharesLive() const { return uploader_ != nullptr; }

    void editSettings();
    void shareImported();
    // Frames joined the queue (received live): they go out too.
    void queueChanged();

private:
    void startUploader();
    void showCounts();
    // Share Imported Frames...: says what would go where and asks, then queues them.
    void askToShare(const QString& path, const ShareQueue::Unqueued& frames);
    void queueImported(const QString& path);

    SharingHostSetup setup_;
    QWidget* window_;
    StationSettings station_;
    UploaderThread thread_; // before the uploader: it outlives it
    std::unique_ptr<BackgroundUploader> uploader_;
    QString unreachable_; // why the server cannot be reached, while it cannot
    QAction* MenuArchiveSharing;
    QAction* MenuArchiveShareImported;
    QLabel* SharingStatus;
};

} // namespace corvane
