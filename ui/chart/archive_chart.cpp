// The chart's lines over an archive, read without holding it: the summaries' intervals at coarse
// zoom, the frames themselves once few enough are in view.
#include "archive_chart.h"

#include "time_order.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr std::uint32_t FinestLevel = SummaryLevels.front();
constexpr std::uint32_t LastSecond = 0xFFFFFFFF;

qint64 SingleFrameLimit(int columns) {
    return std::max<qint64>(ArchiveChartFramesPerColumn * qint64(columns), ArchiveChartLeastFrames);
}

// The finest level whose intervals in the period number at most columns; the coarsest when none
// does (its rows are in memory).
std::uint32_t LevelFor(const ArchiveChartRequest& request) {
    const double seconds = double(request.to) - double(request.from) + 1;
    for (const std::uint32_t level : SummaryLevels)
        if (std::ceil(seconds / double(level)) <= double(request.columns)) return level;
    return SummaryLevels.back();
}

SatelliteTimeRange Widened(const ArchiveChartRequest& request, double by) {
    const double from = std::max(0.0, double(request.from) - by);
    const double to = std::min(double(LastSecond), double(request.to) + by);
    return {std::uint32_t(from), std::uint32_t(to)};
}

ValueStats StatsOf(const SummaryStats& stats, int channel) {
    ValueStats out;
    if (stats.count == 0) return out;
    out.count = std::size_t(stats.count);
    out.lowest = stats.min[std::size_t(channel)];
    out.highest = stats.max[std::size_t(channel)];
    out.mean = stats.mean(channel);
    return out;
}

ArchiveChartSlice Failed(ArchiveChartSlice slice, const QString& why) {
    slice.lines.clear();
    slice.frames = 0;
    slice.failure = why;
    return slice;
}

// The frames reduced as a log's are: per pixel column its first, lowest, highest and last frame,
// the line broken where a pass begins. The frames read reach a pass gap beyond the period, so
// that the line runs on to the plot's edges where the pass goes on.
void DrawFrames(const ArchiveFrames& frames, const ArchiveChartRequest& request, ArchiveChartSlice& slice) {
    TimeOrder order;
    order.follow(frames.store);
    for (const int channel : request.channels) {
        const ChannelColumn values(frames.store, channel);
        TimeReduced reduced = ReduceOverTime(values, order, double(request.from), double(request.to),
                                             request.columns, request.passGap);
        slice.frames = qint64(reduced.positions.size());
        slice.lines.push_back({std::move(reduced.segments), reduced.stats});
    }
    slice.singleFrames = true;
}

// Each interval a vertical stroke from its lowest to its highest value at the middle of its
// frames' times, so no spike is lost; strokes of one pass are joined, the line broken where the
// frames of two intervals lie farther apart than a pass gap (an empty interval between them).
void DrawIntervals(const std::vector<ArchiveInterval>& intervals, const ArchiveChartRequest& request,
                   ArchiveChartSlice& slice) {
    for (std::size_t i = 0; i < std::size_t(request.channels.size()); ++i) {
        const auto c = std::size_t(request.channels[qsizetype(i)]);
        QList<QList<QPointF>>& segments = slice.lines[i].segments;
        const ArchiveInterval* before = nullptr;
        for (const ArchiveInterval& interval : intervals) {
            const SummaryStats& s = interval.stats;
            if (s.count == 0) continue;
            if (!before || double(s.first) - double(before->stats.last) > request.passGap)
                segments.append(QList<QPointF>());
            const double x = (double(s.first) + double(s.last)) / 2;
            segments.back().append(QPointF(x, s.min[c]));
            if (s.max[c] != s.min[c]) segments.back().append(QPointF(x, s.max[c]));
            before = &interval;
        }
    }
}

// What the period's frames hold: the intervals whose frames all lie inside it as they are, the
// frames of the one or two an edge of the period cuts through read through the finer levels (none
// when the edges fall between passes, as they mostly do).
std::optional<SummaryStats> PeriodStats(ArchiveView& view, const std::vector<ArchiveInterval>& intervals,
                                        std::uint32_t level, const ArchiveChartRequest& request) {
    SummaryStats total;
    for (const ArchiveInterval& interval : intervals) {
        const SummaryStats& s = interval.stats;
        if (s.count == 0 || s.last < request.from || s.first > request.to) continue;
        if (s.first >= request.from && s.last <= request.to) {
            total.merge(s);
            continue;
        }
        const std::uint32_t end =
            std::uint32_t(std::min<qint64>(qint64(interval.start) + level - 1, LastSecond));
        const auto part = view.stats({std::max(request.from, interval.start), std::min(request.to, end)});
        if (!part) return std::nullopt;
        total.merge(*part);
    }
    return total;
}

std::optional<QString> Invalid(const ArchiveChartRequest& request) {
    if (request.channels.isEmpty()) return QStringLiteral("no channel to chart");
    for (const int c : request.channels)
        if (c < 0 || c >= ShownChannels)
            return QStringLiteral("channel %1 is not kept in the archive").arg(c);
    if (request.from > request.to) return QStringLiteral("the period ends before it begins");
    if (!(request.passGap >= 0)) return QStringLiteral("the gap between passes is not a number of seconds");
    return std::nullopt;
}

} // namespace

ArchiveChartSlice ReadArchiveChart(ArchiveView& view, const ArchiveChartRequest& given) {
    ArchiveChartSlice slice;
    slice.serial = given.serial;
    if (const auto invalid = Invalid(given)) return Failed(slice, *invalid);
    ArchiveChartRequest request = given;
    request.columns = std::max(request.columns, 1);
    const bool chosen = request.mostFrames >= 0;
    const qint64 limit = chosen ? request.mostFrames : SingleFrameLimit(request.columns);
    // The frames a pass gap around the period, whose summaries tell how many there are at most.
    const SatelliteTimeRange around = Widened(request, std::min(request.passGap, double(LastSecond)));
    const std::uint32_t level = LevelFor(request);
    const auto intervals = view.summaries(level, around);
    if (!intervals) return Failed(slice, view.failure());
    qint64 most = 0;
    for (const ArchiveInterval& interval : *intervals)
        if (interval.stats.last >= around.first && interval.stats.first <= around.last)
            most += interval.stats.count;
    // A period of an hour or two shows as one or two strokes: it is read frame by frame
    // whatever it holds, up to a bound no real satellite's hour reaches.
    const bool brief = !chosen && double(request.to) - double(request.from) < 2.0 * FinestLevel;
    if (most <= limit || brief) {
        const qint64 cap = most <= limit ? limit : ArchiveChartMostFrames;
        const auto frames = view.framesIn(around, cap + 1);
        if (!frames) return Failed(slice, view.failure());
        if (qint64(frames->store.count()) <= cap) {
            DrawFrames(*frames, request, slice);
            return slice;
        }
    }
    const auto stats = PeriodStats(view, *intervals, level, request);
    if (!stats) return Failed(slice, view.failure());
    slice.frames = stats->count;
    for (const int channel : request.channels)
        slice.lines.push_back({{}, StatsOf(*stats, channel)});
    slice.level = level;
    DrawIntervals(*intervals, request, slice);
    return slice;
}

} // namespace corvane
