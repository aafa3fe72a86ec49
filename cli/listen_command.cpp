#include "listen_command.h"

#include "archive_command.h"
#include "summary_line.h"

#include <QEventLoop>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane {

ListenSession::ListenSession(const TextForms& forms, const ListenSetup& setup, QTextStream& out,
                             QTextStream& err)
    : setup_(setup), out_(out), err_(err), recording_(forms),
      archiving_(setup.archive ? std::make_unique<LiveFrameTee>(recording_, setup.archive) : nullptr),
      link_(archiving_ ? *archiving_ : recording_, setup.timing) {
    connect(&link_, &TncLink::statusChanged, this, &ListenSession::linkChanged);
    connect(&link_, &TncLink::sinkFailed, this, [this] {
        err_ << recording_.error() << Qt::endl;
        emit failed();
    });
}

ListenSession::~ListenSession() {
    stop();
}

bool ListenSession::start() {
    LoadResult opened = recording_.open({setup_.log, setup_.channelNames, setup_.calibrator});
    if (opened.status != LoadResult::Done) {
        err_ << opened.error << Qt::endl;
        stopped_ = true;
        return false;
    }
    frames_ = std::move(opened.frames);
    recording_.begin(frames_);
    link_.start(setup_.address);
    return true;
}

int ListenSession::stop() {
    if (stopped_) return recording_.error().isEmpty() ? 0 : 1;
    stopped_ = true;
    link_.stop();
    const bool written = recording_.error().isEmpty();
    recording_.close();
    if (!written) return 1;
    out_ << SummaryLine(setup_.log, recording_.total(), recording_.csvPath()) << Qt::endl;
    return 0;
}

// One line a change: the first attempt, every connection made, every wait. The attempt after
// a wait says nothing new.
void ListenSession::linkChanged(const LinkStatus& status) {
    switch (status.state) {
    case LinkStatus::Connecting:
        if (!announced_) err_ << "connecting to " << setup_.address.text() << Qt::endl;
        announced_ = true;
        break;
    case LinkStatus::Connected:
        err_ << "connected to " << setup_.address.text() << Qt::endl;
        break;
    case LinkStatus::Waiting:
        err_ << LinkStatusText(status) << Qt::endl;
        break;
    case LinkStatus::Stopped:
        break;
    }
}

namespace {

// SIGINT and SIGTERM end the session on the event loop: the handler only writes a byte to a
// socket pair, whose other end a notifier watches.
class StopSignals {
public:
    StopSignals() {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) return;
        ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
        notifier_ = std::make_unique<QSocketNotifier>(fds_[1], QSocketNotifier::Read);
        struct sigaction action {};
        action.sa_handler = &StopSignals::handle;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, &oldInt_);
        ::sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~StopSignals() {
        if (!notifier_) return;
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
        notifier_.reset();
        ::close(fds_[0]);
        ::close(fds_[1]);
        fds_[0] = fds_[1] = -1;
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    QSocketNotifier* notifier() const { return notifier_.get(); }

private:
    static void handle(int /*signal*/) {
        const int saved = errno;
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(fds_[0], &byte, 1);
        errno = saved;
    }

    static inline int fds_[2] = {-1, -1}; // the handler can reach nothing else
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

} // namespace

int RunListenCommand(const TextForms& forms, const ListenSetup& setup, QTextStream& out, QTextStream& err) {
    const StopSignals stopSignals;
    if (!stopSignals.notifier()) {
        err << "Cannot watch for SIGINT and SIGTERM: " << qt_error_string(errno) << Qt::endl;
        return 1;
    }
    ListenSession session(forms, setup, out, err);
    if (!session.start()) return 1;
    QEventLoop loop;
    QObject::connect(stopSignals.notifier(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    QObject::connect(&session, &ListenSession::failed, &loop, &QEventLoop::quit);
    loop.exec();
    return session.stop();
}

} // namespace corvane
