// The history chart over an archive it never holds: each view asked for through the window's
// reader and drawn when the answer to the latest request comes, on the time axis alone; a click
// chooses a time; a log shown later is not touched by an answer that comes late.

#include "archive_chart_kit.h"
#include "chart_frame.h"
#include "history_chart.h"
#include "value_table.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using namespace corvane::testing;

constexpr std::uint32_t W = WeekStart;
constexpr SatelliteTimeRange Span{W + 3300, W + 6 * 86400 + 100};

class ArchiveChartWidget : public ::testing::Test {
protected:
    ArchiveChartWidget() : chart(&window) {
        window.resize(700, 320);
        chart.setGeometry(0, 0, 700, 320);
        window.show();
        store.import(WeekOfPasses());
        store.summarise(LinearCalibration(0, 1));
        view = store.view(LinearCalibration(0, 1));
    }

    // Reads each request on a later turn of the event loop, as the window's reader answers it
    // from the archive's thread; mostFrames as the reader is told.
    ArchiveChartReader reader() {
        return [this](const ArchiveChartRequest& request,
                      const std::function<void(ArchiveChartSlice)>& done) {
            requests.push_back(request);
            ArchiveChartRequest read = request;
            read.mostFrames = mostFrames;
            QMetaObject::invokeMethod(
                &window, [this, read, done] { done(ReadArchiveChart(*view, read)); }, Qt::QueuedConnection);
        };
    }
    // Keeps each request and its answer for the test to hand over when it likes.
    ArchiveChartReader heldReader() {
        return [this](const ArchiveChartRequest& request, std::function<void(ArchiveChartSlice)> done) {
            requests.push_back(request);
            held.emplace_back(ReadArchiveChart(*view, request), std::move(done));
        };
    }
    void answer(std::size_t i) { held.at(i).second(held.at(i).first); }

    void show(ArchiveChartReader r) {
        chart.showArchive(std::move(r), Span, Charted,
                          ChartChannel{0, 450, false, QStringLiteral("Heater"), QStringLiteral("V")});
    }
    void settle() {
        for (int i = 0; i < 200 && chart.pending(); ++i)
            QTest::qWait(5);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        ASSERT_FALSE(chart.pending());
    }
    QAction* menuItem(const char* name) { return chart.menu()->findChild<QAction*>(QLatin1String(name)); }
    QPoint at(double time, double value) {
        QChart* c = chart.view()->chart();
        return chart.view()->mapFromScene(c->mapToScene(c->mapToPosition(QPointF(time, value))));
    }

    QWidget window;
    HistoryChart chart;
    ChartArchive store;
    std::unique_ptr<ArchiveView> view;
    qint64 mostFrames = -1;
    std::vector<ArchiveChartRequest> requests;
    std::vector<std::pair<ArchiveChartSlice, std::function<void(ArchiveChartSlice)>>> held;
};

// The whole archive at first, on the time axis, the frame axis disabled; its figures, the limits
// and the passes as runs of the line; an image of it can be saved.
TEST_F(ArchiveChartWidget, ShowsTheWholeArchiveOverTime) {
    show(reader());
    EXPECT_TRUE(chart.pending());
    EXPECT_EQ(chart.summary(), QStringLiteral("Reading the archive..."));
    settle();
    EXPECT_TRUE(chart.showsArchive());
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().from, Span.first);
    EXPECT_EQ(requests.front().to, Span.last);
    EXPECT_EQ(requests.front().channels, QList<int>{Charted});
    EXPECT_EQ(chart.frameRange(), (AxisRange{Span.first, Span.last}));
    EXPECT_EQ(chart.axis(), HistoryChart::Axis::Time);
    EXPECT_FALSE(menuItem("FrameAxis")->isEnabled());
    EXPECT_EQ(menuItem("FrameAxis")->text(), QStringLiteral("&Frame Axis (not over an archive)"));
    chart.setAxis(HistoryChart::Axis::Frames);
    EXPECT_EQ(chart.axis(), HistoryChart::Axis::Time);
    EXPECT_EQ(chart.summary(),
              QStringLiteral("Archive:  min 1.00   max 4000.00   mean 291.19        times in UTC"));
    EXPECT_EQ(chart.limitTexts(), (QStringList{QStringLiteral("0.00"), QStringLiteral("450.00")}));
    EXPECT_EQ(chart.lineRuns(), 4); // the passes A, B, C and D
    EXPECT_EQ(chart.points().size(), 21);
    EXPECT_LT(chart.valueRange().from, 1);
    EXPECT_GT(chart.valueRange().to, 4000);
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("week.png"));
    EXPECT_TRUE(chart.saveImage(image));
    EXPECT_GT(QFileInfo(image).size(), 0);
    EXPECT_TRUE(chart.imageTitle().contains(QStringLiteral("2009 September 29, 00:55:00 to ")));
}

// Every zoom and pan asks for its view with a new number; until the answer comes the chart draws
// what it has, then the view's frames and figures.
TEST_F(ArchiveChartWidget, ZoomBandAndPanAskForTheirView) {
    show(reader());
    settle();
    const QList<QPointF> whole = chart.points();
    const auto expectAskedForTheView = [this] {
        const AxisRange x = chart.frameRange();
        EXPECT_EQ(double(requests.back().from), std::floor(x.from));
        EXPECT_EQ(double(requests.back().to), std::ceil(x.to));
        EXPECT_GT(requests.back().serial, requests[requests.size() - 2].serial);
    };
    std::size_t asked = requests.size();
    chart.showFrames(W + 3300, W + 3840);
    ASSERT_EQ(requests.size(), asked + 1);
    expectAskedForTheView();
    EXPECT_TRUE(chart.pending());
    EXPECT_EQ(chart.points(), whole);
    settle();
    EXPECT_EQ(chart.points().size(), 10);   // pass A, the next frame hours away
    EXPECT_LT(chart.valueRange().from, 10); // the value axis fits the view's values
    EXPECT_GT(chart.valueRange().to, 500);
    EXPECT_LT(chart.valueRange().to, 1000);
    asked = requests.size();
    chart.zoom(Qt::Vertical, 200, 0.5); // the values in view are at hand
    EXPECT_EQ(requests.size(), asked);
    EXPECT_FALSE(chart.pending());
    EXPECT_TRUE(chart.valuesZoomed());
    EXPECT_TRUE(chart.summary().contains(QStringLiteral("Shown:  min 10.00   max 500.00   mean 100.00")));
    asked = requests.size();
    chart.zoom(Qt::Horizontal, W + 3540, 0.5);
    ASSERT_EQ(requests.size(), asked + 1);
    expectAskedForTheView();
    settle();
    asked = requests.size();
    chart.pan(60, 0);
    ASSERT_EQ(requests.size(), asked + 1);
    expectAskedForTheView();
    settle();
    chart.showWholeLog();
    settle();
    EXPECT_EQ(chart.frameRange(), (AxisRange{Span.first, Span.last}));
    EXPECT_EQ(chart.points(), whole);
}

// Another channel of the same archive keeps the period in view, as over a log; a new archive
// (startNewLog first) is shown whole.
TEST_F(ArchiveChartWidget, AnotherChannelKeepsThePeriodInView) {
    show(reader());
    settle();
    chart.showFrames(W + 3300, W + 3840);
    settle();
    chart.setMarkerTime(W + 3600);
    chart.showArchive(reader(), Span, Charted + 1);
    EXPECT_EQ(chart.frameRange(), (AxisRange{W + 3300, W + 3840}));
    EXPECT_EQ(double(requests.back().from), W + 3300);
    EXPECT_EQ(double(requests.back().to), W + 3840);
    EXPECT_EQ(chart.markerTime(), std::optional<std::uint32_t>(W + 3600));
    settle();

    chart.startNewLog(HistoryChart::Axis::Time);
    show(reader());
    EXPECT_EQ(chart.frameRange(), (AxisRange{Span.first, Span.last}));
    EXPECT_EQ(chart.markerTime(), std::nullopt);
}

// Answers overtaken by a later request are dropped whenever they come; the chart waits for the
// latest one.
TEST_F(ArchiveChartWidget, OnlyTheAnswerToTheLatestRequestIsDrawn) {
    show(heldReader());
    answer(0);
    EXPECT_FALSE(chart.pending());
    const QList<QPointF> whole = chart.points();
    chart.showFrames(W + 3300, W + 3840);
    chart.pan(3600 * 3, 0); // to pass B
    ASSERT_EQ(held.size(), 3u);
    answer(1);
    EXPECT_TRUE(chart.pending());
    EXPECT_EQ(chart.points(), whole);
    answer(2);
    EXPECT_FALSE(chart.pending());
    ASSERT_NE(chart.archiveSlice(), nullptr);
    EXPECT_EQ(chart.archiveSlice()->serial, held[2].first.serial);
    const QList<QPointF> passB = chart.points();
    EXPECT_NE(passB, whole);
    answer(1);
    answer(0);
    EXPECT_EQ(chart.archiveSlice()->serial, held[2].first.serial);
    EXPECT_EQ(chart.points(), passB);
}

// A click gives the time of the nearest frame (the window moves there) and marks it; at coarse
// zoom the time clicked.
TEST_F(ArchiveChartWidget, AClickChoosesATime) {
    show(reader());
    settle();
    chart.showFrames(W + 3300, W + 3840);
    settle();
    QSignalSpy chosen(&chart, &HistoryChart::timeChosen);
    QSignalSpy frames(&chart, &HistoryChart::frameChosen);
    QTest::mouseClick(chart.view()->viewport(), Qt::LeftButton, {}, at(W + 3545, 200));
    ASSERT_TRUE(chosen.wait(3000));
    EXPECT_EQ(chosen.takeFirst().at(0).value<std::uint32_t>(), W + 3540);
    EXPECT_EQ(chart.markerTime(), W + 3540);
    EXPECT_EQ(frames.count(), 0);
    mostFrames = 0; // the summaries
    chart.showWholeLog();
    settle();
    ASSERT_FALSE(chart.archiveSlice()->singleFrames);
    emit chart.view()->pointChosen(QPointF(W + 100000.4, 0));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).value<std::uint32_t>(), W + 100000);
    chart.setMarkerTime(std::nullopt);
    EXPECT_EQ(chart.markerTime(), std::nullopt);
}

// The read-off of a frame: its time and value; of an interval at coarse zoom: which interval and
// its lowest and highest value; the kept channel's beside it.
TEST_F(ArchiveChartWidget, ReadOffOfAFrameAndOfAnInterval) {
    chart.setKept({KeptChannel{Beside, QStringLiteral("Beside"), QStringLiteral("V"), false}});
    show(reader());
    settle();
    chart.showFrames(W + 3300, W + 3840);
    settle();
    emit chart.view()->hovered(QPointF(W + 3550, 300));
    EXPECT_EQ(chart.readOff(),
              QStringLiteral("2009 September 29, 00:59:00 UTC\n500.00 V\nBeside: 1000.00 V"));
    mostFrames = 0;
    chart.showWholeLog();
    settle();
    emit chart.view()->hovered(QPointF(W + 14000, 230));
    EXPECT_EQ(
        chart.readOff(),
        QStringLiteral(
            "hour from 2009 September 29, 04:00:00 UTC:\n200.00 to 240.00 V\nBeside: 400.00 to 480.00 V"));
}

// The kept channels are read with the charted one, drawn in the band of the value axis, named in
// the legend with their values in view; the frame's caption names them.
TEST_F(ArchiveChartWidget, KeptChannelsAreReadAndDrawn) {
    ChartFrame frame;
    frame.resize(700, 320);
    frame.show();
    CalibTable calibration;
    calibration[Charted].Name = QStringLiteral("Heater");
    calibration[Charted].Unit = QStringLiteral("V");
    calibration[Beside].Name = QStringLiteral("Beside");
    calibration[Beside].Unit = QStringLiteral("mA");
    calibration[100].Name = QStringLiteral("Not archived");
    frame.ShowArchiveChart(calibration, reader(), Span, Charted, {Beside, 100, Charted});
    HistoryChart& shown = *frame.chart();
    for (int i = 0; i < 200 && shown.pending(); ++i)
        QTest::qWait(5);
    ASSERT_FALSE(shown.pending());
    EXPECT_EQ(frame.title(), QStringLiteral("Heater  [ V ],  Beside"));
    EXPECT_EQ(requests.back().channels, (QList<int>{Charted, Beside}));
    EXPECT_EQ(shown.legend(), (QStringList{QStringLiteral("Heater V"),
                                           QStringLiteral("Beside: 2.00 to 8000.00 mA (scaled)")}));
    const QList<QPointF> kept = shown.keptPoints(0);
    ASSERT_EQ(kept.size(), 21);
    const AxisRange values = shown.valueRange();
    for (const QPointF& p : kept) {
        EXPECT_GE(p.y(), values.from);
        EXPECT_LE(p.y(), values.to);
    }
}

// A log shown while an archive's answer is on its way is the log alone: the answer that comes
// later draws nothing, the frame axis the user had is back.
TEST_F(ArchiveChartWidget, ALogShownLaterIsUntouchedByALateAnswer) {
    show(heldReader());
    answer(0);
    chart.showFrames(W + 3300, W + 3840);
    ValueTable log = ValueTable::OfChannel(Charted, {7, 8, 9});
    chart.show(log, Charted);
    EXPECT_FALSE(chart.showsArchive());
    EXPECT_EQ(chart.axis(), HistoryChart::Axis::Frames);
    EXPECT_TRUE(menuItem("FrameAxis")->isEnabled());
    EXPECT_EQ(menuItem("FrameAxis")->text(), QStringLiteral("&Frame Axis"));
    const QList<QPointF> points{{1, 7}, {2, 8}, {3, 9}};
    EXPECT_EQ(chart.points(), points);
    QSignalSpy drawn(&chart, &HistoryChart::drawnArchive);
    answer(1);
    answer(0);
    EXPECT_EQ(drawn.count(), 0);
    EXPECT_EQ(chart.points(), points);
    EXPECT_TRUE(chart.summary().startsWith(QStringLiteral("Log:  min 7.00   max 9.00")))
        << chart.summary().toStdString();
    EXPECT_FALSE(chart.pending());
}

// An answer that comes after the chart is gone (the window closed) is dropped.
TEST_F(ArchiveChartWidget, AnAnswerAfterTheChartIsGoneIsDropped) {
    auto* gone = new HistoryChart(&window);
    gone->showArchive(heldReader(), Span, Charted);
    ASSERT_EQ(held.size(), 1u);
    delete gone;
    answer(0);
    SUCCEED();
}

// A failed read is said in the summary line; what was drawn stays, and the next view is asked for.
TEST_F(ArchiveChartWidget, AFailureIsSaidInTheSummaryLine) {
    show(heldReader());
    answer(0);
    const QList<QPointF> whole = chart.points();
    chart.showFrames(W + 3300, W + 3840);
    ArchiveChartSlice failed;
    failed.serial = held[1].first.serial;
    failed.failure = QStringLiteral("Cannot read archive station.sqlite: disk I/O error");
    held[1].second(failed);
    EXPECT_FALSE(chart.pending());
    EXPECT_EQ(
        chart.summary(),
        QStringLiteral("The archive could not be read: Cannot read archive station.sqlite: disk I/O error"));
    EXPECT_EQ(chart.points(), whole);
    EXPECT_TRUE(QApplication::activeModalWidget() == nullptr);
    chart.pan(60, 0);
    ASSERT_EQ(held.size(), 3u);
    answer(2);
    EXPECT_TRUE(chart.summary().startsWith(QStringLiteral("Archive:"))) << chart.summary().toStdString();
}

} // namespace
} // namespace corvane
