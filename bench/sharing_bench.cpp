// Sharing a backlog: 10,000 frames waiting in the queue of a station archive drain to a local
// server that answers as the SatNOGS database does (201, at once, on a thread of its own).
//   - frames per second from the start of the uploader until nothing waits (goal: 200 or more);
//   - CPU time of the uploader's thread per frame (the queue, the form, the requests' side on
//     this thread), and of the queue alone (reading the waiting frames and recording each
//     answer, without the network; goal: 1 ms or less a frame);
//   - the longest stall of the event loop meanwhile (a window would show it; goal: under 50 ms);
//   - the dry run's drain to a file, for comparison.
//
//   build/bin/corvane_sharing_bench [FRAMES]   (default 10000)

#include "archive_writer.h"
#include "share_queue.h"
#include "sids_server.h"
#include "uploader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

using namespace corvane;

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// An archive of n frames, all queued for sharing.
bool MakeBacklog(const QString& path, int n) {
    Archive archive;
    if (auto message = archive.open(path, Archive::CreateOrOpen)) {
        std::fprintf(stderr, "%s\n", qPrintable(*message));
        return false;
    }
    ArchiveWriter writer(archive);
    if (!writer.start({FrameSource::Log, QStringLiteral("/bench/pass.kss")}) || !writer.beginBatch())
        return false;
    const QByteArray header = QByteArray::fromHex("00A8989A92404062A082868440406303F0");
    for (int i = 0; i < n; ++i) {
        QByteArray frame = header;
        const std::uint32_t t = 1254124800u + std::uint32_t(i);
        for (int b = 0; b < 4; ++b)
            frame += char(t >> (8 * b));
        for (int c = 0; c < 78; ++c)
            frame += char(c) + QByteArray(1, char(i & 0xFF)) + QByteArray(1, char(c));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.constData());
        if (!writer.add({bytes, int(frame.size()), t, 1254124800042 + qint64(i) * 1000})) return false;
    }
    if (!writer.commitBatch()) return false;
    ShareQueue queue(archive);
    return queue.queueArchived() == n;
}

StationSettings Station(const QString& url) {
    StationSettings station;
    station.callSign = QStringLiteral("DL1ABC");
    station.position = StationPosition{49.73145, 8.95564};
    station.noradId = 99999;
    station.serverUrl = url;
    station.sharing = true;
    return station;
}

struct Drain {
    double seconds = 0;
    double cpuSeconds = 0; // this thread's
    qint64 longestStallMs = 0;
    int stallsOver50Ms = 0;
    ShareCounts counts;
};

Drain DrainTo(const QString& archive, const QString& url) {
    Drain drain;
    Uploader uploader(archive, Station(url));
    QElapsedTimer clock, sinceTick;
    QTimer tick; // every ms: the gaps between ticks are the event loop's stalls
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.restart();
        drain.longestStallMs = std::max(drain.longestStallMs, gap);
        drain.stallsOver50Ms += gap > 50 ? 1 : 0;
    });
    const double cpu = ThreadCpuSeconds();
    clock.start();
    sinceTick.start();
    tick.start(1);
    if (auto message = uploader.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(*message));
        return drain;
    }
    QEventLoop loop;
    QObject::connect(&uploader, &Uploader::drained, &loop, &QEventLoop::quit);
    QObject::connect(&uploader, &Uploader::failed, &loop, &QEventLoop::quit);
    loop.exec();
    drain.seconds = double(clock.nsecsElapsed()) / 1e9;
    drain.cpuSeconds = ThreadCpuSeconds() - cpu;
    drain.counts = uploader.counts();
    return drain;
}

// The queue alone: every waiting frame read in pages and its answer recorded, as the uploader
// does, without a network.
double QueueCpuSeconds(const QString& path) {
    Archive archive;
    if (archive.open(path, Archive::ReadWrite)) return -1;
    ShareQueue queue(archive);
    const double cpu = ThreadCpuSeconds();
    qint64 after = 0;
    for (;;) {
        const auto frames = queue.waiting(after, 256);
        if (!frames || frames->empty()) break;
        // One answer a transaction: the uploader's slowest case, an answer at a time.
        for (const QueuedFrame& frame : *frames)
            queue.record({{frame.id, true, {}, 1254124800042}});
        after = frames->back().id;
    }
    return ThreadCpuSeconds() - cpu;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    QTemporaryDir dir;
    const QString http = dir.filePath(QStringLiteral("http.sqlite")),
                  file = dir.filePath(QStringLiteral("file.sqlite")),
                  queue = dir.filePath(QStringLiteral("queue.sqlite"));
    for (const QString& path : {http, file, queue})
        if (!MakeBacklog(path, n)) return 1;

    QThread serverThread;
    serverThread.start();
    auto* server = new testing::SidsServer;
    server->moveToThread(&serverThread);
    bool listening = false;
    QMetaObject::invokeMethod(
        server, [&] { listening = server->listen(); }, Qt::BlockingQueuedConnection);
    if (!listening) return 1;

    const Drain toServer = DrainTo(http, server->url());
    qint64 received = 0;
    QMetaObject::invokeMethod(
        server, [&] { received = qint64(server->accepted().size()); }, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(
        server, [&] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    const Drain toFile =
        DrainTo(file, QUrl::fromLocalFile(dir.filePath(QStringLiteral("out.txt"))).toString());
    const double queueCpu = QueueCpuSeconds(queue);

    std::printf("Sharing a backlog of %d frames\n", n);
    std::printf("  to a local server:   %.2f s, %.0f frames/s (goal >= 200); server took %lld; %s\n",
                toServer.seconds, n / toServer.seconds, static_cast<long long>(received),
                qPrintable(ShareCountsText(toServer.counts)));
    std::printf(
        "    uploader's thread: %.3f ms CPU a frame; longest event-loop stall %lld ms (goal < 50), %d over "
        "50 ms\n",
        1000 * toServer.cpuSeconds / n, static_cast<long long>(toServer.longestStallMs),
        toServer.stallsOver50Ms);
    std::printf("  the queue alone:     %.3f ms CPU a frame (goal <= 1 ms)\n", 1000 * queueCpu / n);
    std::printf("  dry run to a file:   %.2f s, %.0f frames/s; %.3f ms CPU a frame; longest stall %lld ms\n",
                toFile.seconds, n / toFile.seconds, 1000 * toFile.cpuSeconds / n,
                static_cast<long long>(toFile.longestStallMs));
    return toServer.counts.shared == n && received == n ? 0 : 1;
}
