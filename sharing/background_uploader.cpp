#include "background_uploader.h"

#include <functional>
#include <mutex>

namespace corvane {

UploaderThread::UploaderThread() : home_(new HandOver) {
    home_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("sharing"));
    thread_.start();
}

UploaderThread::~UploaderThread() {
    home_->post([] { QThread::currentThread()->quit(); });
    thread_.wait();
    delete home_; // the thread has ended: nothing runs on it any more
}

// What the uploader's thread holds: the uploader, and the way back to the owner while it lives.
struct BackgroundUploader::Side {
    std::unique_ptr<Uploader> uploader; // made, used and destroyed on the thread only

    // Runs f on the owner's thread, unless the owner is gone by then.
    void post(std::function<void(BackgroundUploader&)> f) {
        const std::lock_guard lock(mutex);
        if (!owner) return;
        owner->handOver_.post([owner = owner, f = std::move(f)] { f(*owner); });
    }
    void forget() {
        const std::lock_guard lock(mutex);
        owner = nullptr;
    }

    std::mutex mutex;
    BackgroundUploader* owner = nullptr;
};

BackgroundUploader::BackgroundUploader(QThread& thread, const QString& archivePath,
                                       const StationSettings& station, const UploaderOptions& options,
                                       QObject* parent)
    : QObject(parent), archivePath_(archivePath), worker_(new HandOver), side_(std::make_shared<Side>()) {
    side_->owner = this;
    worker_->moveToThread(&thread);
    worker_->post([side = side_, archivePath, station, options] {
        side->uploader = std::make_unique<Uploader>(archivePath, station, options);
        Uploader& uploader = *side->uploader;
        wire(side, uploader);
        if (const auto message = uploader.start()) {
            side->uploader.reset();
            side->post([message = *message](BackgroundUploader& owner) { emit owner.startFailed(message); });
            return;
        }
        side->post([counts = uploader.counts(), dryRun = uploader.dryRun(),
                    refusals = uploader.lastRefusals(RefusalsKept)](BackgroundUploader& owner) {
            owner.started_ = true;
            owner.counts_ = counts;
            owner.dryRun_ = dryRun;
            owner.refusals_ = refusals;
            emit owner.startedSharing();
            emit owner.countsChanged();
        });
    });
}

BackgroundUploader::~BackgroundUploader() {
    side_->forget();
    // The answers under way are abandoned (those frames wait for the next run); the ones that came
    // are recorded, on the thread, however long another program holds the archive.
    worker_->post([side = side_] { side->uploader.reset(); });
    worker_->deleteLater();
}

// Runs on the thread: the uploader's signals go to the owner as copies.
void BackgroundUploader::wire(const std::shared_ptr<Side>& side, Uploader& uploader) {
    Uploader* u = &uploader;
    connect(u, &Uploader::countsChanged, u, [side, u](const ShareCounts& counts) {
        side->post([counts, written = u->written()](BackgroundUploader& owner) {
            owner.counts_ = counts;
            owner.written_ = written;
            emit owner.countsChanged();
        });
    });
    connect(u, &Uploader::unreachable, u, [side](const QString& reason) {
        side->post([reason](BackgroundUploader& owner) { emit owner.unreachable(reason); });
    });
    connect(u, &Uploader::back, u,
            [side] { side->post([](BackgroundUploader& owner) { emit owner.back(); }); });
    connect(u, &Uploader::refused, u, [side](const ShareRefusal& refusal) {
        side->post([refusal](BackgroundUploader& owner) {
            owner.refusals_.insert(owner.refusals_.begin(), refusal);
            if (owner.refusals_.size() > std::size_t(RefusalsKept)) owner.refusals_.resize(RefusalsKept);
        });
    });
    connect(u, &Uploader::failed, u, [side](const QString& message) {
        side->post([message](BackgroundUploader& owner) { emit owner.failed(message); });
    });
}

void BackgroundUploader::queueChanged() {
    worker_->post([side = side_] {
        if (side->uploader) side->uploader->queueChanged();
    });
}

} // namespace corvane
