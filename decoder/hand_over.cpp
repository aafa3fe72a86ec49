#include "hand_over.h"

#include <QCoreApplication>
#include <QEvent>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define CORVANE_HAND_OVER_RELEASE(p) __tsan_release(p)
#define CORVANE_HAND_OVER_ACQUIRE(p) __tsan_acquire(p)
#else
#define CORVANE_HAND_OVER_RELEASE(p) static_cast<void>(p)
#define CORVANE_HAND_OVER_ACQUIRE(p) static_cast<void>(p)
#endif

namespace corvane {
namespace {

const QEvent::Type CallType = static_cast<QEvent::Type>(QEvent::registerEventType());

// Made on the posting thread; run, or dropped with the hand-over, and destroyed on the owner's.
class CallEvent final : public QEvent {
public:
    explicit CallEvent(std::function<void()> call) : QEvent(CallType), call_(std::move(call)) {}
    // Qt destroys an event it has delivered or dropped; what the call holds goes on this thread.
    ~CallEvent() override { CORVANE_HAND_OVER_ACQUIRE(this); }
    CallEvent(const CallEvent&) = delete;
    CallEvent& operator=(const CallEvent&) = delete;

    void run() {
        if (call_) call_();
    }

private:
    std::function<void()> call_;
};

} // namespace

HandOver::HandOver(QObject* owner) : QObject(owner) {}

void HandOver::post(std::function<void()> call) {
    auto* event = new CallEvent(std::move(call));
    CORVANE_HAND_OVER_RELEASE(event);
    QCoreApplication::postEvent(this, event);
}

bool HandOver::event(QEvent* event) {
    CORVANE_HAND_OVER_ACQUIRE(event); // before its type is read (nothing for Qt's own events)
    if (event->type() != CallType) return QObject::event(event);
    static_cast<CallEvent*>(event)->run();
    return true;
}

} // namespace corvane
