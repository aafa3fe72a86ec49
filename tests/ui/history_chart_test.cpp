/*
 * Checks how the history chart draws one channel of a value table. Each frame becomes one point,
 * numbered from 1, with its value unrounded. The points are swapped in one call on each show, and
 * both axes are hidden when there are no frames. The axis ranges hold every value strictly inside,
 * and tick intervals are whole and grow with the span of frames. ChartPoints reduces many frames
 * to at most four points per pixel column and keeps each column's extremes. The fixture builds a
 * 600 by 300 chart in a parent widget and reaches its series and axes through the chart's view.
 */
#include "history_chart.h"
#include "value_table.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QSignalSpy>
#include <QValueAxis>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {
namespace {

// Values go into this channel of the table, and the chart is asked for the same one.
constexpr int Channel = 5;

class HistoryChartTest : public ::testing::Test {
protected:
    HistoryChartTest() : chart(&parent, QRect(0, 0, 600, 300)) {}

    void fill(const std::vector<double>& values) { store = testing::ValueTable::OfChannel(Channel, values); }
    QLineSeries* series() { return qobject_cast<QLineSeries*>(chart.view()->chart()->series().first()); }
    QValueAxis* axis(Qt::Orientation o) {
        return qobject_cast<QValueAxis*>(chart.view()->chart()->axes(o).first());
    }

    QWidget parent;
    HistoryChart chart;
    testing::ValueTable store;
};

TEST_F(HistoryChartTest, OnePointPerFrameAtFullPrecision) {
    fill({1.004, 2.5, -3.25, 7});
    chart.show(store, Channel);
    // The x of each point is the frame number from 1 and y is the value unrounded, so 1.004 stays
    // 1.004.
    const QList<QPointF> expected{{1, 1.004}, {2, 2.5}, {3, -3.25}, {4, 7}};
    EXPECT_EQ(series()->points(), expected);
    EXPECT_EQ(axis(Qt::Horizontal)->labelFormat(), QStringLiteral("%.0f"));
    EXPECT_FALSE(chart.view()->chart()->legend()->isVisible());
}

TEST_F(HistoryChartTest, ReplacesAllPointsInOneGo) {
    fill(std::vector<double>(500, 1.0));
    chart.show(store, Channel);
    // The spies are attached after the first show, so they count only the second: one
    // pointsReplaced and no pointAdded means the 500 points were swapped for 3 in one call.
    QSignalSpy replaced(series(), &QXYSeries::pointsReplaced);
    QSignalSpy added(series(), &QXYSeries::pointAdded);
    fill({4, 5, 6});
    chart.show(store, Channel);
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_EQ(added.count(), 0);
    EXPECT_EQ(series()->count(), 3);
}

TEST_F(HistoryChartTest, NoFramesGiveAnEmptyChart) {
    fill({1, 2});
    chart.show(store, Channel);
    // An empty table shown after a filled one must clear the old points and hide both axes.
    fill({});
    chart.show(store, Channel);
    EXPECT_EQ(series()->count(), 0);
    EXPECT_FALSE(axis(Qt::Horizontal)->isVisible());
    EXPECT_FALSE(axis(Qt::Vertical)->isVisible());
}

struct RangeCase {
    const char* name;
    std::vector<double> values;
};

class HistoryChartRangeTest : public HistoryChartTest, public ::testing::WithParamInterface<RangeCase> {};

// Every point lies strictly inside both axis ranges, so even a flat line or a lone point shows.
TEST_P(HistoryChartRangeTest, EveryPointLiesInsideTheAxes) {
    fill(GetParam().values);
    chart.show(store, Channel);
    const QValueAxis* x = axis(Qt::Horizontal);
    const QValueAxis* y = axis(Qt::Vertical);
    EXPECT_TRUE(x->isVisible() && y->isVisible());
    for (const QPointF& p : series()->points()) {
        // x may sit on an axis end, but y must lie strictly between the ends, so a flat line is
        // never drawn on the plot's border.
        EXPECT_LE(x->min(), p.x());
        EXPECT_GE(x->max(), p.x());
        EXPECT_LT(y->min(), p.y());
        EXPECT_GT(y->max(), p.y());
    }
}

INSTANTIATE_TEST_SUITE_P(Ranges, HistoryChartRangeTest,
                         ::testing::Values(RangeCase{"FlatAtZero", {0, 0, 0}},
                                           RangeCase{"FlatAtEight", {8, 8}}, RangeCase{"OneFrame", {3.3}},
                                           RangeCase{"Spread", {-40, 12.5, 85}},
                                           RangeCase{"Large", {65535, 0}}),
                         [](const ::testing::TestParamInfo<RangeCase>& info) {
                             return std::string(info.param.name);
                         });

struct TickCase {
    double span;
    double interval;
};

class FrameTickIntervalTest : public ::testing::TestWithParam<TickCase> {};

// The expected values fit span / 10 raised to the next 1, 2 or 5 times a power of ten, never below
// 1: span 149 gives 14.9 and so 20, and span 11 gives 1.1 and so 2.
TEST_P(FrameTickIntervalTest, IsWholeAndKeepsTheTicksFew) {
    EXPECT_EQ(FrameTickInterval(GetParam().span, 10), GetParam().interval);
}

INSTANTIATE_TEST_SUITE_P(Spans, FrameTickIntervalTest,
                         ::testing::Values(TickCase{0, 1}, TickCase{2, 1}, TickCase{10, 1}, TickCase{11, 2},
                                           TickCase{149, 20}, TickCase{999, 100}, TickCase{4999, 500},
                                           TickCase{1e6, 1e5}),
                         [](const ::testing::TestParamInfo<TickCase>& info) {
                             return "Span" + std::to_string(std::int64_t(info.param.span));
                         });

} // namespace
} // namespace corvane

namespace corvane {
namespace {

struct ReduceCase {
    const char* name;
    int frames;
    int columns;
};

class ChartReduction : public ::testing::TestWithParam<ReduceCase> {};

// Every column of the plot keeps its first, last, lowest and highest point: the reduced line
// covers exactly the pixels the full one would, and every spike stays.
TEST_P(ChartReduction, KeepsEachColumnsExtremesInFrameOrder) {
    const ReduceCase& c = GetParam();
    testing::ValueTable store;
    // A fixed seed gives the same pseudo-random values on every run.
    std::uint64_t state = 7;
    for (int r = 1; r <= c.frames; ++r) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // state >> 40 keeps the top 24 bits, which are below 16777216, so v stays under 16777.216
        // and the spike and dip are the only values at plus and minus one million.
        double v = double(state >> 40) / 1e3;
        if (r == c.frames / 3) v = 1e6;  // a spike
        if (r == c.frames / 2) v = -1e6; // and a dip
        store.append().values[Channel] = v;
    }
    double low = 0, high = 0;
    const QList<QPointF> points = ChartPoints(store, Channel, c.columns, &low, &high);
    EXPECT_EQ(low, -1e6);
    EXPECT_EQ(high, 1e6);
    // Up to one frame per column, every frame is kept; beyond that, at most the four extremes of
    // each column are kept.
    if (c.frames <= c.columns) {
        ASSERT_EQ(points.size(), c.frames);
    } else {
        EXPECT_LE(points.size(), 4 * c.columns);
    }
    // Strictly rising x means the points keep frame order and no frame is kept twice, even when it
    // is both a column's first point and its lowest.
    for (qsizetype i = 1; i < points.size(); ++i)
        ASSERT_LT(points[i - 1].x(), points[i].x());
    // Per column: the kept points' extremes are the column's extremes.
    std::vector<double> keptLow(std::size_t(c.columns), 1e300), keptHigh(std::size_t(c.columns), -1e300);
    std::vector<double> fullLow = keptLow, fullHigh = keptHigh;
    auto column = [&](double x) {
        // Integer division maps frame x to its column: with 601 frames over 600 columns, frame 1
        // lands in column 0 and frame 601 in 600 * 600 / 601 = 599.
        return std::size_t((std::size_t(x) - 1) * std::size_t(c.columns) / std::size_t(c.frames));
    };
    for (const QPointF& p : points) {
        // Each kept y must equal the table's value at that frame exactly, not an average.
        EXPECT_EQ(p.y(), store.value(std::size_t(p.x()), Channel)) << "full precision";
        keptLow[column(p.x())] = std::min(keptLow[column(p.x())], p.y());
        keptHigh[column(p.x())] = std::max(keptHigh[column(p.x())], p.y());
    }
    for (int r = 1; r <= c.frames; ++r) {
        const double v = store.value(std::size_t(r), Channel);
        fullLow[column(r)] = std::min(fullLow[column(r)], v);
        fullHigh[column(r)] = std::max(fullHigh[column(r)], v);
    }
    EXPECT_EQ(keptLow, fullLow);
    EXPECT_EQ(keptHigh, fullHigh);
    // The reduced line always spans from the first frame to the last.
    EXPECT_EQ(points.first().x(), 1);
    EXPECT_EQ(points.last().x(), c.frames);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChartReduction,
                         ::testing::Values(ReduceCase{"FewerFramesThanColumns", 150, 600},
                                           ReduceCase{"AsManyAsColumns", 600, 600},
                                           ReduceCase{"OneMore", 601, 600}, ReduceCase{"Many", 100000, 777},
                                           ReduceCase{"OneColumn", 5000, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane
