// The archive as the window reads it, on an archive of ten million frames (bench_big_archive.h):
//   summaries  built for the first time and rebuilt for a changed calibration (frames/s)
//   view       open, count, the frame at a place and the place of a frame (the navigator),
//              stepping frame by frame, the summaries of each zoom level and the frames of a
//              narrow view (the chart), the lowest/highest/mean of a period; resident memory
//
//   build/bin/corvane_archive_view_bench                         # both
//   CORVANE_BENCH_ONLY=rebuild build/bin/corvane_archive_view_bench
//   CORVANE_BENCH_FRAMES=1000000 ...                             # a smaller archive

#include "archive_view.h"
#include "bench_big_archive.h"
#include "bench_logs.h"
#include "summary_build.h"

#include <QRandomGenerator>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

using namespace corvane;

// Counts the CPU time of all the process's threads, so the figures include work done off the
// calling thread.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The shipped calibration with every offset moved: values differ in every bit.
Calibrator ChangedCalibration() {
    CalibTable table;
    const QString file =
        QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(CalibrationFileName));
    if (ReadCalibrationFile(file, table)) qFatal("cannot read %s", qPrintable(file));
    // Adding 0.5 to each A0 changes every calibrated value, so summaries built for the shipped
    // calibration cannot be kept and all of them are built again.
    for (CalibRecord& record : table)
        record.A0 += 0.5;
    return Calibrator(table);
}

// Example: 10,000,000 summarised frames in 20 s of wall time gives 500,000 frames/s. The CPU
// figure divides by process CPU seconds instead.
void Build(Archive& archive, const Calibrator& calibrator, const char* what) {
    qint64 longestGap = 0;
    QElapsedTimer sinceReport;
    SummaryBuildRequest request;
    request.calibrator = calibrator;
    // Returning true never stops the build. Because sinceReport starts just before BuildSummaries,
    // the longest gap also covers the wait before the first report.
    request.progress = [&](const LoadProgress&) {
        longestGap = std::max(longestGap, sinceReport.restart());
        return true;
    };
    QElapsedTimer timer;
    timer.start();
    sinceReport.start();
    const double cpu = CpuSeconds();
    const SummaryBuildResult result = BuildSummaries(archive, request);
    if (result.status != SummaryBuildResult::Done) qFatal("%s", qPrintable(result.error));
    const double s = double(timer.nsecsElapsed()) / 1e9;
    const double cpuS = CpuSeconds() - cpu;
    std::printf(
        "  summaries %s: %lld frames in %.2f s = %.0f frames/s (%.2f s CPU = %.0f frames a CPU second; "
        "progress at most %lld ms apart)\n",
        what, static_cast<long long>(result.summarised), s, double(result.summarised) / s, cpuS,
        double(result.summarised) / cpuS, static_cast<long long>(longestGap));
}

using bench::Timing;

void NavigatorFigures(ArchiveView& view, qint64 count) {
    // A fixed seed makes every run visit the same 200 places, so runs can be compared.
    QRandomGenerator random(7);
    Timing keyAt, indexOf, frameAt;
    for (int i = 0; i < 200; ++i) {
        // bounded(count) gives 0 to count-1, so places run from 1 to count, matching framesFrom(1,
        // 1) as the first frame.
        const qint64 index = 1 + qint64(random.bounded(quint64(count)));
        QElapsedTimer t;
        t.start();
        const auto key = view.keyAt(index);
        keyAt.add(t);
        if (!key) qFatal("%s", qPrintable(view.failure()));
        t.restart();
        // A round trip from place to frame key and back must give the same place, or the benchmark
        // stops.
        if (view.indexOf(*key) != index)
            qFatal("the place of frame %lld differs", static_cast<long long>(index));
        indexOf.add(t);
        t.restart();
        if (!view.framesFrom(index, 1)) qFatal("%s", qPrintable(view.failure()));
        frameAt.add(t);
    }
    std::printf(
        "  navigator: frame at a place %.2f ms (at most %.2f), place of a frame %.2f ms (at most %.2f), "
        "the frame on screen read %.2f ms (at most %.2f)\n",
        keyAt.median(), keyAt.most(), indexOf.median(), indexOf.most(), frameAt.median(), frameAt.most());
    QElapsedTimer t;
    t.start();
    // Reads one frame at a time from the middle: with 10,000,000 frames, these are places
    // 5,000,000 to 5,001,999.
    const qint64 from = count / 2;
    for (qint64 i = from; i < from + 2000; ++i)
        if (!view.framesFrom(i, 1)) qFatal("%s", qPrintable(view.failure()));
    std::printf("  stepping frame by frame: %.0f frames/s\n", 2000.0 / (double(t.nsecsElapsed()) / 1e9));
}

void ChartFigures(ArchiveView& view, const SatelliteTimeRange& span, std::uint32_t middle) {
    constexpr qint64 MostIntervals = 1000;
    constexpr qint64 MostFrames = 8000;
    // Widths in seconds: the whole span, then a year, 30 days, a week, a day and an hour.
    for (const qint64 width : {qint64(span.last - span.first), qint64(365) * 86400, qint64(30) * 86400,
                               qint64(7) * 86400, qint64(86400), qint64(3600)}) {
        // Centred on the frame in the middle, so that even an hour holds a pass.
        const qint64 first =
            std::clamp(qint64(middle) - width / 2, qint64(span.first), qint64(span.last) - width);
        // The centred window is clamped to stay inside the span. Example: span 1000 to 100000,
        // middle 99000, width 3600: 97200 is above 100000 - 3600, so the window is 96400 to 96400
        // + 3600.
        const SatelliteTimeRange range{std::uint32_t(first), std::uint32_t(first + width)};
        QElapsedTimer t;
        t.start();
        const auto frames = view.indexAtTime(range.first).value_or(0);
        // Asking for the place at last + 1 counts the frames in the last second. A failed lookup
        // counts as 0.
        const auto end = view.indexAtTime(range.last + 1).value_or(0);
        const qint64 inView = end - frames;
        QString what;
        // Up to 8000 frames are read as frames. Beyond that, the chart reads summaries instead, as
        // the window would.
        if (inView <= MostFrames) {
            const auto read = view.framesIn(range, MostFrames);
            if (!read) qFatal("%s", qPrintable(view.failure()));
            what = QStringLiteral("%1 frames").arg(read->store.count());
        } else {
            std::uint32_t level = SummaryLevels.back();
            // Takes the first level in SummaryLevels that gives at most 1000 intervals, else the
            // last level. For a week (604,800 s), a 600 s level would give 1008 intervals and be
            // passed over, while a 3600 s level would give 168.
            for (const std::uint32_t l : SummaryLevels)
                if (width / l <= MostIntervals) {
                    level = l;
                    break;
                }
            const auto rows = view.summaries(level, range);
            if (!rows) qFatal("%s", qPrintable(view.failure()));
            what = QStringLiteral("%1 intervals of %2 s").arg(rows->size()).arg(level);
        }
        const double readMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        // Timed apart from the read, because the lowest/highest/mean is a separate query on the
        // same range.
        const auto stats = view.stats(range);
        if (!stats) qFatal("%s", qPrintable(view.failure()));
        std::printf("  chart over %.1f days (%lld frames): %s in %.2f ms; lowest/highest/mean %.2f ms\n",
                    double(width) / 86400, static_cast<long long>(inView), qPrintable(what), readMs,
                    double(t.nsecsElapsed()) / 1e6);
    }
}

void ViewFigures(Archive& archive, const Calibrator& calibrator) {
    const qint64 before = bench::ResidentBytes();
    QElapsedTimer t;
    t.start();
    // The time taken to open the view includes the count, the span and the first frame read below.
    ArchiveView view(archive, calibrator);
    if (const auto error = view.open()) qFatal("%s", qPrintable(*error));
    const qint64 count = view.count();
    const auto span = view.span();
    const auto first = view.framesFrom(1, 1);
    if (!span || !first) qFatal("%s", qPrintable(view.failure()));
    std::printf("  view: open, count (%lld frames), span and the first frame in %.1f ms\n",
                static_cast<long long>(count), double(t.nsecsElapsed()) / 1e6);
    NavigatorFigures(view, count);
    // The middle frame's time is where every chart window is centred.
    const auto middle = view.keyAt(count / 2);
    if (!middle) qFatal("%s", qPrintable(view.failure()));
    ChartFigures(view, *span, middle->time);
    std::printf("  resident memory of the view and its reads: +%.1f MB\n",
                double(bench::ResidentBytes() - before) / 1e6);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString path = bench::EnsureBigArchive();
    std::printf("archive %s (%.0f MB)\n", qPrintable(path), double(QFileInfo(path).size()) / 1e6);
    Archive archive;
    // Opened for writing because the summaries may be built or rebuilt here.
    if (const auto error = archive.open(path, Archive::ReadWrite)) qFatal("%s", qPrintable(*error));
    const Calibrator shipped = bench::ShippedCalibration();
    QString error;
    // If the summaries are not ready for the shipped calibration, or the check fails, they are
    // built. On later runs this step is skipped.
    if (!SummariesReady(archive, shipped, &error).value_or(false)) Build(archive, shipped, "built");
    if (qEnvironmentVariable("CORVANE_BENCH_ONLY") == QLatin1String("rebuild")) {
        Build(archive, ChangedCalibration(), "rebuilt for a changed calibration");
        // Building back for the shipped calibration leaves the archive's summaries matching the
        // calibration that the view figures use.
        Build(archive, shipped, "rebuilt for the shipped calibration");
        return 0;
    }
    ViewFigures(archive, shipped);
    return 0;
}
