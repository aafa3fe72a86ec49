#include "chart_reduction.h"

#include "time_order.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace corvane {

namespace {

// One pixel column's share of the frames: its first, last, lowest and highest.
struct Column {
    std::size_t first = 0, last = 0, lowest = 0, highest = 0;
    double firstValue = 0, lastValue = 0, lowValue = 0, highValue = 0;

    void add(std::size_t r, double value) {
        if (first == 0 || value < lowValue) {
            lowest = r;
            lowValue = value;
        }
        if (first == 0 || value > highValue) {
            highest = r;
            highValue = value;
        }
        if (first == 0) {
            first = r;
            firstValue = value;
        }
        last = r;
        lastValue = value;
    }
    // The frames (or positions) of those points.
    void appendPositionsTo(std::vector<std::size_t>& positions) const {
        forEachPick([&](std::size_t r, double) { positions.push_back(r); });
    }
    // Its points in frame order, each frame once.
    void appendTo(QList<QPointF>& points) const {
        appendTo(points, [](std::size_t r) { return double(r); });
    }
    // The same with x of each point's position given by x.
    template <class X> void appendTo(QList<QPointF>& points, X x) const {
        forEachPick([&](std::size_t r, double value) { points.append(QPointF(x(r), value)); });
    }
    // f(frame, value) for its first, lowest and highest (in frame order) and last, each once.
    template <class F> void forEachPick(F f) const {
        const bool lowFirst = lowest <= highest;
        const std::pair<std::size_t, double> picks[4] = {
            {first, firstValue},
            lowFirst ? std::pair{lowest, lowValue} : std::pair{highest, highValue},
            lowFirst ? std::pair{highest, highValue} : std::pair{lowest, lowValue},
            {last, lastValue}};
        std::size_t previous = 0;
        for (const auto& [r, value] : picks) {
            if (r == previous) continue;
            f(r, value);
            previous = r;
        }
    }
};

void AppendFrame(QList<QPointF>& points, const ChannelColumn& values, std::size_t r) {
    points.append(QPointF(double(r), values(r)));
}

} // namespace

void StatsSum::add(double value) {
    if (!std::isfinite(value)) return;
    stats_.lowest = stats_.count == 0 ? value : std::min(stats_.lowest, value);
    stats_.highest = stats_.count == 0 ? value : std::max(stats_.highest, value);
    sum_ += value;
    ++stats_.count;
}

ValueStats StatsSum::result() const {
    ValueStats stats = stats_;
    if (stats.count > 0) stats.mean = double(sum_ / static_cast<long double>(stats.count));
    return stats;
}

FrameSpan FramesWithin(double from, double to, std::size_t count) {
    if (!(from <= to) || count == 0) return {1, 0};
    const double first = std::max(1.0, std::ceil(from));
    const double last = std::min(double(count), std::floor(to));
    if (first > last) return {1, 0};
    return {std::size_t(first), std::size_t(last)};
}

StatsSum SumOver(const ChannelColumn& values, FrameSpan span) {
    StatsSum stats;
    for (std::size_t r = span.first; r <= span.last && !span.empty(); ++r)
        stats.add(values(r));
    return stats;
}

ReducedPoints ReduceForView(const ChannelColumn& values, double from, double to, int columns) {
    ReducedPoints reduced;
    const std::size_t count = values.count();
    const FrameSpan span = FramesWithin(from, to, count);
    const std::size_t columnCount = std::size_t(std::max(columns, 1));
    // The neighbours: the frame before the range and the frame after it.
    const std::size_t before =
        span.empty() ? std::size_t(std::clamp(std::floor(from), 0.0, double(count))) : span.first - 1;
    const std::size_t after = span.empty() ? before + 1 : span.last + 1;
    reduced.points.reserve(qsizetype(std::min(span.size(), 4 * columnCount)) + 2);
    if (before >= 1) AppendFrame(reduced.points, values, before);
    StatsSum stats;
    if (span.size() <= columnCount) {
        for (std::size_t r = span.first; r <= span.last && !span.empty(); ++r) {
            const double value = values(r);
            reduced.points.append(QPointF(double(r), value));
            stats.add(value);
        }
    } else {
        const std::size_t n = span.size();
        Column column;
        std::size_t columnIndex = 0;
        for (std::size_t r = span.first; r <= span.last; ++r) {
            const std::size_t index = (r - span.first) * columnCount / n;
            if (index != columnIndex) {
                column.appendTo(reduced.points);
                column = Column();
                columnIndex = index;
            }
            const double value = values(r);
            column.add(r, value);
            stats.add(value);
        }
        column.appendTo(reduced.points);
    }
    if (after >= 1 && after <= count) AppendFrame(reduced.points, values, after);
    reduced.stats = stats.result();
    reduced.sum = stats;
    return reduced;
}

// Over time the columns are spans of time: positions (frames in time order) are dealt to the
// column their time falls in.
TimeReduced ReduceOverTime(const ChannelColumn& values, const TimeOrder& order, double from, double to,
                           int columns, double gap) {
    TimeReduced reduced;
    const std::size_t count = order.count();
    if (count == 0 || !(from <= to)) return reduced;
    const std::size_t first = order.lowerBound(from), last = order.upperBound(to);
    reduced.positions = {first, last};
    const std::size_t columnCount = std::size_t(std::max(columns, 1));
    const double span = std::max(to - from, 1e-9);
    const auto x = [&](std::size_t p) { return order.timeAt(p); };
    const auto value = [&](std::size_t p) { return values(order.frameAt(p)); };
    QList<QPointF> points;
    std::vector<std::size_t> positions; // of the points
    const auto add = [&](std::size_t p, double v) {
        points.append(QPointF(x(p), v));
        positions.push_back(p);
    };
    if (first > 1) add(first - 1, value(first - 1));
    StatsSum stats;
    if (first <= last && last - first + 1 <= columnCount) {
        for (std::size_t p = first; p <= last; ++p) {
            const double v = value(p);
            add(p, v);
            stats.add(v);
        }
    } else if (first <= last) {
        // The column of a position; it never goes down along the positions, so each column's
        // end is found by a binary search and its frames are read without their times.
        const auto columnOf = [&](std::size_t p) {
            return std::size_t(
                std::clamp((x(p) - from) / span * double(columnCount), 0.0, double(columnCount - 1)));
        };
        for (std::size_t p = first; p <= last;) {
            const std::size_t index = columnOf(p);
            std::size_t low = p + 1, high = last + 1; // the first position of a later column
            while (low < high) {
                const std::size_t middle = low + (high - low) / 2;
                if (columnOf(middle) == index)
                    low = middle + 1;
                else
                    high = middle;
            }
            Column column;
            for (; p < low; ++p) {
                const double v = value(p);
                column.add(p, v);
                stats.add(v);
            }
            column.appendTo(points, x);
            column.appendPositionsTo(positions);
        }
    }
    if (last < count) add(last + 1, value(last + 1));
    // The line breaks between two points where a pass begins between them: two frames in a row
    // lie further apart in time than a gap (two points of one pass may lie further apart than
    // that; the frames between them are still one line).
    const std::vector<std::size_t>& passStarts = order.passStarts(gap);
    QList<QPointF> segment;
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (i > 0) {
            const auto start =
                std::upper_bound(passStarts.begin(), passStarts.end(), positions[std::size_t(i - 1)]);
            if (start != passStarts.end() && *start <= positions[std::size_t(i)]) {
                reduced.segments.append(segment);
                segment.clear();
            }
        }
        segment.append(points[i]);
    }
    if (!segment.isEmpty()) reduced.segments.append(segment);
    reduced.stats = stats.result();
    reduced.sum = stats;
    return reduced;
}

} // namespace corvane
