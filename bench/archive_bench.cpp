// The station archive's figures (docs/performance.md), each measured beside what it is held
// against:
//   import   corvane-decode --archive A --import on the 100 MB benchmark log, new, again (all
//            duplicates) and into an archive whose summaries it keeps, against corvane-decode converting the
//            same log, in turn in each round; the archive's size against the bytes of its frames; peak memory
//            of each process
//   read     an archive of 1,000,000 frames (built once from generated logs, kept beside the
//            programs): open, count, read into a store (what the window does), the longest gap
//            between progress reports, the memory the store takes; its size
//
//   build/bin/corvane_archive_bench                    # both (after ./test)
//   CORVANE_BENCH_ONLY=import build/bin/corvane_archive_bench
//   CORVANE_BENCH_MB=20 CORVANE_BENCH_ROUNDS=5 ...     # another log size, more rounds

#include "archive.h"
#include "archive_import.h"
#include "archive_reader.h"
#include "bench_archive.h"
#include "summary_build.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using namespace corvane;

// A program run to its end: its times and its peak resident memory.
struct Run {
    double wallS = 0, cpuS = 0, peakMB = 0;
};

Run Spawn(const QStringList& args) {
    std::vector<QByteArray> storage;
    std::vector<char*> argv;
    storage.reserve(std::size_t(args.size()));
    argv.reserve(std::size_t(args.size()) + 1);
    for (const QString& a : args)
        storage.push_back(QFile::encodeName(a));
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer wall;
    wall.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        qFatal("cannot run %s", argv[0]);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) qFatal("%s failed", argv[0]);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {double(wall.nsecsElapsed()) / 1e9, seconds(usage.ru_utime) + seconds(usage.ru_stime),
            double(usage.ru_maxrss) / 1024.0};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString Program(const char* name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(name));
}

void RemoveArchive(const QString& path) {
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// A new archive whose summaries the import keeps: built (empty) with the shipped calibration, as
// the window's first Show Archive does.
void StartSummaries(const QString& path) {
    CalibTable table;
    if (ReadCalibrationFile(Program(CalibrationFileName), table)) qFatal("cannot read the calibration");
    Archive archive;
    if (archive.open(path, Archive::CreateOrOpen)) qFatal("cannot create %s", qPrintable(path));
    SummaryBuildRequest request;
    request.calibrator = Calibrator(table);
    if (BuildSummaries(archive, request).status != SummaryBuildResult::Done)
        qFatal("cannot start the summaries");
}

qint64 FileBytes(const QString& archive) {
    return QFileInfo(archive).size() + QFileInfo(archive + QStringLiteral("-wal")).size();
}

// The bytes of the frames an archive holds, counted by SQLite.
qint64 FrameBytes(Archive& archive) {
    QSqlQuery query(archive.database());
    if (!query.exec(QStringLiteral("SELECT sum(length(bytes)) FROM frame")) || !query.next())
        qFatal("cannot count");
    return query.value(0).toLongLong();
}

int EnvOr(const char* name, int fallback) {
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : fallback;
}

void ImportFigures() {
    const QString log = bench::EnsureLog(qint64(EnvOr("CORVANE_BENCH_MB", 100)) * 1000 * 1000);
    const QString decode = Program("corvane-decode");
    const QString archive = Program("bench-import.sqlite");
    std::printf("import of %s (%.0f MB)\n", qPrintable(log), double(QFileInfo(log).size()) / 1e6);
    Spawn({decode, QStringLiteral("--locale"), QStringLiteral("de_DE"), log}); // the page cache warm
    std::vector<double> convert, fresh, again, freshRatio, againRatio, summarised;
    for (int round = 1; round <= EnvOr("CORVANE_BENCH_ROUNDS", 3); ++round) {
        const Run c = Spawn({decode, QStringLiteral("--locale"), QStringLiteral("de_DE"), log});
        RemoveArchive(archive);
        const Run n = Spawn({decode, QStringLiteral("--archive"), archive, QStringLiteral("--import"), log});
        const Run d = Spawn({decode, QStringLiteral("--archive"), archive, QStringLiteral("--import"), log});
        RemoveArchive(archive);
        StartSummaries(archive);
        const Run s = Spawn({decode, QStringLiteral("--archive"), archive, QStringLiteral("--import"), log});
        std::printf(
            "  round %d: convert %.2f s (%.2f s CPU, %.0f MB); import %.2f s (%.2f s CPU, %.0f MB) = %.2fx; "
            "again %.2f s (%.2f s CPU, %.0f MB) = %.2fx; with summaries kept %.2f s (%.2f s CPU, %.0f MB) = "
            "%.2fx\n",
            round, c.wallS, c.cpuS, c.peakMB, n.wallS, n.cpuS, n.peakMB, n.wallS / c.wallS, d.wallS, d.cpuS,
            d.peakMB, d.wallS / c.wallS, s.wallS, s.cpuS, s.peakMB, s.wallS / c.wallS);
        summarised.push_back(s.wallS / c.wallS);
        convert.push_back(c.wallS);
        fresh.push_back(n.wallS);
        again.push_back(d.wallS);
        freshRatio.push_back(n.wallS / c.wallS);
        againRatio.push_back(d.wallS / c.wallS);
    }
    std::printf(
        "  median: convert %.2f s, import %.2f s (%.2fx), again %.2f s (%.2fx), with summaries kept %.2fx\n",
        Median(convert), Median(fresh), Median(freshRatio), Median(again), Median(againRatio),
        Median(summarised));

    // The size closed, and open with its write-ahead log right after an import.
    Archive closed;
    if (closed.open(archive, Archive::ReadOnly)) qFatal("cannot open %s", qPrintable(archive));
    const qint64 frameBytes = FrameBytes(closed);
    std::printf("  archive %.1f MB for %.1f MB of frames (%lld frames): %.3f times\n",
                double(QFileInfo(archive).size()) / 1e6, double(frameBytes) / 1e6,
                static_cast<long long>(closed.frameCount().value_or(0)),
                double(QFileInfo(archive).size()) / double(frameBytes));
    closed.close();
    RemoveArchive(archive);
    Archive open;
    if (open.open(archive, Archive::CreateOrOpen)) qFatal("cannot create %s", qPrintable(archive));
    if (ImportLog(open, {log}).status != ImportResult::Done) qFatal("import failed");
    std::printf("  open after the import: %.1f MB with its write-ahead log (%.1f MB): %.3f times\n",
                double(FileBytes(archive)) / 1e6,
                double(QFileInfo(archive + QStringLiteral("-wal")).size()) / 1e6,
                double(FileBytes(archive)) / double(frameBytes));
    open.close();
    RemoveArchive(archive);
}

void ReadFigures() {
    const QString path = bench::EnsureMillionFrameArchive();
    std::printf("read of %s\n", qPrintable(path));
    for (int round = 1; round <= EnvOr("CORVANE_BENCH_ROUNDS", 3); ++round) {
        QElapsedTimer timer;
        timer.start();
        Archive archive;
        if (archive.open(path, Archive::ReadOnly)) qFatal("cannot open %s", qPrintable(path));
        const double openMs = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        const qint64 count = archive.frameCount().value_or(0);
        const double countMs = double(timer.nsecsElapsed()) / 1e6;
        const qint64 before = bench::ResidentBytes();
        qint64 firstGap = -1, longestGap = 0; // the first includes counting the frames and the query's start
        QElapsedTimer sinceReport;
        ArchiveReadRequest request;
        request.progress = [&](const LoadProgress&) {
            const qint64 gap = sinceReport.restart();
            if (firstGap < 0)
                firstGap = gap;
            else
                longestGap = std::max(longestGap, gap);
            return true;
        };
        timer.restart();
        sinceReport.start();
        const ArchiveReadResult read = ReadArchive(archive, request);
        const double readS = double(timer.nsecsElapsed()) / 1e9;
        if (read.status != ArchiveReadResult::Done) qFatal("%s", qPrintable(read.error));
        std::printf(
            "  round %d: open %.1f ms, count %lld frames %.1f ms, read into a store %.2f s (progress first "
            "after %lld ms, then at most %lld ms apart), resident memory +%.0f MB (store %.0f MB, reception "
            "times %.0f MB)\n",
            round, openMs, static_cast<long long>(count), countMs, readS, static_cast<long long>(firstGap),
            static_cast<long long>(longestGap), double(bench::ResidentBytes() - before) / 1e6,
            double(read.frames.bytes()) / 1e6, double(read.receivedMs.capacity() * sizeof(qint64)) / 1e6);
        if (round == 1) {
            const qint64 frameBytes = FrameBytes(archive);
            std::printf("  archive %.1f MB for %.1f MB of frames: %.3f times\n",
                        double(FileBytes(path)) / 1e6, double(frameBytes) / 1e6,
                        double(FileBytes(path)) / double(frameBytes));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString only = qEnvironmentVariable("CORVANE_BENCH_ONLY");
    if (only.isEmpty() || only == QLatin1String("import")) ImportFigures();
    if (only.isEmpty() || only == QLatin1String("read")) ReadFigures();
    return 0;
}
