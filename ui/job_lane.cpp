#include "job_lane.h"

#include <condition_variable>
#include <mutex>

namespace corvane {

// A job's stop: asked on the window's thread, read by the job's reports and waited for in
// waitForStop.
struct JobLane::Stop {
    std::atomic<bool> asked = false;
    std::mutex mutex;
    std::condition_variable changed;

    bool load() const { return asked.load(); }
    void ask() {
        {
            const std::lock_guard lock(mutex);
            asked.store(true);
        }
        changed.notify_all();
    }
};

struct JobLane::Running {
    std::uint64_t id = 0;
    QString what;
    std::thread thread;
    std::shared_ptr<Stop> stop = std::make_shared<Stop>();
};

namespace {
// The stop of the job the current thread runs, for waitForStop; none on other threads.
thread_local std::shared_ptr<void> currentStop;
} // namespace

JobLane::JobLane(Rule rule, QObject* parent) : QObject(parent), rule_(rule) {
    qRegisterMetaType<corvane::LoadProgress>("corvane::LoadProgress");
}

JobLane::~JobLane() {
    stopAndWait();
}

QString JobLane::running() const {
    return running_ ? running_->what : QString();
}

bool JobLane::startErased(const QString& what, Erased job) {
    if (!running_) {
        launch(what, std::move(job));
        emit runningChanged(true);
        return true;
    }
    if (rule_ == Rule::Refuse) {
        emit refused(what, running_->what);
        return false;
    }
    // The job under way stops, and one that waited for it to end gives way too.
    const QString gone = waiting_ ? waiting_->what : running_->what;
    running_->stop->ask();
    waiting_ = std::make_unique<Waiting>(Waiting{what, std::move(job)});
    emit replaced(gone, what);
    return true;
}

void JobLane::launch(const QString& what, Erased job) {
    running_ = std::make_unique<Running>();
    running_->id = ++lastId_;
    running_->what = what;
    const std::uint64_t id = running_->id;
    const auto stop = running_->stop;
    // Reports reach the window's thread handed over; one still under way when the job ends is dropped.
    const ProgressReport report = [this, stop](const LoadProgress& p) {
        if (stop->load()) return false;
        handOver_.post([this, stop, p] {
            if (!stop->load()) emit progress(p);
        });
        return !stop->load();
    };
    running_->thread = std::thread([this, id, job = std::move(job), report, stop] {
        currentStop = stop;
        Finish finish = job(report);
        handOver_.post([this, id, finish] { finished(id, finish); });
    });
}

void JobLane::finished(std::uint64_t id, const Finish& finish) {
    if (!running_ || running_->id != id) return; // a job stopped and waited for already
    running_->thread.join();
    const std::unique_ptr<Running> ended = std::move(running_);
    if (waiting_) {
        const std::unique_ptr<Waiting> next = std::move(waiting_);
        launch(next->what, std::move(next->job));
    } else {
        emit runningChanged(false);
    }
    if (!ended->stop->load()) finish();
}

void JobLane::cancel() {
    waiting_.reset();
    if (running_) running_->stop->ask();
}

bool JobLane::waitForStop(std::chrono::milliseconds timeout) {
    const auto stop = std::static_pointer_cast<Stop>(currentStop);
    if (!stop) return false;
    std::unique_lock lock(stop->mutex);
    return stop->changed.wait_for(lock, timeout, [&] { return stop->load(); });
}

void JobLane::stopAndWait() {
    cancel();
    if (!running_) return;
    running_->thread.join();
    running_.reset();
    emit runningChanged(false);
}

} // namespace corvane
