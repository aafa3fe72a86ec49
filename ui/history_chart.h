#pragma once

#include "frame_table.h"

#include <QList>
#include <QPointF>
#include <QRect>

class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;
class QWidget;

namespace corvane {

// The chart of one channel over every frame of the log: one line, one point per frame.
class HistoryChart {
public:
    // Builds the chart view MSChart1 on parent at place, empty.
    HistoryChart(QWidget* parent, const QRect& place);

    QChartView* view() const { return view_; }

    // Point r (r = 1 to the frame count) has x = r and y = frame r's stored value of channel,
    // at full precision; a log with more frames than the plot has pixel columns is reduced
    // column by column (ChartPoints). Replaces whatever the chart showed; no frames give an
    // empty chart.
    void show(const FrameTable& frames, int channel);
    void clear();

private:
    void fitAxes(std::size_t count, double low, double high);
    int plotColumns() const;

    QChartView* view_;
    QChart* chart_;
    QLineSeries* series_;
    QValueAxis* x_;
    QValueAxis* y_;
};

// The points of channel over all frames, for a plot columns pixels wide. With no more frames
// than columns every frame is a point (x = frame number, y = the stored value at full
// precision). With more, each column keeps its first, last, lowest and highest point, in frame
// order, so every spike stays and the line looks as the full one would.
QList<QPointF> ChartPoints(const FrameTable& frames, int channel, int columns, double* low, double* high);

// A tick interval of 1, 2 or 5 times a power of ten that gives at most about maxTicks ticks
// over span (never below 1: frame numbers are whole).
double FrameTickInterval(double span, int maxTicks);

} // namespace corvane
