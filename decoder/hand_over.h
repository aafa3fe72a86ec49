#pragma once

#include <QObject>

#include <functional>

namespace corvane {

// Hands calls made on any thread over to the thread this object lives on (its owner's), to run
// there in the order posted, as a queued call does; a call still waiting when the hand-over is
// destroyed is dropped, never run. A worker that posts must be joined before the owner goes.
//
// Unlike a queued call, the hand-over is seen by ThreadSanitizer: Qt's event queue orders what the
// poster made before the call that reads it, but the Qt of a distribution is not built with
// ThreadSanitizer, which cannot see that queue's lock and would report every result handed over.
// Here the poster releases the call's event after making it and the owner's thread acquires it
// before running or dropping it.
class HandOver final : public QObject {
public:
    // A child of owner, on owner's thread (null: on the calling thread, to be moved).
    explicit HandOver(QObject* owner = nullptr);

    // Any thread.
    void post(std::function<void()> call);

protected:
    bool event(QEvent* event) override;
};

} // namespace corvane
