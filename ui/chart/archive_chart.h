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
    QString failure;                     // why it could not be read; empty when it was
};

// Reads what request asks for, on the archive's thread.
ArchiveChartSlice ReadArchiveChart(ArchiveView& view, const ArchiveChartRequest& request);

// How the window has a request read off its own thread: done runs later on the window's thread
// with the answer. A request may overtake one still waiting; the chart draws only the answer to
// its latest request.
using ArchiveChartReader =
    std::function<void(const ArchiveChartRequest& request, std::function<void(ArchiveChartSlice)> done)>;

} // namespace corvane
