#pragma once

#include "load_log.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace corvane {

// Runs the long jobs of the window (a log read into a store and its CSV written, a recording's
// log read, an archive read) on a thread of their own, one at a time, so that the window paints
// and answers meanwhile. The job hears of nothing of the window: it reports its progress, which
// reaches the window by a signal, and its result comes back to the window's thread. Starting a
// job while one runs stops the one that runs (it writes nothing more) and starts the new one
// once it has ended.
class LoadRunner final : public QObject {
    Q_OBJECT

public:
    // The work: given the progress report to call now and then (false: stop), returns its result.
    using Job = std::function<LoadResult(const ProgressReport& report)>;
    // What the window does with the result, on its own thread.
    using Done = std::function<void(LoadResult& result)>;

    explicit LoadRunner(QObject* parent = nullptr);
    ~LoadRunner() override; // stops the job that runs and waits for it

    void start(Job job, Done done);
    // Stops the job that runs, and forgets one that waits: neither's result is handed on.
    void cancel();
    bool isRunning() const { return running_ != nullptr; }
    // Stops every job and waits for the one that runs to end (the program is ending).
    void stopAndWait();

signals:
    void progress(const corvane::LoadProgress& progress);
    void runningChanged(bool running);

private:
    struct Running;
    void launch(Job job, Done done);
    void finished(std::uint64_t id, const std::shared_ptr<LoadResult>& result);

    std::unique_ptr<Running> running_;
    std::uint64_t lastId_ = 0;
    Job waitingJob_;
    Done waitingDone_;
};

} // namespace corvane
