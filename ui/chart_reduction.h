#pragma once

#include "frame_table.h"

#include <QList>
#include <QPointF>

#include <cstddef>

namespace corvane {

// The whole frames first to last (1-based, inclusive) of a log; empty when last < first.
struct FrameSpan {
    std::size_t first = 1;
    std::size_t last = 0;

    bool empty() const { return last < first; }
    std::size_t size() const { return empty() ? 0 : last - first + 1; }
};

// The frames whose numbers lie in the x range [from, to] of a frame axis, of a log of count.
FrameSpan FramesWithin(double from, double to, std::size_t count);

// Lowest, highest and mean of the finite values of a run of frames; count 0 when there is none.
struct ValueStats {
    std::size_t count = 0;
    double lowest = 0;
    double highest = 0;
    double mean = 0;
};

// The statistics of channel over the frames of span.
ValueStats StatsOver(const FrameTable& frames, int channel, FrameSpan span);

struct ReducedPoints {
    QList<QPointF> points; // x = frame number, y = the stored value at full precision
    ValueStats stats;      // of the frames within the range
};

// The points that draw channel over the x range [from, to] of a plot columns pixels wide.
// With no more frames in the range than columns, every frame in it is a point. With more, the
// frames in the range are dealt out in order, evenly, to the columns, and each column keeps
// its first, last, lowest and highest frame, in frame order, each once: the line covers the
// same pixels as the full one and every spike stays. The frame just before and just after the
// range, where there is one, are points too, so that the line runs on to the plot's edges.
ReducedPoints ReduceForView(const FrameTable& frames, int channel, double from, double to, int columns);

// The whole log reduced for a plot columns pixels wide (from frame 1 to the last).
QList<QPointF> ChartPoints(const FrameTable& frames, int channel, int columns, double* low, double* high);

} // namespace corvane
