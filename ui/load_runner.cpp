#include "load_runner.h"

namespace corvane {

struct LoadRunner::Running {
    std::uint64_t id = 0;
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    Done done;
};

LoadRunner::LoadRunner(QObject* parent) : QObject(parent) {
    qRegisterMetaType<corvane::LoadProgress>("corvane::LoadProgress");
}

LoadRunner::~LoadRunner() {
    stopAndWait();
}

void LoadRunner::start(Job job, Done done) {
    if (running_) {
        running_->stop->store(true);
        waitingJob_ = std::move(job);
        waitingDone_ = std::move(done);
        return;
    }
    launch(std::move(job), std::move(done));
    emit runningChanged(true);
}

void LoadRunner::launch(Job job, Done done) {
    running_ = std::make_unique<Running>();
    running_->id = ++lastId_;
    running_->done = std::move(done);
    Running* running = running_.get();
    const std::uint64_t id = running->id;
    const auto stop = running->stop;
    // Reports reach the window by a queued call; one still under way when the job ends is dropped.
    const ProgressReport report = [this, stop](const LoadProgress& p) {
        if (stop->load()) return false;
        QMetaObject::invokeMethod(
            this,
            [this, stop, p] {
                if (!stop->load()) emit progress(p);
            },
            Qt::QueuedConnection);
        return !stop->load();
    };
    running->thread = std::thread([this, id, job = std::move(job), report] {
        auto result = std::make_shared<LoadResult>(job(report));
        QMetaObject::invokeMethod(
            this, [this, id, result] { finished(id, result); }, Qt::QueuedConnection);
    });
}

void LoadRunner::finished(std::uint64_t id, const std::shared_ptr<LoadResult>& result) {
    if (!running_ || running_->id != id) return; // a job stopped and waited for already
    running_->thread.join();
    const std::unique_ptr<Running> ended = std::move(running_);
    if (waitingJob_) {
        Job job = std::move(waitingJob_);
        Done done = std::move(waitingDone_);
        waitingJob_ = nullptr;
        waitingDone_ = nullptr;
        launch(std::move(job), std::move(done));
    } else {
        emit runningChanged(false);
    }
    if (!ended->stop->load() && ended->done) ended->done(*result);
}

void LoadRunner::cancel() {
    waitingJob_ = nullptr;
    waitingDone_ = nullptr;
    if (running_) running_->stop->store(true);
}

void LoadRunner::stopAndWait() {
    cancel();
    if (!running_) return;
    running_->thread.join();
    running_.reset();
    emit runningChanged(false);
}

} // namespace corvane
