#include "ui/history_chart.h"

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

constexpr int Channel = 5;

class HistoryChartTest : public ::testing::Test {
protected:
    HistoryChartTest() : chart(&parent, QRect(0, 0, 600, 300)) {}

    void fill(const std::vector<double>& values) {
        store.clear();
        for (double v : values)
            store.append().Value[Channel] = v;
    }
    QLineSeries* series() { return qobject_cast<QLineSeries*>(chart.view()->chart()->series().first()); }
    QValueAxis* axis(Qt::Orientation o) {
        return qobject_cast<QValueAxis*>(chart.view()->chart()->axes(o).first());
    }

    QWidget parent;
    HistoryChart chart;
    FrameStore store;
};

TEST_F(HistoryChartTest, OnePointPerFrameAtFullPrecision) {
    fill({1.004, 2.5, -3.25, 7});
    chart.show(store, Channel);
    const QList<QPointF> expected{{1, 1.004}, {2, 2.5}, {3, -3.25}, {4, 7}};
    EXPECT_EQ(series()->points(), expected);
    EXPECT_EQ(axis(Qt::Horizontal)->labelFormat(), QStringLiteral("%.0f"));
    EXPECT_FALSE(chart.view()->chart()->legend()->isVisible());
}

TEST_F(HistoryChartTest, ReplacesAllPointsInOneGo) {
    fill(std::vector<double>(500, 1.0));
    chart.show(store, Channel);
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
