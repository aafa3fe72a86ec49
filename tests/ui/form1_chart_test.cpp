// The window and its chart and boxes: a click on the chart moves the navigator, the navigator
// moves the chart's marker, and the boxes take the fonts in which their texts fit.
#include "fonts.h"
#include "form1_fixture.h"
#include "history_chart.h"
#include "text_fit.h"

#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGroupBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace corvane::testing {
namespace {

// Maps a frame number on the chart's x axis to a point in the viewport: from chart coordinates to
// the scene, then to the view, at half the viewport's height so the click lands inside the plot.
QPoint AtFrame(ChartView* view, double frame) {
    QChart* chart = view->chart();
    const QPointF inChart = chart->mapToPosition(QPointF(frame, 0));
    return QPoint(view->mapFromScene(chart->mapToScene(inChart)).x(), view->viewport()->height() / 2);
}

TEST_F(Form1Test, AClickOnTheChartShowsThatFrame) {
    open(writeFile(QStringLiteral("pass.kss"), TestLog(10)));
    auto* view = find<ChartView>(QStringLiteral("MSChart1"));
    // Runs pending layout events so the chart's geometry is settled before AtFrame maps through
    // it.
    QCoreApplication::processEvents();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, AtFrame(view, 4));
    // QTRY_COMPARE polls, because the click may reach the navigator through queued events.
    QTRY_COMPARE(text(QStringLiteral("Text2")), QStringLiteral("#4 / 10"));
    EXPECT_EQ(text(QStringLiteral("Text5")), QStringLiteral("2009 October 05, 08:18:30"));
    // The scroll bar's value is the frame number itself, here 4 for frame "#4 / 10".
    EXPECT_EQ(find<QScrollBar>(QStringLiteral("HScroll1"))->value(), 4);
}

TEST_F(Form1Test, TheNavigatorMovesTheChartsMarker) {
    open(writeFile(QStringLiteral("pass.kss"), TestLog(10)));
    // Starting from frame 7 means the End key must really move the navigator, and the marker with
    // it, to frame 10.
    showFrame(7);
    QTest::keyClick(find<QScrollBar>(QStringLiteral("HScroll1")), Qt::Key_End);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#10 / 10"));
    // A vertical line is drawn at frame 10.
    auto* view = find<ChartView>(QStringLiteral("MSChart1"));
    const QList<QGraphicsItem*> items = view->scene()->items();
    bool marked = false;
    // A visible vertical line, one with dx of 0, counts as the marker only if it lies within one
    // pixel of frame 10's x position in the chart.
    for (QGraphicsItem* item : items)
        if (auto* line = dynamic_cast<QGraphicsLineItem*>(item);
            line && line->isVisible() && line->line().dx() == 0)
            marked =
                marked || std::abs(line->line().x1() - view->chart()->mapToPosition(QPointF(10, 0)).x()) < 1;
    EXPECT_TRUE(marked);
}

TEST_F(Form1Test, TheBoxesShowTheirWidestTextsWhole) {
    form();
    const auto* time = find<QLineEdit>(QStringLiteral("Text5"));
    // Each month name in the locale's text forms must fit whole in the time box, since any of them
    // can appear in a date.
    for (const QString& month : fonts::MonthTexts(TextForms(QLocale())))
        EXPECT_TRUE(FitsWhole(time, month)) << month.toStdString();
    EXPECT_TRUE(
        FitsWhole(find<QLineEdit>(QStringLiteral("Text2")), QStringLiteral("#9,999,999 / 9,999,999")));
    // The framed groups are the window's colour inside.
    const QImage image = form().grab().toImage();
    for (const char* name : {"ROM", "Frame1"}) {
        const auto* frame = find<QGroupBox>(QLatin1String(name));
        // A point 4 pixels in from the left and 5 up from the bottom lies inside the group, clear
        // of its frame line and title.
        const QPoint inside = frame->mapTo(&form(), QPoint(4, frame->height() - 5));
        EXPECT_EQ(QColor(image.pixel(inside)), QColor(224, 224, 224)) << name;
    }
}

} // namespace
} // namespace corvane::testing
