// The points the chart draws for the part of the log in view, against every frame in it.
#include "chart_reduction.h"
#include "time_order.h"
#include "value_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace corvane {
namespace {

constexpr int Channel = 14;

// A log of count frames whose values come from a formula, with a spike and a dip; with passEnd,
// the frames after it come a day later (a second pass).
class FormulaTable final : public FrameTable {
public:
    explicit FormulaTable(std::size_t count, std::size_t passEnd = 0) : count_(count), passEnd_(passEnd) {}
    std::size_t count() const override { return count_; }
    std::uint32_t time(std::size_t n) const override {
        return std::uint32_t(1254730530 + 60 * n + (passEnd_ != 0 && n > passEnd_ ? 86400 : 0));
    }
    double value(std::size_t n, int channel) const override {
        if (channel != Channel) return 0;
        if (n == count_ / 3 + 1) return 1e6;  // a spike
        if (n == count_ / 2 + 1) return -1e6; // and a dip
        std::uint64_t state = n * 6364136223846793005ull + 1442695040888963407ull;
        state ^= state >> 29;
        return double(state % 100000) / 100;
    }

private:
    std::size_t count_;
    std::size_t passEnd_;
};

// The values the reductions read: computed once, extended as the table grows, afresh for another
// channel or a table that shrank.
TEST(ChannelColumn, FollowsTheTableAsItGrows) {
    testing::ValueTable table = testing::ValueTable::OfChannel(Channel, {1.5, -2, 3});
    ChannelColumn column(table, Channel);
    ASSERT_EQ(column.count(), 3u);
    EXPECT_EQ(column(1), 1.5);
    EXPECT_EQ(column(3), 3);

    table.append().values[Channel] = 4.25;
    column.follow(table, Channel);
    ASSERT_EQ(column.count(), 4u);
    EXPECT_EQ(column(2), -2);
    EXPECT_EQ(column(4), 4.25);

    column.follow(table, Channel + 1); // a channel the frames do not carry
    ASSERT_EQ(column.count(), 4u);
    EXPECT_EQ(column(1), 0);
    EXPECT_EQ(column(4), 0);

    table.clear(); // another log in the same table
    table.append().values[Channel] = 7;
    column.follow(table, Channel);
    ASSERT_EQ(column.count(), 1u);
    EXPECT_EQ(column(1), 7);
}

// A long table is computed in two halves: both ends of each half hold their frame's value.
TEST(ChannelColumn, ALongTableReadInHalves) {
    const FormulaTable table(300000);
    const ChannelColumn column(table, Channel);
    ASSERT_EQ(column.count(), 300000u);
    EXPECT_EQ(column(100001), 1e6);  // the spike
    EXPECT_EQ(column(150001), -1e6); // and the dip, the first frame of the second half
    for (const std::size_t n :
         {std::size_t(1), std::size_t(150000), std::size_t(150002), std::size_t(300000)})
        EXPECT_EQ(column(n), table.value(n, Channel)) << "frame " << n;
}

struct RangeCase {
    const char* name;
    std::size_t frames;
    double from, to;
    int columns;
};

class ReduceForViewTest : public ::testing::TestWithParam<RangeCase> {};

// Within the range every column keeps its first, last, lowest and highest frame, each once and
// at full precision; the frames just outside the range lead in and out.
TEST_P(ReduceForViewTest, KeepsEveryColumnsExtremesOfTheFramesInView) {
    const RangeCase& c = GetParam();
    const FormulaTable table(c.frames);
    const ReducedPoints reduced = ReduceForView(ChannelColumn(table, Channel), c.from, c.to, c.columns);
    const std::size_t first = std::size_t(std::max(1.0, std::ceil(c.from)));
    const std::size_t last = std::min(c.frames, std::size_t(std::floor(c.to)));
    ASSERT_LE(first, last);
    const std::size_t n = last - first + 1;

    std::vector<std::size_t> frames;
    for (const QPointF& p : reduced.points) {
        frames.push_back(std::size_t(p.x()));
        ASSERT_EQ(p.y(), table.value(std::size_t(p.x()), Channel))
            << "frame " << p.x() << " at full precision";
        ASSERT_TRUE(frames.size() == 1 || frames[frames.size() - 2] < frames.back())
            << "in frame order, each once";
    }
    // Lead-in and lead-out.
    const bool before = first > 1, after = last < c.frames;
    EXPECT_EQ(frames.front(), before ? first - 1 : first);
    EXPECT_EQ(frames.back(), after ? last + 1 : last);
    std::vector<std::size_t> inside(frames.begin() + (before ? 1 : 0), frames.end() - (after ? 1 : 0));

    // The frames in view dealt evenly to the columns, in order.
    const std::size_t columns = std::size_t(c.columns);
    auto column = [&](std::size_t r) { return n <= columns ? r - first : (r - first) * columns / n; };
    std::map<std::size_t, std::vector<std::size_t>> full, kept;
    for (std::size_t r = first; r <= last; ++r)
        full[column(r)].push_back(r);
    for (std::size_t r : inside)
        kept[column(r)].push_back(r);
    ASSERT_EQ(kept.size(), full.size()) << "every column has points";
    for (const auto& [index, all] : full) {
        const std::vector<std::size_t>& picks = kept[index];
        EXPECT_LE(picks.size(), 4u);
        EXPECT_EQ(picks.front(), all.front()) << "column " << index;
        EXPECT_EQ(picks.back(), all.back()) << "column " << index;
        auto low = [&](const std::vector<std::size_t>& rs) {
            double v = 1e300;
            for (std::size_t r : rs)
                v = std::min(v, table.value(r, Channel));
            return v;
        };
        auto high = [&](const std::vector<std::size_t>& rs) {
            double v = -1e300;
            for (std::size_t r : rs)
                v = std::max(v, table.value(r, Channel));
            return v;
        };
        EXPECT_EQ(low(picks), low(all)) << "column " << index;
        EXPECT_EQ(high(picks), high(all)) << "column " << index;
    }
    if (n <= columns) {
        EXPECT_EQ(inside.size(), n) << "every frame in view is a point";
    }

    // The statistics are those of the frames in view.
    double sum = 0, lowest = 1e300, highest = -1e300;
    for (std::size_t r = first; r <= last; ++r) {
        const double v = table.value(r, Channel);
        sum += v;
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_EQ(reduced.stats.count, n);
    EXPECT_EQ(reduced.stats.lowest, lowest);
    EXPECT_EQ(reduced.stats.highest, highest);
    EXPECT_NEAR(reduced.stats.mean, sum / double(n), 1e-9 * std::max(1.0, std::fabs(sum / double(n))));
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, ReduceForViewTest,
    ::testing::Values(RangeCase{"WholeShortLog", 150, 1, 150, 600},
                      RangeCase{"WholeLongLog", 100000, 1, 100000, 777},
                      RangeCase{"ZoomedToFewerFramesThanColumns", 10000, 2000.5, 2300.2, 600},
                      RangeCase{"ZoomedToMoreFramesThanColumns", 100000, 20000, 80000, 777},
                      RangeCase{"ZoomedOverTheSpikeAndTheDip", 1000000, 300000.5, 600000.5, 640},
                      RangeCase{"EndOfAMillionFrames", 1000000, 999000.3, 1000000, 300},
                      RangeCase{"StartOfTheLog", 5000, 0, 400, 100},
                      RangeCase{"ExactlyAsManyAsColumns", 5000, 101, 700, 600},
                      RangeCase{"OneMoreThanColumns", 5000, 101, 701, 600},
                      RangeCase{"OneColumn", 5000, 100, 4000, 1},
                      RangeCase{"SingleFrames", 1000000, 500000, 500004, 640}),
    [](const auto& info) { return std::string(info.param.name); });

// A small log of known values, read in a few ranges.
TEST(ReduceForView, SmallLogInRanges) {
    const testing::ValueTable table =
        testing::ValueTable::OfChannel(Channel, {5, 3, 8, -2, 7, 1, 9, 4, 6, 0});
    {
        const ReducedPoints r = ReduceForView(ChannelColumn(table, Channel), 3.5, 7.2, 600);
        EXPECT_EQ(r.points, (QList<QPointF>{{3, 8}, {4, -2}, {5, 7}, {6, 1}, {7, 9}, {8, 4}}));
        EXPECT_EQ(r.stats.count, 4u); // frames 4 to 7
        EXPECT_EQ(r.stats.lowest, -2);
        EXPECT_EQ(r.stats.highest, 9);
        EXPECT_EQ(r.stats.mean, 3.75);
    }
    {
        // Between two frames: the line between them, and no frame in view.
        const ReducedPoints r = ReduceForView(ChannelColumn(table, Channel), 4.2, 4.8, 600);
        EXPECT_EQ(r.points, (QList<QPointF>{{4, -2}, {5, 7}}));
        EXPECT_EQ(r.stats.count, 0u);
    }
    {
        // Two columns of five frames: each keeps first, lowest, highest and last.
        const ReducedPoints r = ReduceForView(ChannelColumn(table, Channel), 1, 10, 2);
        EXPECT_EQ(r.points, (QList<QPointF>{{1, 5}, {3, 8}, {4, -2}, {5, 7}, {6, 1}, {7, 9}, {10, 0}}));
        EXPECT_DOUBLE_EQ(r.stats.mean, 4.1);
    }
    {
        const ReducedPoints r = ReduceForView(ChannelColumn(table, Channel), 1, 10, 600);
        EXPECT_EQ(r.points.size(), 10);
        EXPECT_EQ(r.stats.lowest, -2);
        EXPECT_EQ(r.stats.highest, 9);
    }
}

TEST(ReduceForView, NonFiniteValuesStayOutOfTheStatistics) {
    const testing::ValueTable table = testing::ValueTable::OfChannel(Channel, {1, NAN, 3, INFINITY});
    const ReducedPoints r = ReduceForView(ChannelColumn(table, Channel), 1, 4, 600);
    EXPECT_EQ(r.points.size(), 4);
    EXPECT_EQ(r.stats.count, 2u);
    EXPECT_EQ(r.stats.lowest, 1);
    EXPECT_EQ(r.stats.highest, 3);
    EXPECT_EQ(r.stats.mean, 2);
}

TEST(ReduceForView, AnEmptyLogHasNoPoints) {
    const testing::ValueTable table;
    EXPECT_TRUE(ReduceForView(ChannelColumn(table, Channel), 0, 2, 600).points.isEmpty());
}

struct TimeCase {
    const char* name;
    std::size_t frames, passEnd;
    std::size_t first, last; // the frames whose times bound the view
    int columns;
    qsizetype segments;
};

class ReduceOverTimeTest : public ::testing::TestWithParam<TimeCase> {};

// Over satellite time every point is a frame's time and value at full precision, in time order;
// the lowest and highest frame in view are points; the line breaks between passes only; the
// statistics are those of the frames in view.
TEST_P(ReduceOverTimeTest, KeepsTheExtremesAndBreaksBetweenPasses) {
    const TimeCase& c = GetParam();
    const FormulaTable table(c.frames, c.passEnd);
    TimeOrder order;
    order.follow(table);
    const TimeReduced reduced = ReduceOverTime(ChannelColumn(table, Channel), order, table.time(c.first),
                                               table.time(c.last), c.columns, 600);
    EXPECT_EQ(reduced.positions.first, c.first);
    EXPECT_EQ(reduced.positions.last, c.last);
    ASSERT_EQ(reduced.segments.size(), c.segments);

    std::map<double, std::size_t> frameAt; // times rise with the frames
    for (std::size_t r = 1; r <= c.frames; ++r)
        frameAt[double(table.time(r))] = r;
    double previous = -1;
    std::vector<std::size_t> shown;
    for (const QList<QPointF>& segment : reduced.segments)
        for (const QPointF& p : segment) {
            ASSERT_GT(p.x(), previous) << "in time order, each once";
            previous = p.x();
            ASSERT_EQ(frameAt.count(p.x()), 1u) << "a frame's time";
            const std::size_t r = frameAt[p.x()];
            ASSERT_EQ(p.y(), table.value(r, Channel)) << "frame " << r << " at full precision";
            shown.push_back(r);
        }
    EXPECT_EQ(shown.front(), c.first > 1 ? c.first - 1 : c.first) << "the frame before leads in";
    EXPECT_EQ(shown.back(), c.last < c.frames ? c.last + 1 : c.last) << "the frame after leads out";

    double sum = 0, lowest = 1e300, highest = -1e300;
    std::size_t low = 0, high = 0;
    for (std::size_t r = c.first; r <= c.last; ++r) {
        const double v = table.value(r, Channel);
        sum += v;
        if (v < lowest) lowest = v, low = r;
        if (v > highest) highest = v, high = r;
    }
    EXPECT_NE(std::find(shown.begin(), shown.end(), low), shown.end()) << "the lowest frame " << low;
    EXPECT_NE(std::find(shown.begin(), shown.end(), high), shown.end()) << "the highest frame " << high;
    EXPECT_EQ(reduced.stats.count, c.last - c.first + 1);
    EXPECT_EQ(reduced.stats.lowest, lowest);
    EXPECT_EQ(reduced.stats.highest, highest);
    const double mean = sum / double(c.last - c.first + 1);
    EXPECT_NEAR(reduced.stats.mean, mean, 1e-9 * std::max(1.0, std::fabs(mean)));
}

INSTANTIATE_TEST_SUITE_P(
    Views, ReduceOverTimeTest,
    ::testing::Values(TimeCase{"TwoPassesOfManyFrames", 300000, 150000, 1, 300000, 700, 2},
                      TimeCase{"ZoomedIntoTheFirstPass", 300000, 150000, 1000, 140000, 500, 1},
                      TimeCase{"ZoomedAcrossThePasses", 300000, 150000, 149000, 151000, 640, 2},
                      TimeCase{"FewerFramesThanColumns", 400, 200, 1, 400, 700, 2},
                      TimeCase{"OnePass", 5000, 0, 10, 4990, 300, 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane
