#pragma once

#include "channel_column.h"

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

// Lowest, highest and mean of values added one at a time: the figures of a run of frames,
// extended when frames are appended, with the same result as summing the whole run afresh.
class StatsSum {
public:
    void add(double value); // a value that is not finite does not count
    ValueStats result() const;

private:
    ValueStats stats_;
    long double sum_ = 0;
};

// The statistics of a channel's values over the frames of span.
StatsSum SumOver(const ChannelColumn& values, FrameSpan span);

struct ReducedPoints {
    QList<QPointF> points; // x = frame number, y = the stored value at full precision
    ValueStats stats;      // of the frames within the range
    StatsSum sum;          // the same, to be extended
};

// The points that draw a channel's values over the x range [from, to] of a plot columns pixels wide.
// With no more frames in the range than columns, every frame in it is a point. With more, the
// frames in the range are dealt out in order, evenly, to the columns, and each column keeps
// its first, last, lowest and highest frame, in frame order, each once: the line covers the
// same pixels as the full one and every spike stays. The frame just before and just after the
// range, where there is one, are points too, so that the line runs on to the plot's edges.
ReducedPoints ReduceForView(const ChannelColumn& values, double from, double to, int columns);

class TimeOrder;

// What a plot whose x axis is satellite time draws: runs of points, x = time in seconds, the
// line broken between runs.
struct TimeReduced {
    QList<QList<QPointF>> segments;
    ValueStats stats; // of the frames within the range
    StatsSum sum;
    FrameSpan positions; // the positions in time order within the range
};

// The points that draw a channel's values over the times [from, to] of a plot columns pixels wide, the
// frames taken in the order of their time, each pixel column (a span of time) reduced as
// ReduceForView reduces them; the line breaks where a pass begins (a frame more than gap seconds
// after the frame before it in time), and only there.
TimeReduced ReduceOverTime(const ChannelColumn& values, const TimeOrder& order, double from, double to,
                           int columns, double gap);

} // namespace corvane
