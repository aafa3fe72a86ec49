// What the history chart reads of an archive for a view (ReadArchiveChart), on the archive of ten
// million frames (bench_big_archive.h): the whole span, a year, a month, a day and one pass, for
// the charted channel alone and with three kept beside it, each at a number of places across the
// ten years; median and longest time, what was read (intervals of a level, or frames) and the
// points drawn. Every zoom and pan of the chart is one such read: the goal is 50 ms at most.
//
//   build/bin/corvane_chart_read_bench
//   CORVANE_BENCH_COLUMNS=600 build/bin/corvane_chart_read_bench   # another plot width (1000)
//
// It reads the archive only; the archive and its summaries (with the shipped calibration) are
// made by corvane_archive_view_bench when missing.

#include "archive_chart.h"
#include "archive_view.h"
#include "bench_big_archive.h"
#include "bench_logs.h"
#include "summary_build.h"

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

namespace {

using namespace corvane;

constexpr int Places = 15; // places in the archive each view is read at

using bench::Timing;

qsizetype Points(const ArchiveChartSlice& slice) {
    qsizetype n = 0;
    for (const ArchiveChartLine& line : slice.lines)
        for (const QList<QPointF>& run : line.segments)
            n += run.size();
    return n;
}

// The period of width at Places places spread over the span (the first always at its start), or
// the whole span as many times.
std::vector<SatelliteTimeRange> PeriodsOf(ArchiveView& view, const SatelliteTimeRange& span, qint64 width,
                                          bool pass) {
    if (width <= 0) return std::vector<SatelliteTimeRange>(Places, span);
    std::vector<SatelliteTimeRange> periods;
    QRandomGenerator random(11);
    const qint64 count = view.count();
    for (int i = 0; i < Places; ++i) {
        qint64 first = qint64(span.first) + qint64(random.bounded(quint64(span.last - span.first - width)));
        if (pass) { // the first frame of a pass: a frame whose place is a whole number of passes
            const qint64 index =
                qint64(random.bounded(quint64(count / bench::FramesAPass))) * bench::FramesAPass;
            const auto key = view.keyAt(index + 1);
            if (!key) qFatal("%s", qPrintable(view.failure()));
            first = key->time;
        }
        periods.push_back({std::uint32_t(first), std::uint32_t(first + width)});
    }
    return periods;
}

void Figures(ArchiveView& view, const SatelliteTimeRange& span, int columns) {
    struct View {
        const char* name;
        qint64 width; // 0: the whole span
        bool pass = false;
    };
    const View views[] = {{"whole span", 0},
                          {"a year", qint64(365) * 86400},
                          {"a month", qint64(30) * 86400},
                          {"a day", 86400},
                          {"one pass", 2 * (bench::FramesAPass - 1), true}};
    for (const QList<int>& channels : {QList<int>{4}, QList<int>{4, 12, 30, 60}}) {
        for (const View& v : views) {
            Timing timing;
            qint64 frames = 0;
            qsizetype points = 0;
            QString read;
            for (const SatelliteTimeRange& period : PeriodsOf(view, span, v.width, v.pass)) {
                ArchiveChartRequest request;
                request.channels = channels;
                request.from = period.first;
                request.to = period.last;
                request.columns = columns;
                QElapsedTimer t;
                t.start();
                const ArchiveChartSlice slice = ReadArchiveChart(view, request);
                timing.ms.push_back(double(t.nsecsElapsed()) / 1e6);
                if (!slice.failure.isEmpty()) qFatal("%s", qPrintable(slice.failure));
                frames = std::max(frames, slice.frames);
                points = std::max(points, Points(slice));
                read = slice.singleFrames ? QStringLiteral("frames")
                                          : QStringLiteral("intervals of %1 s").arg(slice.level);
            }
            std::printf("  %d channel%s, %-10s: median %6.2f ms, at most %6.2f ms (%zu reads; up to %lld "
                        "frames in view, %lld points; %s)\n",
                        int(channels.size()), channels.size() == 1 ? " " : "s", v.name, timing.median(),
                        timing.most(), timing.ms.size(), static_cast<long long>(frames),
                        static_cast<long long>(points), qPrintable(read));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString beside =
        QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral("bench-archive-%1M.sqlite").arg(bench::BigArchiveFrames / 1000000));
    // An archive beside the program is only read (others may be reading it); made when missing.
    const QString path = QFile::exists(beside) ? beside : bench::EnsureBigArchive();
    Archive archive;
    if (const auto error = archive.open(path, Archive::ReadOnly)) qFatal("%s", qPrintable(*error));
    const Calibrator shipped = bench::ShippedCalibration();
    QString error;
    if (!SummariesReady(archive, shipped, &error).value_or(false))
        qFatal("the summaries of %s are not built with the shipped calibration: run "
               "corvane_archive_view_bench once",
               qPrintable(path));
    const int columns = qEnvironmentVariableIntValue("CORVANE_BENCH_COLUMNS") > 0
                            ? qEnvironmentVariableIntValue("CORVANE_BENCH_COLUMNS")
                            : 1000;
    const qint64 before = bench::ResidentBytes();
    ArchiveView view(archive, shipped);
    if (const auto failure = view.open()) qFatal("%s", qPrintable(*failure));
    const auto span = view.span();
    if (!span) qFatal("%s", qPrintable(view.failure()));
    std::printf("archive %s: %lld frames; the chart's reads of a plot %d columns wide\n", qPrintable(path),
                static_cast<long long>(view.count()), columns);
    Figures(view, *span, columns);
    std::printf("  resident memory of the view and its reads: +%.1f MB\n",
                double(bench::ResidentBytes() - before) / 1e6);
    return 0;
}
