#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace corvane {

// Runs an action at most once an interval, on the event loop: the first request runs it as
// soon as the loop is free, the requests that follow within the interval run it once at its
// end.
class Throttle {
public:
    Throttle(int intervalMs, std::function<void()> action)
        : intervalMs_(intervalMs), action_(std::move(action)) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { run(); });
    }

    void request() {
        if (timer_.isActive()) return;
        const qint64 since = last_.isValid() ? last_.elapsed() : intervalMs_;
        timer_.start(int(std::max<qint64>(0, intervalMs_ - since)));
    }
    // Runs a requested action now.
    void flush() {
        if (!timer_.isActive()) return;
        timer_.stop();
        run();
    }
    void cancel() { timer_.stop(); }

private:
    void run() {
        last_.start();
        action_();
    }

    const int intervalMs_;
    std::function<void()> action_;
    QTimer timer_;
    QElapsedTimer last_;
};

} // namespace corvane
