/*
 * Records frames from a TNC into a log and its CSV until stopped, with stop signals handled
 * through the event loop. ListenSession::start reads the existing log, begins the recording and
 * starts the link, whose status changes linkChanged reports on err. stop() stops the link, closes
 * the files and prints the summary line or the reason for failure. RunListenCommand installs
 * StopSignals before anything else, so a signal during the log read makes goOn return false. It
 * then runs an event loop until the signal notifier or the session's failed signal quits it.
 * StopSignals works as a self-pipe: the handler writes a byte to fds_[0], and the notifier watches
 * fds_[1].
 */
#include "listen_command.h"

#include "file_names.h"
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

// recording_ is built before link_ because the link takes it as its sink; the member order in the
// class guarantees this.
ListenSession::ListenSession(const TextForms& forms, const ListenSetup& setup, QTextStream& out,
                             QTextStream& err)
    : setup_(setup), out_(out), err_(err), recording_(forms, setup.clock), link_(recording_, setup.timing) {
    connect(&link_, &TncLink::statusChanged, this, &ListenSession::linkChanged);
    // The recording's reason goes to err here, and failed quits the loop in RunListenCommand;
    // stop() then returns 1 because the error is set.
    connect(&link_, &TncLink::sinkFailed, this, [this] {
        err_ << recording_.error() << Qt::endl;
        emit failed();
    });
}

ListenSession::~ListenSession() {
    // Because of stopped_, this does nothing more when stop() or a refused start() already ran.
    stop();
}

ListenSession::Start ListenSession::start(const std::function<bool()>& goOn) {
    RecordingRequest request{setup_.log, setup_.channelNames, setup_.calibrator, setup_.protectedFiles};
    request.keepFrames = false; // nothing is shown: nothing is kept
    // With an empty goOn no progress callback is set, so reading the log cannot be stopped.
    if (goOn) request.progress = [&goOn](const LoadProgress&) { return goOn(); };
    request.warn = [this](const QString& warning) { err_ << warning << Qt::endl; };
    const LoadResult opened = recording_.open(request);
    // Non-finite warnings are printed even when the open failed.
    for (const QString& warning : NonFiniteWarnings(opened.nonFinite, setup_.channelNames, setup_.log))
        err_ << warning << Qt::endl;
    if (opened.status != LoadResult::Done) {
        // Marked stopped so a later stop() or the destructor neither stops the link nor closes nor
        // prints a summary; it only reports the status.
        stopped_ = true;
        if (opened.status == LoadResult::Stopped) {
            err_ << "stopped while reading " << ShownPath(setup_.log) << "; nothing was recorded" << Qt::endl;
            return Stopped;
        }
        err_ << opened.error << Qt::endl;
        return Refused;
    }
    // The recording begins before the link starts, so the first frame received finds it ready.
    recording_.begin(setup_.archive);
    link_.start(setup_.address);
    return Started;
}

int ListenSession::stop() {
    // A repeated call gives the same status without a second summary line.
    if (stopped_) return recording_.error().isEmpty() ? 0 : 1;
    stopped_ = true;
    link_.stop();
    // Both are read before close(), so they describe the recording as it stood when the link
    // stopped.
    const bool written = recording_.error().isEmpty();
    const bool csvInPlace = recording_.csvInPlace();
    recording_.close();
    // A failed write ends with 1 and no summary line.
    if (!written) return 1;
    if (!csvInPlace) {
        err_ << "Cannot keep " << ShownPath(recording_.csvPath())
             << ": another program replaced or removed it while it was recorded into; rebuild it with "
                "corvane-decode "
             << ShownPath(setup_.log) << Qt::endl;
        return 1;
    }
    out_ << SummaryLine(setup_.log, recording_.total(), recording_.csvPath()) << Qt::endl;
    return 0;
}

// One line a change: the first attempt, every connection made, and a wait whose reason is new
// since the last connection (a TNC that refuses for hours is said once, not every 10 s). The
// attempt after a wait says nothing new.
void ListenSession::linkChanged(const LinkStatus& status) {
    // Example: Connecting prints once, then Waiting "refused" prints, and each later Connecting
    // and identical Waiting stays silent. Connected prints and clears lastWait_, so a refusal
    // after that connection is said again.
    switch (status.state) {
    case LinkStatus::Connecting:
        if (!announced_) err_ << "connecting to " << setup_.address.text() << Qt::endl;
        announced_ = true;
        break;
    case LinkStatus::Connected:
        err_ << "connected to " << setup_.address.text() << Qt::endl;
        lastWait_.clear();
        break;
    case LinkStatus::Waiting:
        if (status.reason != lastWait_) err_ << LinkStatusText(status) << Qt::endl;
        lastWait_ = status.reason;
        break;
    case LinkStatus::Stopped:
        break;
    }
}

namespace {

// SIGINT and SIGTERM end the session on the event loop: the handler only sets a flag (for the
// read of the log before the loop runs) and writes a byte to a socket pair, whose other end a
// notifier watches. SIGPIPE is ignored meanwhile: a write to a closed pipe fails instead.
class StopSignals {
public:
    // If socketpair fails, notifier_ stays null and no handler is installed; callers test
    // notifier() and print the errno that socketpair left.
    StopSignals() {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) return;
        ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
        // The flag is static and shared by every instance, so a signal from an earlier run must
        // not count here.
        requested_ = 0;
        notifier_ = std::make_unique<QSocketNotifier>(fds_[1], QSocketNotifier::Read);
        struct sigaction action {};
        action.sa_handler = &StopSignals::handle;
        sigemptyset(&action.sa_mask);
        // SA_RESTART restarts system calls interrupted by the signal instead of failing them with
        // EINTR.
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, &oldInt_);
        ::sigaction(SIGTERM, &action, &oldTerm_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &oldPipe_);
    }
    ~StopSignals() {
        // Nothing was installed when the socket pair failed, so nothing is restored.
        if (!notifier_) return;
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
        ::sigaction(SIGPIPE, &oldPipe_, nullptr);
        // The notifier goes before the descriptor it watches is closed.
        notifier_.reset();
        ::close(fds_[0]);
        ::close(fds_[1]);
        fds_[0] = fds_[1] = -1;
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    QSocketNotifier* notifier() const { return notifier_.get(); }
    static bool requested() { return requested_ != 0; }

private:
    static void handle(int /*signal*/) {
        // errno is restored because the handler's write may change it under the code it
        // interrupted.
        const int saved = errno;
        requested_ = 1;
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(fds_[0], &byte, 1);
        errno = saved;
    }

    // Static because a signal handler receives only the signal number.
    static inline int fds_[2] = {-1, -1}; // the handler can reach nothing else
    // volatile sig_atomic_t is the type a handler may write and ordinary code may read.
    static inline volatile std::sig_atomic_t requested_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
    struct sigaction oldPipe_ {};
};

} // namespace

bool RunUntilStopSignal(QEventLoop& loop, QTextStream& err) {
    const StopSignals stopSignals;
    if (!stopSignals.notifier()) {
        err << "Cannot watch for SIGINT and SIGTERM: " << qt_error_string(errno) << Qt::endl;
        return false;
    }
    // A signal that came before this point returns at once without running the loop.
    if (StopSignals::requested()) return true;
    QObject::connect(stopSignals.notifier(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    loop.exec();
    return true;
}

int RunListenCommand(const TextForms& forms, const ListenSetup& setup, QTextStream& out, QTextStream& err) {
    // Installed before the session exists, so SIGINT during the log read already sets requested_.
    const StopSignals stopSignals;
    if (!stopSignals.notifier()) {
        err << "Cannot watch for SIGINT and SIGTERM: " << qt_error_string(errno) << Qt::endl;
        return 1;
    }
    ListenSession session(forms, setup, out, err);
    // A stop during the read exits with 0: nothing was recorded, and stopping was asked for.
    switch (session.start([] { return !StopSignals::requested(); })) {
    case ListenSession::Refused:
        return 1;
    case ListenSession::Stopped:
        return 0;
    case ListenSession::Started:
        break;
    }
    QEventLoop loop;
    QObject::connect(stopSignals.notifier(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    QObject::connect(&session, &ListenSession::failed, &loop, &QEventLoop::quit);
    loop.exec();
    // The session is destroyed before stopSignals, so the handlers stay installed while the files
    // close.
    return session.stop();
}

} // namespace corvane
