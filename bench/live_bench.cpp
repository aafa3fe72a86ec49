// Live reception at full speed: a local KISS TCP server replays a log as fast as the client takes
// it in, then closes the connection.
//   - corvane-decode --listen (a process of its own): MB/s from the connection to the moment it
//     reports the connection closed (every byte taken in, the log and the CSV written), and its
//     CPU time;
//   - the window listening (in this process, headless): MB/s the same way, and the longest stall
//     of its event loop meanwhile.
//
//   QT_QPA_PLATFORM=offscreen build/bin/corvane_live_bench [LOG]   (default: the 100 MB bench log)

#include "bench_logs.h"
#include "bench_window.h"
#include "form1.h"
#include "listen_dialog.h"
#include "live_indicator.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {

using namespace corvane;
using namespace corvane::bench;

// Milliseconds on the steady clock: only the difference of two calls means anything, and it is
// never thrown off by changes to the wall clock, so the accept time taken on the server's thread
// and the end time taken here can be subtracted.
qint64 NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// User plus system time; the microsecond parts are added before dividing, so a sum over a million
// still comes out right.
double CpuSeconds(const rusage& r) {
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Replays the log to every client on a thread of its own, as fast as the client reads, then
// closes the connection.
class ReplayServer {
public:
    // The server is moved to its thread before that thread starts, and listen() runs there with a
    // blocking call, so port() is already valid when the constructor returns and every socket it
    // accepts is served on that thread, not on the caller's event loop.
    explicit ReplayServer(QByteArray log) : log_(std::move(log)) {
        server_.moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            &server_, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }
    ~ReplayServer() {
        // Closing goes through the server's own thread while its loop still runs; a blocking call
        // queued after quit() would never be served.
        QMetaObject::invokeMethod(
            &server_, [this] { server_.close(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    quint16 port() const { return port_; }
    qint64 acceptedAtMs() const { return acceptedAt_; }
    // The processor time the server's thread took, once it has sent everything.
    double cpuSeconds() const { return cpuSeconds_; }

private:
    // One write is at most 1 MiB; refill stops adding once 4 pieces wait, so the socket's buffer
    // stays under 5 MiB (3.5 waiting plus one more is 4.5, then it stops).
    static constexpr qint64 Piece = qint64(1) << 20;

    void listen() {
        server_.listen(QHostAddress::LocalHost, 0);
        port_ = server_.serverPort();
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // Each connection gets its own count of bytes sent, shared by the copies of refill
            // through the pointer.
            QTcpSocket* client = server_.nextPendingConnection();
            acceptedAt_ = NowMs();
            auto sent = std::make_shared<qint64>(0);
            auto refill = [this, client, sent] {
                while (*sent < log_.size() && client->bytesToWrite() < 4 * Piece) {
                    const qint64 n = std::min(Piece, log_.size() - *sent);
                    client->write(log_.constData() + *sent, n);
                    *sent += n;
                }
                // Only when the whole log is written and flushed is the connection closed and the
                // thread's CPU time read, so that time covers the whole replay.
                if (*sent == log_.size() && client->bytesToWrite() == 0 && client->isOpen()) {
                    client->disconnectFromHost();
                    rusage self{};
                    getrusage(RUSAGE_THREAD, &self);
                    cpuSeconds_ = CpuSeconds(self);
                }
            };
            // Every bytesWritten tops the buffer up again; the first call starts the replay.
            QObject::connect(client, &QTcpSocket::bytesWritten, client, refill);
            refill();
        });
    }

    QByteArray log_;
    QThread thread_;
    QTcpServer server_;
    // Written on the server's thread and read on the main one.
    std::atomic<quint16> port_ = 0;
    std::atomic<qint64> acceptedAt_ = 0;
    std::atomic<double> cpuSeconds_ = 0;
};

void CommandLine(const QByteArray& log, const QString& folder) {
    ReplayServer server(log);
    QProcess decode;
    const QString recording = QDir(folder).filePath(QStringLiteral("cli.kss"));
    decode.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("corvane-decode")),
                 {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(server.port()), recording});
    qint64 doneAt = 0;
    QByteArray errors;
    // The time is taken when the decoder reports the closed connection, not when it exits; SIGINT
    // then ends it, and its exit ends the loop.
    QObject::connect(&decode, &QProcess::readyReadStandardError, [&] {
        errors += decode.readAllStandardError();
        if (!doneAt && errors.contains("connection closed")) {
            doneAt = NowMs();
            ::kill(pid_t(decode.processId()), SIGINT);
        }
    });
    rusage before{}, after{};
    // Children's usage counts only children that have ended and been waited for, so the difference
    // after the process finishes is the decoder's CPU alone.
    getrusage(RUSAGE_CHILDREN, &before);
    QEventLoop loop;
    QObject::connect(&decode, &QProcess::finished, &loop, &QEventLoop::quit);
    loop.exec();
    getrusage(RUSAGE_CHILDREN, &after);
    // From accept to the message: accepted at 1000 ms and done at 3500 ms gives 2.5 s, and a 100
    // MB log then reads 40 MB/s.
    const double seconds = double(doneAt - server.acceptedAtMs()) / 1000;
    std::printf("corvane-decode --listen: %.2f s to take in %.1f MB: %.0f MB/s; %.2f s of CPU\n", seconds,
                double(log.size()) / 1e6, double(log.size()) / 1e6 / seconds,
                CpuSeconds(after) - CpuSeconds(before));
    std::printf("  %s", decode.readAllStandardOutput().constData());
}

// Answers every listen prompt at once with the given address and recording, so triggering the
// listen action needs no user.
class Answer final : public ListenDialog {
public:
    explicit Answer(ListenChoice choice) : choice_(std::move(choice)) {}
    std::optional<ListenChoice> ask(QWidget*, const ListenChoice&) override { return choice_; }

private:
    ListenChoice choice_;
};

void Window(const QByteArray& log, const QString& folder) {
    ReplayServer server(log);
    Answer answer(
        {{QStringLiteral("127.0.0.1"), server.port()}, QDir(folder).filePath(QStringLiteral("window.kss"))});
    Form1Setup setup = bench::WindowSetup(folder);
    setup.listenDialog = &answer;
    Form1 form(setup);
    form.show();
    // A window that has been on screen for a while: painted, its chart drawn once.
    const QString sample = QDir(folder).filePath(QStringLiteral("sample.kss"));
    // A small sample log is opened and the loop left to run for 500 ms, so the measure starts on a
    // window already painted.
    QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/data/samples/pass.kss"), sample);
    form.openLogFile(sample);
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
    auto* status = form.findChild<LiveIndicator*>(QStringLiteral("LiveStatus"));
    qint64 lastTick = NowMs(), longestStall = 0, doneAt = 0;
    // A 1 ms timer: a gap between its timeouts much longer than that is the time the event loop
    // was busy elsewhere.
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = NowMs();
        if (now - lastTick > 50 && qEnvironmentVariableIsSet("CORVANE_BENCH_VERBOSE"))
            std::printf("  stall of %lld ms, with %zu frames in the store\n", now - lastTick,
                        form.module().FrameCount());
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });
    QEventLoop loop;
    QObject::connect(status, &LiveIndicator::textShown, [&](const QString& text) {
        if (!doneAt && text.contains(QStringLiteral("connection closed"))) {
            doneAt = NowMs();
            loop.quit();
        }
    });
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    form.findChild<QAction*>(QStringLiteral("MenuFileListen"))->trigger();
    // The tick is reset after the trigger, so the settling time and the trigger call itself are
    // not counted as a stall.
    lastTick = NowMs();
    ticker.start();
    loop.exec();
    ticker.stop();
    getrusage(RUSAGE_SELF, &after);
    form.findChild<QAction*>(QStringLiteral("MenuFileStopListening"))->trigger();
    // The whole process's CPU less the replay thread's leaves the window's share.
    const double seconds = double(doneAt - server.acceptedAtMs()) / 1000;
    std::printf(
        "window: %.2f s to take in %.1f MB: %.0f MB/s; %.2f s of CPU; %zu frames; longest event-loop stall "
        "%lld ms\n",
        seconds, double(log.size()) / 1e6, double(log.size()) / 1e6 / seconds,
        CpuSeconds(after) - CpuSeconds(before) - server.cpuSeconds(), form.module().FrameCount(),
        longestStall);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The log is read whole into memory once and replayed to both clients; both write into one
    // temporary folder, removed on return.
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : EnsureLog(qint64(100) * 1000 * 1000);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray log = file.readAll();
    QTemporaryDir folder;
    CommandLine(log, folder.path());
    Window(log, folder.path());
    return 0;
}
