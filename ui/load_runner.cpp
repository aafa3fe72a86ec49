/*
 * Runs one job at a time on a std::thread, giving it a progress callback and passing its result
 * back to this object's thread by queued calls. Each launch gets a new id and a stop flag of its
 * own. finished() ignores an id that is no longer current, joins the thread, launches the job that
 * waits if there is one, and hands the result on only when the job was not stopped. A start while
 * a job runs raises the flag and parks the new job in waiting_, replacing any job already parked
 * there.
 */
#include "load_runner.h"

namespace corvane {

struct LoadRunner::Running {
    std::uint64_t id = 0;
    std::thread thread;
    // Shared, so the report callback and its queued calls can still read the flag after Running
    // itself is gone.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
};

LoadRunner::LoadRunner(QObject* parent) : QObject(parent) {
    qRegisterMetaType<corvane::LoadProgress>("corvane::LoadProgress");
}

LoadRunner::~LoadRunner() {
    stopAndWait();
}

void LoadRunner::startErased(Erased job) {
    if (running_) {
        running_->stop->store(true);
        waiting_ = std::move(job);
        return;
    }
    launch(std::move(job));
    emit runningChanged(true);
}

void LoadRunner::launch(Erased job) {
    running_ = std::make_unique<Running>();
    running_->id = ++lastId_;
    const std::uint64_t id = running_->id;
    const auto stop = running_->stop;
    // Reports reach the window by a queued call; one still under way when the job ends is dropped.
    const ProgressReport report = [this, stop](const LoadProgress& p) {
        // False tells the job to stop; a report queued before the stop is checked again when it is
        // delivered.
        if (stop->load()) return false;
        QMetaObject::invokeMethod(
            this,
            [this, stop, p] {
                if (!stop->load()) emit progress(p);
            },
            Qt::QueuedConnection);
        return !stop->load();
    };
    running_->thread = std::thread([this, id, job = std::move(job), report] {
        Finish finish = job(report);
        QMetaObject::invokeMethod(
            this, [this, id, finish] { finished(id, finish); }, Qt::QueuedConnection);
    });
}

void LoadRunner::finished(std::uint64_t id, const Finish& finish) {
    if (!running_ || running_->id != id) return; // a job stopped and waited for already
    running_->thread.join();
    const std::unique_ptr<Running> ended = std::move(running_);
    if (waiting_) {
        Erased job = std::move(waiting_);
        waiting_ = nullptr;
        launch(std::move(job));
    } else {
        emit runningChanged(false);
    }
    // The result is handed on only after the next job has been launched, and never for a job that
    // was stopped.
    if (!ended->stop->load()) finish();
}

void LoadRunner::cancel() {
    waiting_ = nullptr;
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
