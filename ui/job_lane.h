#pragma once

#include "hand_over.h"
#include "progress.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace corvane {

// One lane of the window's long jobs (reading what is shown, working on the archive, sharing): a
// thread of its own runs them one at a time, so that the window paints and answers meanwhile. A job
// hears of nothing of the window: it reports its progress, which reaches the window by a signal,
// and its result comes back to the window's thread. Jobs of one lane never pass each other, and a
// lane never touches another's job: what a new job does to one under way is the lane's rule, and
// the job replaced or refused is said by a signal.
class JobLane final : public QObject {
    Q_OBJECT

public:
    enum class Rule {
        Replace, // the newest job wins: the one under way stops and its result is dropped
        Refuse,  // a job under way finishes: a new one is refused meanwhile
    };

    // The work: given the progress report to call now and then (false: stop), returns its result.
    template <class Result> using Job = std::function<Result(const ProgressReport& report)>;
    // What the window does with the result, on its own thread.
    template <class Result> using Done = std::function<void(Result& result)>;

    JobLane(Rule rule, QObject* parent = nullptr);
    ~JobLane() override; // stops the job under way and waits for it

    // Starts job, described by what ("Reading pass.kss"); false when the lane refused it.
    template <class Result> bool start(const QString& what, Job<Result> job, Done<Result> done) {
        return startErased(what,
                           [job = std::move(job), done = std::move(done)](const ProgressReport& report) {
                               auto result = std::make_shared<Result>(job(report));
                               return Finish([done, result] { done(*result); });
                           });
    }
    // Stops the job under way, and forgets one that waits: neither's result is handed on.
    void cancel();
    bool isRunning() const { return running_ != nullptr; }
    // What the job under way does; empty when none runs.
    QString running() const;
    // Stops every job and waits for the one under way to end (the program is ending).
    void stopAndWait();

    // Called by a job on its lane's thread: waits until the lane asks it to stop (true), or for
    // timeout (false; at once on a thread that runs no job). The stop is the event to wait for,
    // not a time that usually suffices: a test holds a job with it until the window stops it.
    static bool waitForStop(std::chrono::milliseconds timeout);

signals:
    void progress(const corvane::LoadProgress& progress);
    void runningChanged(bool running);
    // A job that was under way or waiting gave way to a newer one (Rule::Replace).
    void replaced(const QString& what, const QString& by);
    // A job was not started because another was under way (Rule::Refuse).
    void refused(const QString& what, const QString& underWay);

private:
    using Finish = std::function<void()>;                        // runs on the window's thread
    using Erased = std::function<Finish(const ProgressReport&)>; // runs on the worker
    struct Stop;
    struct Running;
    struct Waiting {
        QString what;
        Erased job;
    };

    bool startErased(const QString& what, Erased job);
    void launch(const QString& what, Erased job);
    void finished(std::uint64_t id, const Finish& finish);

    const Rule rule_;
    HandOver handOver_{this}; // the jobs' reports and ends, to the window's thread
    std::unique_ptr<Running> running_;
    std::uint64_t lastId_ = 0;
    std::unique_ptr<Waiting> waiting_;
};

// The window's lanes: jobs of one kind wait for each other, jobs of different kinds do not.
struct JobLanes {
    JobLanes()
        : shown(JobLane::Rule::Replace), archive(JobLane::Rule::Refuse), sharing(JobLane::Rule::Refuse) {}

    bool anyRunning() const { return shown.isRunning() || archive.isRunning() || sharing.isRunning(); }
    void stopAndWait() {
        shown.stopAndWait();
        archive.stopAndWait();
        sharing.stopAndWait();
    }

    JobLane shown;   // what the window shows: a log read, a recording's log, the archive read
    JobLane archive; // work on the archive: logs imported, a period exported, another archive chosen
    JobLane sharing; // the archive's frames queued to share
};

} // namespace corvane
