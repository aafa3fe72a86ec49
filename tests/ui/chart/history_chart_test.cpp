#include "history_chart.h"
#include "value_table.h"

#include "text_forms.h"

#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QMenu>
#include <QMouseEvent>
#include <QRubberBand>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>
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
    HistoryChartTest() : chart(&parent) { chart.setGeometry(0, 0, 600, 300); }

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
    const QList<QPointF> expected{{1, 1.004}, {2, 2.5}, {3, -3.25}, {4, 7}};
    EXPECT_EQ(series()->points(), expected);
    EXPECT_EQ(axis(Qt::Horizontal)->labelFormat(), QStringLiteral("%.0f"));
    EXPECT_FALSE(chart.view()->chart()->legend()->isVisible());
}

// Frames arriving live: while each frame is a point, the new points are appended (no full
// rebuild) and the chart ends as a chart drawn afresh would be; the axes take the new range.
TEST_F(HistoryChartTest, FramesAppendedJoinTheWholeLog) {
    parent.show();
    fill({1, 2, 3});
    chart.show(store, Channel);
    QSignalSpy replaced(series(), &QXYSeries::pointsReplaced);
    for (double v : {4.0, -20.0, 6.5})
        store.append().values[Channel] = v;
    chart.framesAppended();
    EXPECT_EQ(replaced.count(), 0);
    const QList<QPointF> expected{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, -20}, {6, 6.5}};
    EXPECT_EQ(series()->points(), expected);
    EXPECT_EQ(axis(Qt::Horizontal)->max(), 6);
    EXPECT_LT(axis(Qt::Vertical)->min(), -20);
}

// A redraw for another reason (the plot's width, the text forms) may come while frames arrive:
// the chart then still shows the whole log, and later frames join it.
TEST_F(HistoryChartTest, RedrawWhileFramesArriveKeepsTheWholeLog) {
    parent.show();
    fill({1});
    chart.show(store, Channel);
    store.append().values[Channel] = 2;
    chart.setTextForms(nullptr); // redraws
    EXPECT_EQ(axis(Qt::Horizontal)->min(), 1);
    EXPECT_EQ(axis(Qt::Horizontal)->max(), 2);
    for (int i = 0; i < 30; ++i)
        store.append().values[Channel] = 3;
    chart.framesAppended();
    EXPECT_EQ(axis(Qt::Horizontal)->min(), 1);
    EXPECT_EQ(axis(Qt::Horizontal)->max(), 32);
    EXPECT_EQ(series()->count(), 32);
}

// Frames arriving live change the labels of the value axis: the plot's left edge moves right when
// they need more room, and never back while the frames arrive (hundredths give way to whole
// numbers here: the labels get narrower, then wider again).
TEST_F(HistoryChartTest, ThePlotKeepsItsPlaceWhileFramesArrive) {
    parent.show();
    fill({0.01, 0.02, 0.05});
    chart.show(store, Channel);
    QCoreApplication::processEvents();
    double left = chart.view()->chart()->plotArea().left();
    for (double v : {0.04, -1.25, 9.0, 12.0, -300.0}) {
        store.append().values[Channel] = v;
        chart.framesAppended();
        QCoreApplication::processEvents();
        const double now = chart.view()->chart()->plotArea().left();
        EXPECT_GE(now, left - 1) << "after " << v << ": within the pixel a margin can be set to";
        left = now;
    }
    // A new channel is laid out afresh.
    fill({1, 2, 3});
    chart.show(store, Channel);
    QCoreApplication::processEvents();
    EXPECT_LT(chart.view()->chart()->plotArea().left(), left);
}

// Past one point a pixel column, or in a zoomed chart, the frames are reduced again; a zoomed
// chart keeps the frames it shows.
TEST_F(HistoryChartTest, FramesAppendedBeyondTheColumnsOrWhenZoomed) {
    parent.show();
    fill(std::vector<double>(100, 1.0));
    chart.show(store, Channel);
    for (int i = 0; i < 5000; ++i)
        store.append().values[Channel] = 2;
    chart.framesAppended();
    EXPECT_EQ(axis(Qt::Horizontal)->max(), 5100);
    EXPECT_LT(series()->count(), 5100);
    EXPECT_EQ(series()->points().last(), QPointF(5100, 2));

    chart.showFrames(10, 20);
    store.append().values[Channel] = 3;
    chart.framesAppended();
    EXPECT_EQ(axis(Qt::Horizontal)->min(), 10);
    EXPECT_EQ(axis(Qt::Horizontal)->max(), 20);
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
    std::uint64_t state = 7;
    for (int r = 1; r <= c.frames; ++r) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        double v = double(state >> 40) / 1e3;
        if (r == c.frames / 3) v = 1e6;  // a spike
        if (r == c.frames / 2) v = -1e6; // and a dip
        store.append().values[Channel] = v;
    }
    const ReducedPoints reduced =
        ReduceForView(ChannelColumn(store, Channel), 1, double(c.frames), c.columns);
    const QList<QPointF>& points = reduced.points;
    const double low = reduced.stats.lowest, high = reduced.stats.highest;
    EXPECT_EQ(low, -1e6);
    EXPECT_EQ(high, 1e6);
    if (c.frames <= c.columns) {
        ASSERT_EQ(points.size(), c.frames);
    } else {
        EXPECT_LE(points.size(), 4 * c.columns);
    }
    for (qsizetype i = 1; i < points.size(); ++i)
        ASSERT_LT(points[i - 1].x(), points[i].x());
    // Per column: the kept points' extremes are the column's extremes.
    std::vector<double> keptLow(std::size_t(c.columns), 1e300), keptHigh(std::size_t(c.columns), -1e300);
    std::vector<double> fullLow = keptLow, fullHigh = keptHigh;
    auto column = [&](double x) {
        return std::size_t((std::size_t(x) - 1) * std::size_t(c.columns) / std::size_t(c.frames));
    };
    for (const QPointF& p : points) {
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

// The chart explored with mouse and keys, on 100 frames of known values: frame r holds r % 10
// (1, 2, ... 9, 0, 1, ...) on the channel, one minute apart from 2009-10-05 08:15:30.
namespace corvane {
namespace {

constexpr int Explored = 3;
constexpr std::uint32_t FirstTime = 1254730530;

testing::ValueTable KnownValues(std::size_t frames) {
    testing::ValueTable table;
    for (std::size_t r = 1; r <= frames; ++r) {
        auto& frame = table.append();
        frame.time = FirstTime + 60 * std::uint32_t(r - 1);
        frame.values[Explored] = double(r % 10);
    }
    return table;
}

// A log of any length whose values come from a formula, without storing them.
class RampTable final : public FrameTable {
public:
    explicit RampTable(std::size_t count) : count_(count) {}
    std::size_t count() const override { return count_; }
    std::uint32_t time(std::size_t n) const override { return FirstTime + std::uint32_t(n); }
    double value(std::size_t n, int) const override { return double(n % 977) * 0.25; }

private:
    std::size_t count_;
};

class ChartExploring : public ::testing::Test {
protected:
    ChartExploring() : chart(&window), store(KnownValues(100)) {
        chart.setGeometry(0, 0, 777, 273);
        window.resize(800, 300);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        chart.show(store, Explored, ChartChannel{2, 7, false});
        settle();
    }

    // Lets the chart lay itself out and redraw for its plot's width.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    QWidget* viewport() { return chart.view()->viewport(); }
    // Where a frame and value are drawn, in the view's viewport.
    QPoint at(double frame, double value) {
        QChart* c = chart.view()->chart();
        const QPointF inChart = c->mapToPosition(QPointF(frame, value));
        return chart.view()->mapFromScene(c->mapToScene(inChart));
    }
    QPoint atFrame(double frame) { return at(frame, (chart.valueRange().from + chart.valueRange().to) / 2); }
    void send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = {}) {
        QMouseEvent event(type, QPointF(pos), viewport()->mapToGlobal(QPointF(pos)), button, buttons,
                          modifiers);
        QApplication::sendEvent(viewport(), &event);
    }
    void drag(QPoint from, QPoint to, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {}) {
        send(QEvent::MouseButtonPress, from, button, button, modifiers);
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, button, modifiers);
        send(QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
        settle();
    }
    void hoverAt(QPoint pos) { send(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton); }
    void wheel(QPoint pos, int notches, Qt::KeyboardModifiers modifiers = {}) {
        QWheelEvent event(QPointF(pos), viewport()->mapToGlobal(QPointF(pos)), QPoint(),
                          QPoint(0, 120 * notches), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &event);
        settle();
    }
    QAction* menuItem(const char* name) { return chart.menu()->findChild<QAction*>(QLatin1String(name)); }

    QWidget window;
    HistoryChart chart;
    testing::ValueTable store;
};

constexpr double Frames = 100;
constexpr double PixelInFrames = 0.25; // what a pixel of the mouse is worth on 100 frames, and more

TEST_F(ChartExploring, WheelZoomsTheFrameAxisAroundThePointer) {
    const QPoint pointer = atFrame(30);
    wheel(pointer, 1);
    // 80 % of the span, frame 30 where it was.
    EXPECT_NEAR(chart.frameRange().from, 6.8, PixelInFrames);
    EXPECT_NEAR(chart.frameRange().to, 86.0, PixelInFrames);
    EXPECT_NEAR(atFrame(30).x(), pointer.x(), 1);
    EXPECT_FALSE(chart.valuesZoomed());
    // The frames in view, each a point, and one either side.
    const QList<QPointF> points = chart.points();
    ASSERT_FALSE(points.isEmpty());
    EXPECT_EQ(points.first(), QPointF(6, 6));
    EXPECT_EQ(points.last(), QPointF(86, 6));
    EXPECT_EQ(points.size(), 81);
    wheel(pointer, -1);
    EXPECT_NEAR(chart.frameRange().from, 1, PixelInFrames);
    EXPECT_NEAR(chart.frameRange().to, Frames, PixelInFrames);
}

TEST_F(ChartExploring, ZoomingInEndsAtAFewSingleFrames) {
    for (int i = 0; i < 40; ++i)
        wheel(atFrame(50), 1);
    EXPECT_NEAR(chart.frameRange().to - chart.frameRange().from, 4, 1e-9);
    EXPECT_LE(chart.points().size(), 7);
    EXPECT_TRUE(qobject_cast<QLineSeries*>(chart.view()->chart()->series().first())->pointsVisible());
}

TEST_F(ChartExploring, CtrlWheelZoomsTheValueAxis) {
    const AxisRange before = chart.valueRange();
    const AxisRange frames = chart.frameRange();
    wheel(at(50, 5), 1, Qt::ControlModifier);
    EXPECT_TRUE(chart.valuesZoomed());
    EXPECT_NEAR(chart.valueRange().to - chart.valueRange().from, 0.8 * (before.to - before.from), 1e-9);
    EXPECT_EQ(chart.frameRange(), frames);
    // Another channel keeps the frames in view but fits its own values again.
    chart.show(store, Explored, ChartChannel{});
    EXPECT_FALSE(chart.valuesZoomed());
}

TEST_F(ChartExploring, DraggingABandZoomsToItsFrames) {
    drag(atFrame(20), atFrame(40), Qt::LeftButton);
    EXPECT_NEAR(chart.frameRange().from, 20, PixelInFrames);
    EXPECT_NEAR(chart.frameRange().to, 40, PixelInFrames);
    EXPECT_FALSE(chart.view()->band()->isVisible());
}

struct PanCase {
    const char* name;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
};

class ChartPanning : public ChartExploring, public ::testing::WithParamInterface<PanCase> {};

// What was under the pointer stays under it: dragging left by ten frames shows ten later ones.
TEST_P(ChartPanning, DraggingMovesTheFramesInView) {
    chart.showFrames(21, 60);
    settle();
    drag(atFrame(50), atFrame(40), GetParam().button, GetParam().modifiers);
    EXPECT_NEAR(chart.frameRange().from, 31, PixelInFrames);
    EXPECT_NEAR(chart.frameRange().to, 70, PixelInFrames);
    EXPECT_FALSE(chart.valuesZoomed()) << "the value axis keeps fitting the points";
    // Never past the end of the log.
    drag(atFrame(40), atFrame(22), GetParam().button, GetParam().modifiers);
    drag(atFrame(60), atFrame(22), GetParam().button, GetParam().modifiers);
    EXPECT_NEAR(chart.frameRange().to, Frames, 1e-9);
    EXPECT_NEAR(chart.frameRange().from, 61, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ChartPanning,
                         ::testing::Values(PanCase{"RightButton", Qt::RightButton, {}},
                                           PanCase{"ShiftAndLeftButton", Qt::LeftButton, Qt::ShiftModifier}),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeyCase {
    const char* name;
    Qt::Key key;
    double from, to; // from 21 to 60
};

class ChartKeys : public ChartExploring, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ChartKeys, ZoomAndPanTheFrameAxis) {
    chart.showFrames(21, 61);
    settle();
    QTest::keyClick(chart.view(), GetParam().key);
    settle();
    EXPECT_NEAR(chart.frameRange().from, GetParam().from, 1e-9);
    EXPECT_NEAR(chart.frameRange().to, GetParam().to, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Keys, ChartKeys,
                         ::testing::Values(KeyCase{"PlusHalvesTheSpan", Qt::Key_Plus, 31, 51},
                                           KeyCase{"MinusDoublesIt", Qt::Key_Minus, 1, 81},
                                           KeyCase{"RightShowsATenthLater", Qt::Key_Right, 25, 65},
                                           KeyCase{"LeftATenthEarlier", Qt::Key_Left, 17, 57},
                                           KeyCase{"EscapeShowsTheWholeLog", Qt::Key_Escape, 1, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChartExploring, UpAndDownPanTheValueAxis) {
    const AxisRange before = chart.valueRange();
    QTest::keyClick(chart.view(), Qt::Key_Up);
    EXPECT_TRUE(chart.valuesZoomed());
    const double tenth = (before.to - before.from) / 10;
    EXPECT_NEAR(chart.valueRange().from, before.from + tenth, 1e-9);
    EXPECT_NEAR(chart.valueRange().to, before.to + tenth, 1e-9);
}

struct ResetCase {
    const char* name;
    int way;
};

class ChartReset : public ChartExploring, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ChartReset, ShowsTheWholeLogAgain) {
    chart.showFrames(30, 50);
    wheel(at(40, 5), 2, Qt::ControlModifier);
    ASSERT_TRUE(chart.valuesZoomed());
    switch (GetParam().way) {
    case 0:
        QTest::mouseDClick(viewport(), Qt::LeftButton, {}, atFrame(40));
        break;
    case 1:
        QTest::keyClick(chart.view(), Qt::Key_Escape);
        break;
    case 2:
        menuItem("ShowWholeLog")->trigger();
        break;
    }
    settle();
    EXPECT_EQ(chart.frameRange(), (AxisRange{1, 100}));
    EXPECT_FALSE(chart.valuesZoomed());
}

INSTANTIATE_TEST_SUITE_P(Ways, ChartReset,
                         ::testing::Values(ResetCase{"DoubleClick", 0}, ResetCase{"Escape", 1},
                                           ResetCase{"ShowWholeLog", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct HoverCase {
    const char* name;
    bool wholeNumbers;
    const char* note;
};

class ChartReadOff : public ChartExploring, public ::testing::WithParamInterface<HoverCase> {};

// The nearest frame: its number, its satellite time as the time box shows it and its value as
// its value box does.
TEST_P(ChartReadOff, ShowsTheNearestFrame) {
    store.append();                          // frame 101
    store.append().values[Explored] = 2.345; // frame 102, at no time
    chart.show(store, Explored,
               ChartChannel{0, 0, GetParam().wholeNumbers, QStringLiteral("Heater"), QStringLiteral("V")});
    chart.showFrames(90, 102);
    settle();
    hoverAt(atFrame(101.8));
    EXPECT_EQ(chart.readOff().toStdString(), GetParam().note);
    hoverAt(QPoint(2, 2)); // outside the plot
    EXPECT_EQ(chart.readOff(), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ChartReadOff,
    ::testing::Values(HoverCase{"TwoDecimals", false, "#102\n1970 January 01, 00:00:00 UTC\n2.35 V"},
                      HoverCase{"WholeNumbers", true, "#102\n1970 January 01, 00:00:00 UTC\n2 V"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChartExploring, ReadOffOfAFrameInTheMiddle) {
    hoverAt(atFrame(37.3));
    EXPECT_EQ(chart.readOff(), QStringLiteral("#37\n2009 October 05, 08:51:30 UTC\n7.00"));
    EXPECT_TRUE(chart.view()->toolTip() == QStringLiteral("graphical value"));
}

TEST_F(ChartExploring, AClickChoosesTheFrameAndMarksIt) {
    QSignalSpy chosen(&chart, &HistoryChart::frameChosen);
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, atFrame(42.2));
    ASSERT_TRUE(chosen.wait(3000));
    EXPECT_EQ(chosen.takeFirst().at(0).toInt(), 42);
    EXPECT_EQ(chart.marker(), 42);
    // The navigator moves the marker; a double-click shows the whole log and chooses nothing.
    chart.setMarker(7);
    EXPECT_EQ(chart.marker(), 7);
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, atFrame(60));
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(chart.marker(), 7);
}

// Pixels of a colour along a row of the chart, from the left of the plot to its right.
int PixelsOnRow(const QImage& image, int y, int left, int right, const QColor& colour) {
    int n = 0;
    for (int x = left; x <= right; ++x)
        n += QColor(image.pixel(x, y)) == colour ? 1 : 0;
    return n;
}

// The same on the row nearest y that has most of them (a one-pixel line lies on the row its
// value falls in, which rounding to the nearest may miss by one).
int PixelsNearRow(const QImage& image, int y, int left, int right, const QColor& colour) {
    int most = 0;
    for (int row = y - 1; row <= y + 1; ++row)
        most = std::max(most, PixelsOnRow(image, row, left, right, colour));
    return most;
}

TEST_F(ChartExploring, TheLimitsAreDashedLinesAtTheirValues) {
    const QColor limit(192, 0, 0);
    const QImage image = viewport()->grab().toImage();
    const int left = atFrame(1).x(), right = atFrame(100).x();
    for (double value : {2.0, 7.0}) {
        const int dashes = PixelsNearRow(image, at(1, value).y(), left, right, limit);
        EXPECT_GT(dashes, (right - left) / 4) << "limit " << value;
        EXPECT_LT(dashes, right - left) << "dashed, not solid: limit " << value;
    }
    EXPECT_EQ(PixelsNearRow(image, at(1, 4.5).y(), left, right, limit), 0);
    // A channel whose limits are both 0 has none.
    chart.show(store, Explored, ChartChannel{0, 0, false});
    settle();
    const QImage none = viewport()->grab().toImage();
    for (int y = 0; y < none.height(); ++y)
        ASSERT_EQ(PixelsOnRow(none, y, 0, none.width() - 1, limit), 0) << "row " << y;
}

TEST_F(ChartExploring, TheSummaryLineGivesTheLogAndWhatIsShown) {
    EXPECT_EQ(chart.summary().toStdString(), "Log:  min 0.00   max 9.00   mean 4.50");
    chart.showFrames(1, 5); // 1 to 5
    EXPECT_EQ(chart.summary().toStdString(), std::string("Log:  min 0.00   max 9.00   mean 4.50        "
                                                         "Shown:  min 1.00   max 5.00   mean 3.00"));
    chart.showFrames(1, 2); // the closest view is four frames wide
    EXPECT_EQ(chart.frameRange(), (AxisRange{1, 5}));
}

TEST_F(ChartExploring, ANewLogIsShownWholeAndUnmarked) {
    chart.showFrames(10, 20);
    chart.setMarker(15);
    chart.startNewLog();
    const testing::ValueTable other = KnownValues(40);
    chart.show(other, Explored);
    EXPECT_EQ(chart.frameRange(), (AxisRange{1, 40}));
    EXPECT_EQ(chart.marker(), 0);
}

// Without word of a new log, a chart that showed the whole of one shows the whole of the next.
TEST_F(ChartExploring, TheWholeLogStaysTheWholeLog) {
    const RampTable longer(390960);
    chart.show(longer, Explored);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chart.pending(); }));
    EXPECT_EQ(chart.frameRange(), (AxisRange{1, 390960}));
    chart.show(store, Explored);
    EXPECT_EQ(chart.frameRange(), (AxisRange{1, 100}));
}

// A long log's values are computed between events, the chart drawn once they are known; until
// then it shows what it showed and takes no step. Another show meanwhile replaces it.
TEST_F(ChartExploring, ALongLogIsDrawnOnceItsValuesAreKnown) {
    const RampTable longer(390960);
    chart.showFrames(20, 40);
    chart.startNewLog();
    chart.show(longer, Explored);
    EXPECT_TRUE(chart.pending());
    EXPECT_EQ(chart.frameRange(), (AxisRange{20, 40})) << "the chart before, until drawn";
    chart.showFrames(100, 200);
    chart.pan(10, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chart.pending(); }));
    EXPECT_EQ(chart.frameRange(), (AxisRange{1, 390960})) << "a new log, whole, whatever was asked meanwhile";
    EXPECT_EQ(chart.summary().toStdString(), "Log:  min 0.00   max 244.00   mean 121.96");

    chart.startNewLog();
    chart.show(longer, Explored);
    chart.show(store, Explored); // another log chosen before the long one was drawn
    EXPECT_FALSE(chart.pending());
    settle();
    EXPECT_EQ(chart.frameRange(), (AxisRange{1, 100}));
    EXPECT_EQ(chart.points().size(), 100);
}

TEST_F(ChartExploring, TheLimitsCarryTheirValues) {
    EXPECT_EQ(chart.limitTexts(), (QStringList{QStringLiteral("2.00"), QStringLiteral("7.00")}));
    chart.show(store, Explored, ChartChannel{2, 7, true});
    EXPECT_EQ(chart.limitTexts(), (QStringList{QStringLiteral("2"), QStringLiteral("7")}))
        << "as the box shows them";
    chart.show(store, Explored, ChartChannel{});
    EXPECT_TRUE(chart.limitTexts().isEmpty()) << "no limits, no lines";
}

// Limits at the lowest and the highest value lie near the plot's edges: their values are written
// inside the plot, never cut off by its edge.
TEST_F(ChartExploring, TheLimitsValuesStayInsideThePlot) {
    chart.show(store, Explored, ChartChannel{0, 9, false});
    settle();
    const QList<QRectF> places = chart.limitTextPlaces();
    ASSERT_EQ(places.size(), 2);
    for (const QRectF& place : places)
        EXPECT_TRUE(chart.plotArea().contains(place))
            << place.top() << " to " << place.bottom() << " in " << chart.plotArea().top() << " to "
            << chart.plotArea().bottom();
}

// A zoomed view that shows the newest frame moves along with the frames that arrive.
TEST_F(ChartExploring, AZoomedViewOfTheNewestFrameFollowsNewFrames) {
    chart.showFrames(80, 100);
    for (int i = 0; i < 10; ++i)
        store.append().values[Explored] = 5;
    chart.framesAppended();
    EXPECT_EQ(chart.frameRange(), (AxisRange{90, 110}));
}

// On the time axis x is the frames' satellite time: 99 minutes from 08:15:30, labelled from the
// real start to the real end.
TEST_F(ChartExploring, TheTimeAxisLabelsStepsOfSatelliteTime) {
    const TextForms german(QLocale(QLocale::German, QLocale::Germany));
    chart.setTextForms(&german);
    menuItem("TimeAxis")->trigger();
    settle();
    EXPECT_EQ(chart.axis(), HistoryChart::Axis::Time);
    EXPECT_EQ(chart.frameRange(), (AxisRange{double(FirstTime), double(FirstTime) + 99 * 60}));
    const QList<QAbstractAxis*> bottom = chart.view()->chart()->axes(Qt::Horizontal);
    ASSERT_EQ(bottom.size(), 1);
    auto* time = qobject_cast<QCategoryAxis*>(bottom.first());
    ASSERT_NE(time, nullptr);
    const QStringList labels = time->categoriesLabels();
    ASSERT_GE(labels.size(), 3);
    EXPECT_EQ(labels.first(), QStringLiteral("05.10.09 08:15"));
    EXPECT_EQ(time->endValue(labels.first()), double(FirstTime));
    EXPECT_EQ(labels.last(), QStringLiteral("09:54"));
    EXPECT_EQ(time->endValue(labels.last()), double(FirstTime) + 99 * 60);
    EXPECT_EQ(labels.at(1).right(2).toInt() % 15, 0)
        << "steps of whole quarter hours between: " << labels.at(1).toStdString();
    // The points lie at their frames' times; reading off gives the frame's number.
    EXPECT_EQ(chart.points().first(), QPointF(double(FirstTime), 1));
    hoverAt(at(double(FirstTime) + 30 * 60, 5));
    EXPECT_TRUE(chart.readOff().startsWith(QStringLiteral("#31\n"))) << chart.readOff().toStdString();
    // Zooming keeps the time axis; the frame axis comes back with the same frames in view.
    wheel(at(double(FirstTime) + 50 * 60, 5), 3);
    EXPECT_EQ(chart.view()->chart()->axes(Qt::Horizontal).first(), time);
    const AxisRange zoomed = chart.frameRange();
    menuItem("FrameAxis")->trigger();
    auto* frames = qobject_cast<QValueAxis*>(chart.view()->chart()->axes(Qt::Horizontal).first());
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(qobject_cast<QCategoryAxis*>(frames), nullptr);
    EXPECT_EQ(frames->min(), chart.frameRange().from);
    EXPECT_NEAR(chart.frameRange().from, 1 + (zoomed.from - double(FirstTime)) / 60, 1.0);
}

// Passes hours apart: on the time axis the line is broken between them, never drawn across the
// hours between; on the frame axis it is one line.
TEST_F(ChartExploring, TheTimeAxisBreaksTheLineBetweenPasses) {
    testing::ValueTable passes;
    for (int pass = 0; pass < 3; ++pass)
        for (int k = 0; k < 10; ++k) {
            auto& frame = passes.append();
            frame.time = FirstTime + std::uint32_t(pass) * 6000 + std::uint32_t(k) * 30;
            frame.values[Explored] = k;
        }
    chart.startNewLog(HistoryChart::Axis::Time);
    chart.show(passes, Explored);
    settle();
    EXPECT_EQ(chart.lineRuns(), 3);
    EXPECT_EQ(chart.points().size(), 30);
    chart.setAxis(HistoryChart::Axis::Frames);
    EXPECT_EQ(chart.lineRuns(), 1);
}

// A log whose clock went back: on the time axis its frames stand in the order of their time.
TEST_F(ChartExploring, TheTimeAxisOrdersFramesByTime) {
    testing::ValueTable jumped;
    for (std::uint32_t t : {FirstTime + 120, FirstTime, FirstTime + 60}) {
        auto& frame = jumped.append();
        frame.time = t;
        frame.values[Explored] = double(t - FirstTime);
    }
    chart.startNewLog(HistoryChart::Axis::Time);
    chart.show(jumped, Explored);
    const QList<QPointF> expected{
        {double(FirstTime), 0}, {double(FirstTime) + 60, 60}, {double(FirstTime) + 120, 120}};
    EXPECT_EQ(chart.points(), expected);
}

struct SaveCase {
    const char* name;
    const char* file;   // what the user types
    const char* filter; // the filter chosen
    const char* saved;  // the file written
    const char* starts; // its first bytes
};

class ChartSaving : public ChartExploring, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(ChartSaving, WritesTheImageInTheFormatAsked) {
    QTemporaryDir dir;
    chart.setSavePathAsker(
        [&](QWidget*, const QString&, const QString&, const QString& filters, QString* selected) {
            EXPECT_EQ(filters, QStringLiteral("PNG Image (*.png);;SVG Image (*.svg)"));
            *selected = QLatin1String(GetParam().filter);
            return dir.filePath(QLatin1String(GetParam().file));
        });
    hoverAt(atFrame(50)); // the read-off stays out of the image
    menuItem("SaveImage")->trigger();
    QFile file(dir.filePath(QLatin1String(GetParam().saved)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << GetParam().saved;
    EXPECT_TRUE(file.readAll().contains(GetParam().starts));
    EXPECT_FALSE(chart.readOff().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ChartSaving,
    ::testing::Values(SaveCase{"Png", "chart.png", "PNG Image (*.png)", "chart.png", "\x89PNG"},
                      SaveCase{"Svg", "chart.svg", "PNG Image (*.png)", "chart.svg", "<svg"},
                      SaveCase{"NameWithoutExtensionTakesTheFilters", "chart", "SVG Image (*.svg)",
                               "chart.svg", "<svg"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChartExploring, AnImageThatCannotBeWrittenIsReported) {
    QSignalSpy failed(&chart, &HistoryChart::saveFailed);
    chart.setSavePathAsker([](QWidget*, const QString&, const QString&, const QString&, QString*) {
        return QStringLiteral("/nonexistent-folder/chart.png");
    });
    menuItem("SaveImage")->trigger();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.first().at(0).toString().contains(QStringLiteral("chart.png")));
}

// The frame axis of a 3-frame log has a tick every frame; a long log after it must not be laid
// out with that interval (a 390,000-frame log would build as many tick items and freeze the
// window for minutes; 2,000 frames show it), nor the next short log with the long log's range.
TEST(HistoryChartTicks, StayFewFromShortToLongLogsAndBack) {
    QWidget window;
    HistoryChart chart(&window);
    chart.setGeometry(0, 0, 777, 273);
    auto* axis = qobject_cast<QValueAxis*>(chart.view()->chart()->axes(Qt::Horizontal).first());
    double most = 0;
    const auto count = [&] {
        if (axis->tickInterval() > 0)
            most = std::max(most, (axis->max() - axis->min()) / axis->tickInterval());
    };
    QObject::connect(axis, &QValueAxis::rangeChanged, count);
    QObject::connect(axis, &QValueAxis::tickIntervalChanged, count);
    const RampTable shortLog(3), longLog(2000), passLog(150);
    for (const FrameTable* log :
         {static_cast<const FrameTable*>(&shortLog), static_cast<const FrameTable*>(&longLog),
          static_cast<const FrameTable*>(&passLog), static_cast<const FrameTable*>(&longLog)}) {
        chart.startNewLog();
        chart.show(*log, 0);
    }
    EXPECT_LE(most, 10);
}

// A log of count frames whose values are the frame number times a scale.
class ScaledTable final : public FrameTable {
public:
    ScaledTable(std::size_t count, double scale) : count_(count), scale_(scale) {}
    std::size_t count() const override { return count_; }
    std::uint32_t time(std::size_t) const override { return FirstTime; }
    double value(std::size_t n, int) const override { return double(n) * scale_; }

private:
    std::size_t count_;
    double scale_;
};

// The same for the value axis: a channel of thousandths, then one of millions, then back.
TEST(HistoryChartTicks, StayFewFromChannelToChannel) {
    QWidget window;
    HistoryChart chart(&window);
    chart.setGeometry(0, 0, 777, 273);
    auto* axis = qobject_cast<QValueAxis*>(chart.view()->chart()->axes(Qt::Vertical).first());
    double most = 0;
    const auto count = [&] {
        if (axis->tickInterval() > 0)
            most = std::max(most, (axis->max() - axis->min()) / axis->tickInterval());
    };
    const ScaledTable tiny(150, 1e-3), huge(150, 1e6);
    chart.show(tiny, 0);
    QObject::connect(axis, &QValueAxis::rangeChanged, count);
    QObject::connect(axis, &QValueAxis::tickIntervalChanged, count);
    for (const ScaledTable* channel : {&huge, &tiny})
        chart.show(*channel, 0);
    EXPECT_LE(most, 7);
    EXPECT_EQ(axis->labelFormat().toStdString(), "%.2f") << "ticks 0.02 apart";
}

} // namespace
} // namespace corvane
