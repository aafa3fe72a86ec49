#pragma once

#include "progress.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace corvane {

// Runs the long jobs of the window (a log read into a store and its CSV written, a recording's
// log read, the archive read, logs imported) on a thread of their own, one at a time, so that
// the window paints and answers meanwhile. A job hears of nothing of the window: it reports its
// progress, which reaches the window by a signal, and its result comes back to the window's
// thread. Starting a job while one runs stops the one that runs (its result is dropped) and
// starts the new one once it has ended.
class LoadRunner final : public QObject {
    Q_OBJECT

public:
    // The work: given the progress report to call now and then (false: stop), returns its result.
    template <class Result> using Job = std::function<Result(const ProgressReport& report)>;
    // What the window does with the result, on its own thread.
    template <class Result> using Done = std::function<void(Result& result)>;

    explicit LoadRunner(QObject* parent = nullptr);
    ~LoadRunner() override; // stops the job that runs and waits for it

    template <class Result> void start(Job<Result> job, Done<Result> done) {
        startErased([job = std::move(job), done = std::move(done)](const ProgressReport& report) {
            auto result = std::make_shared<Result>(job(report));
            return Finish([done, result] { done(*result); });
        });
    }
    // Stops the job that runs, and forgets one that waits: neither's result is handed on.
    void cancel();
    bool isRunning() const { return running_ != nullptr; }
    // Stops every job and waits for the one that runs to end (the program is ending).
    void stopAndWait();

signals:
    void progress(const corvane::LoadProgress& progress);
    void runningChanged(bool running);

private:
    using Finish = std::function<void()>;                        // runs on the window's thread
    using Erased = std::function<Finish(const ProgressReport&)>; // runs on the worker
    struct Running;

    void startErased(Erased job);
    void launch(Erased job);
    void finished(std::uint64_t id, const Finish& finish);

    std::unique_ptr<Running> running_;
    std::uint64_t lastId_ = 0;
    Erased waiting_;
};

} // namespace corvane
