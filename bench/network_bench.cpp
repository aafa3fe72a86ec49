// The network's frames in the archive:
//   - import of N frames (default 1,000,000) from a generated data export CSV against the import
//     of a KISS log of the same frames, each into a new archive (goal: at most 2 times);
//   - fetch of 100,000 frames from a telemetry endpoint on 127.0.0.1 that pages 100 at a time
//     (goal: 5,000 frames/s or more).
//
//   build/bin/corvane_network_bench [FRAMES] [FETCHED]

#include "archive_import.h"
#include "kiss_writer.h"
#include "network_fetch.h"
#include "telemetry_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

namespace {

using namespace corvane;

// Base of reception times in milliseconds since the epoch; frame i is received i seconds after it
// in both files and on the server.
constexpr qint64 Dec1Ms = 1796083200000; // 2026-12-01 00:00:00 UTC

// Full telemetry frame i (AX.25, no KISS), a minute of satellite time apart.
QByteArray Ax25(int i) {
    QByteArray frame = QByteArray::fromHex("A8989A92404062A082868440406303F0");
    const std::uint32_t t = 1254124800u + std::uint32_t(i) * 60;
    for (int b = 0; b < 4; ++b)
        frame += char(t >> (8 * b));
    for (int c = 0; c < 78; ++c)
        frame += char(c) + QByteArray(1, char(i & 0xFF)) + QByteArray(1, char((i >> 8) & 0xFF));
    return frame;
}

// Writes the same n frames twice; only a failure to open either file returns false, the writes
// themselves go unchecked.
bool WriteBoth(const QString& kiss, const QString& csv, int n) {
    QFile k(kiss), c(csv);
    if (!k.open(QIODevice::WriteOnly) || !c.open(QIODevice::WriteOnly)) return false;
    for (int i = 0; i < n; ++i) {
        const QByteArray ax25 = Ax25(i);
        std::string framed;
        const std::uint8_t port0 = 0;
        // One KISS record: its reception timestamp, FEND, port byte 0, the escaped frame, FEND.
        AppendKissTimestamp(framed, Dec1Ms + qint64(i) * 1000);
        framed += char(0xC0);
        AppendKissEscaped(framed, &port0, 1);
        AppendKissEscaped(framed, reinterpret_cast<const std::uint8_t*>(ax25.constData()),
                          std::size_t(ax25.size()));
        framed += char(0xC0);
        k.write(framed.data(), qint64(framed.size()));
        // One CSV line: the UTC reception time to the second, '|', then the frame in hex (508
        // characters for its 254 bytes).
        c.write(QDateTime::fromMSecsSinceEpoch(Dec1Ms + qint64(i) * 1000, Qt::UTC)
                    .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    .toLatin1() +
                '|' + ax25.toHex() + '\n');
    }
    return true;
}

// Only the import is timed, not the opening; each call is given its own archive path. On a failed
// open it returns -1 and leaves *added untouched.
double TimeImport(const QString& archivePath, const QString& file, qint64* added) {
    Archive archive;
    if (auto message = archive.open(archivePath, Archive::CreateOrOpen)) {
        std::fprintf(stderr, "%s\n", qPrintable(*message));
        return -1;
    }
    QElapsedTimer timer;
    timer.start();
    const ImportResult r = ImportLog(archive, {file});
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (r.status != ImportResult::Done) std::fprintf(stderr, "%s\n", qPrintable(r.error));
    *added = r.added;
    return seconds;
}

void Fetch(const QString& folder, int n) {
    testing::TelemetryServer server;
    if (!server.listen()) return;
    std::vector<testing::TelemetryServer::Item> items;
    items.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        items.push_back(
            {Ax25(i).toHex(), Dec1Ms + qint64(i) * 1000, i % 3 == 0 ? "DL1ABC-JN49fr" : "OK2XYZ-JN79"});
    server.setItems(std::move(items));
    server.setPageSize(100);
    server.setToken("benchtoken");
    Archive archive;
    if (archive.open(folder + QStringLiteral("/fetched.sqlite"), Archive::CreateOrOpen)) return;
    FetchRequest request;
    request.endpoint = QUrl(server.url());
    request.token = QStringLiteral("benchtoken");
    request.noradId = 99999;
    // The last item is at (n-1) s, so the end of the request lies one second past it.
    request.toMs = Dec1Ms + qint64(n) * 1000;
    QElapsedTimer timer;
    timer.start();
    const FetchResult r = FetchNetworkFrames(archive, request);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // The rate counts frames stored, not frames served.
    std::printf("fetch: %lld frames in %lld pages of 100 in %.2f s: %.0f frames/s (goal: 5000 or more)%s%s\n",
                static_cast<long long>(r.stored.added), static_cast<long long>(r.pages), seconds,
                double(r.stored.added) / seconds, r.error.isEmpty() ? "" : "; ", qPrintable(r.error));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // No checks on the counts; with a KISS import of 3 s and a CSV one of 5 s the ratio printed is
    // 1.67.
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int fetched = argc > 2 ? std::atoi(argv[2]) : 100000;
    QTemporaryDir dir;
    const QString kiss = dir.filePath(QStringLiteral("network.kss")),
                  csv = dir.filePath(QStringLiteral("export.csv"));
    if (!WriteBoth(kiss, csv, n)) return 1;
    qint64 fromKiss = 0, fromCsv = 0;
    const double kissSeconds = TimeImport(dir.filePath(QStringLiteral("kiss.sqlite")), kiss, &fromKiss);
    const double csvSeconds = TimeImport(dir.filePath(QStringLiteral("csv.sqlite")), csv, &fromCsv);
    std::printf(
        "import of %d frames: KISS log %.2f s (%lld added), data export CSV %.2f s (%lld added, with who "
        "heard each): %.2f times (goal: 2 or less)\n",
        n, kissSeconds, static_cast<long long>(fromKiss), csvSeconds, static_cast<long long>(fromCsv),
        csvSeconds / kissSeconds);
    Fetch(dir.path(), fetched);
    return 0;
}
