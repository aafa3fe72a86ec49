/*
 * Adds the sharing entries to the Archive menu and owns the background uploader of the station's
 * settings. startUploader replaces the uploader whenever the settings or the archive change, runs
 * one only while sharing is on and the station complete, and ties its signals to the status label
 * and to message boxes. Share Imported Frames counts the archive's frames not yet shared as a job
 * on the lane, asks the user, then queues them as a second job and tells the uploader. Each job
 * opens the archive by its path on the worker.
 */
#include "sharing_host.h"

#include "job_lane.h"
#include "message_box.h"
#include "share_queue.h"
#include "sharing_dialog.h"
#include "window_settings.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSettings>

namespace corvane {

namespace {

constexpr char SharingTitle[] = "Sharing";

// "1 archived frame" or "2 archived frames", and the verb that goes with it.
QString ArchivedFrames(qint64 n) {
    // One takes the singular and any other count the plural, so 0 gives "0 archived frames".
    return n == 1 ? QStringLiteral("1 archived frame") : QStringLiteral("%1 archived frames").arg(n);
}

// The word for one or for any other count: Verb(3, "is", "are") gives "are".
QString Verb(qint64 n, const char* one, const char* more) {
    return QLatin1String(n == 1 ? one : more);
}

} // namespace

SharingHost::SharingHost(QMenu* archiveMenu, const SharingHostSetup& setup, QWidget* window)
    : QObject(window), setup_(setup), window_(window),
      station_(LoadStationSettings(setup.settings.settings())) {
    archiveMenu->addSeparator();
    MenuArchiveSharing =
        archiveMenu->addAction(QStringLiteral("S&haring..."), this, &SharingHost::editSettings);
    MenuArchiveSharing->setObjectName(QStringLiteral("MenuArchiveSharing"));
    MenuArchiveShareImported = archiveMenu->addAction(QStringLiteral("Share Imported Fra&mes..."), this,
                                                      &SharingHost::shareImported);
    MenuArchiveShareImported->setObjectName(QStringLiteral("MenuArchiveShareImported"));
    // Hidden until an uploader has started.
    SharingStatus = new QLabel;
    SharingStatus->setObjectName(QStringLiteral("SharingStatus"));
    SharingStatus->hide();
    startUploader();
}

SharingHost::~SharingHost() {
    uploader_.reset(); // its answers under way are abandoned: those frames wait for the next run
}

void SharingHost::startUploader() {
    // The old uploader goes first, and with it its unreachable reason, which was about its own
    // server.
    uploader_.reset();
    unreachable_.clear();
    // Sharing off or an incomplete station: no uploader, and the status stays hidden.
    if (station_.sharing && !StationIncomplete(station_)) {
        uploader_ = std::make_unique<BackgroundUploader>(thread_.thread(), setup_.archive(), station_,
                                                         setup_.uploader);
        BackgroundUploader* uploader = uploader_.get();
        connect(uploader, &BackgroundUploader::countsChanged, this, &SharingHost::showCounts);
        connect(uploader, &BackgroundUploader::unreachable, this, [this](const QString& reason) {
            unreachable_ = reason;
            showCounts();
        });
        connect(uploader, &BackgroundUploader::back, this, [this] {
            unreachable_.clear();
            showCounts();
        });
        connect(uploader, &BackgroundUploader::failed, this, [this](const QString& message) {
            setup_.messages.critical(window_, QLatin1String(SharingTitle),
                                     message + QStringLiteral("\n\nNo more frames are shared in this run."));
        });
        connect(uploader, &BackgroundUploader::startFailed, this, [this](const QString& message) {
            // Deleted later, as deleting the uploader within its own signal would destroy the
            // object emitting it; uploader_ is empty from here on, so the status hides and Share
            // Imported Frames says sharing is off.
            uploader_.release()->deleteLater(); // it is the sender
            showCounts();
            setup_.messages.critical(window_, QLatin1String(SharingTitle), message);
        });
    }
    showCounts();
}

void SharingHost::showCounts() {
    // Before the uploader has started there are no counts to show.
    if (!uploader_ || !uploader_->started()) {
        SharingStatus->hide();
        return;
    }
    QString text = ShareCountsText(uploader_->counts());
    // In a dry run the frames are written instead of sent, and the status says how many.
    if (uploader_->dryRun()) text += QStringLiteral(", dry run: %1 written").arg(uploader_->written());
    if (!unreachable_.isEmpty()) text += QStringLiteral(", server unreachable");
    SharingStatus->setText(text);
    SharingStatus->setToolTip(
        unreachable_.isEmpty()
            ? QStringLiteral("Frames shared with %1").arg(ShownUrl(station_.serverUrl))
            : QStringLiteral("%1 cannot be reached: %2; frames wait and go out when it answers")
                  .arg(ShownUrl(station_.serverUrl), unreachable_));
    SharingStatus->show();
}

void SharingHost::queueChanged() {
    if (!uploader_) return;
    // Another archive was chosen meanwhile: the queue to send is the one the frames went to.
    if (setup_.archive() != uploader_->archivePath()) {
        startUploader();
        return;
    }
    // Same archive: the running uploader picks up the new frames.
    uploader_->queueChanged();
}

void SharingHost::editSettings() {
    std::vector<ShareRefusal> refusals;
    // Only a running uploader has refusals; otherwise the dialog lists that none was refused.
    if (uploader_) refusals = uploader_->refusals();
    const auto chosen = setup_.dialog.ask(window_, station_, refusals);
    // Cancel keeps the settings and the uploader as they are.
    if (!chosen) return;
    station_ = *chosen;
    // Saved before the restart, so settings whose uploader fails to start are kept all the same.
    SaveStationSettings(setup_.settings.settings(), station_);
    startUploader();
}

void SharingHost::shareImported() {
    if (!uploader_) {
        setup_.messages.information(
            window_, QLatin1String(SharingTitle),
            QStringLiteral("Sharing is off. Switch it on in Archive > Sharing... first, "
                           "with the station's call sign, position and the satellite's "
                           "NORAD ID."));
        return;
    }
    // Counted on the worker, with a connection of its own: the question follows.
    struct Counted {
        std::optional<ShareQueue::Unqueued> frames;
        QString error;
    };
    // The path is the one the uploader's queue is in, copied into the job for the worker.
    const QString path = uploader_->archivePath();
    setup_.lane.start<Counted>(
        QStringLiteral("counting the frames of %1 to share").arg(path),
        [path](const ProgressReport&) {
            Counted counted;
            Archive archive;
            // open answers with an error when it fails, and that is the message shown.
            if (const auto error = archive.open(path, Archive::ReadWrite)) {
                counted.error = *error;
                return counted;
            }
            ShareQueue queue(archive);
            counted.frames = queue.countArchived();
            // No count means the queue failed, and its failure is the message.
            if (!counted.frames) counted.error = queue.failure();
            return counted;
        },
        [this, path](Counted& counted) {
            if (!counted.frames) {
                setup_.messages.critical(window_, QLatin1String(SharingTitle), counted.error);
                return;
            }
            askToShare(path, *counted.frames);
        });
}

void SharingHost::askToShare(const QString& path, const ShareQueue::Unqueued& frames) {
    const QString server = ShownUrl(station_.serverUrl);
    // Said only when some frames have no time: with one, "1 archived frame is left out: it has no
    // reception time".
    const QString leftOut =
        frames.withoutTime == 0
            ? QString()
            : QStringLiteral("\n\n%1 %2 left out: %3 no reception time (or one that cannot be right), and "
                             "the server files each frame by the time it was received.")
                  .arg(ArchivedFrames(frames.withoutTime), Verb(frames.withoutTime, "is", "are"),
                       Verb(frames.withoutTime, "it has", "they have"));
    // Nothing to send: the user is told so, with the frames left out, and nothing is queued.
    if (frames.withTime == 0) {
        setup_.messages.information(
            window_, QLatin1String(SharingTitle),
            QStringLiteral("Every archived frame with a reception time was shared or waits to be sent to %1.")
                    .arg(server) +
                leftOut);
        return;
    }
    // Answered no: nothing is queued.
    if (!setup_.messages.question(
            window_, QLatin1String(SharingTitle),
            QStringLiteral("Send %1 that %2 not shared before to %3?")
                    .arg(ArchivedFrames(frames.withTime), Verb(frames.withTime, "was", "were"), server) +
                leftOut))
        return;
    queueImported(path);
}

void SharingHost::queueImported(const QString& path) {
    // A decade of frames takes a second or more to queue: on the worker, with a connection of its own.
    struct Queued {
        std::optional<qint64> added;
        QString error;
    };
    setup_.lane.start<Queued>(
        QStringLiteral("queueing the frames of %1 to share").arg(path),
        [path](const ProgressReport&) {
            Queued queued;
            Archive archive;
            if (const auto error = archive.open(path, Archive::ReadWrite)) {
                queued.error = *error;
                return queued;
            }
            ShareQueue queue(archive);
            queued.added = queue.queueArchived();
            if (!queued.added) queued.error = queue.failure();
            return queued;
        },
        [this](Queued& queued) {
            if (!queued.added) {
                setup_.messages.critical(window_, QLatin1String(SharingTitle), queued.error);
                return;
            }
            // The uploader may have gone meanwhile, when the settings changed or its start failed;
            // the frames then wait in the queue.
            if (uploader_) uploader_->queueChanged();
            // With 2 added: "2 archived frames with a reception time were not shared before and
            // now wait to be sent to" the server.
            setup_.messages.information(
                window_, QLatin1String(SharingTitle),
                QStringLiteral("%1 with a reception time %2 not shared before and now %3 to be sent to %4.")
                    .arg(ArchivedFrames(*queued.added), Verb(*queued.added, "was", "were"),
                         Verb(*queued.added, "waits", "wait"), ShownUrl(station_.serverUrl)));
        });
}

} // namespace corvane
