#pragma once

#include "archive_view.h"
#include "chart_reduction.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace corvane {

// What the chart of an archive asks for as the user zooms and pans: the lines of its channels
// over a period of satellite time, as a plot columns pixels wide shows them. The archive is
// never held whole: the answer is read from its summaries at coarse zoom and from its single
// frames once the period holds few enough.
struct ArchiveChartRequest {
    QList<int> channels;    // the charted channel first, then those kept beside it
    std::uint32_t from = 0; // the period in view, inclusive
    std::uint32_t to = 0;
    int columns = 0;          // the plot's width in pixels
    double passGap = 600;     // seconds between frames beyond which the line breaks
    std::uint64_t serial = 0; // the chart's own number for the request, given back in the answer
    // The most frames read singly; below 0 as the plot's columns call for (and for a period of an
    // hour or two up to ArchiveChartMostFrames, however many that is). Tests and benchmarks set it.
    qint64 mostFrames = -1;
};

// One channel's line over the period: runs of points (x = satellite time in seconds, y = value),
// broken between passes, and the figures of the period's frames.
struct ArchiveChartLine {
    QList<QList<QPointF>> segments;
    ValueStats stats;
};

struct ArchiveChartSlice {
    std::uint64_t serial = 0;
    std::vector<ArchiveChartLine> lines; // one per requested channel, in the request's order
    qint64 frames = 0;                   // the frames in the period
    bool singleFrames = false;           // the points are frames, not summaries' intervals
    std::uint32_t level = 0;             // else the intervals' width in seconds (SummaryLevels)
    QString failure;                     // why it could not be read; empty when it was
};

// When the chart reads single frames rather than summaries: while the frames around the period
// number at most this many a plot column, or this many in all (reading and decoding a frame costs
// far more than reading a summary's row, so a few thousand are read at most; at four a column
// the reduced frames draw every frame there is).
constexpr qint64 ArchiveChartFramesPerColumn = 4;
constexpr qint64 ArchiveChartLeastFrames = 2000;
// A period of an hour or two is read frame by frame up to this many, however many it holds.
constexpr qint64 ArchiveChartMostFrames = 100000;

// Reads what request asks for, on the archive's thread: the finest summaries whose intervals in
// the period number at most its columns, each drawn as a stroke from its lowest to its highest
// value, or the frames themselves once few enough are around the period; the figures of each
// line exact over the period's frames. A failure is said in the answer's failure.
ArchiveChartSlice ReadArchiveChart(ArchiveView& view, const ArchiveChartRequest& request);

// How the window has a request read off its own thread: done runs later on the window's thread
// with the answer. A request may overtake one still waiting; the chart draws only the answer to
// its latest request.
using ArchiveChartReader =
    std::function<void(const ArchiveChartRequest& request, std::function<void(ArchiveChartSlice)> done)>;

} // namespace corvane
