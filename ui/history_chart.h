#pragma once

#include "decoder/frame_store.h"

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
    // at full precision. Replaces whatever the chart showed; no frames give an empty chart.
    void show(const FrameStore& frames, int channel);
    void clear();

private:
    void fitAxes(std::size_t count, double low, double high);

    QChartView* view_;
    QChart* chart_;
    QLineSeries* series_;
    QValueAxis* x_;
    QValueAxis* y_;
};

// A tick interval of 1, 2 or 5 times a power of ten that gives at most about maxTicks ticks
// over span (never below 1: frame numbers are whole).
double FrameTickInterval(double span, int maxTicks);

} // namespace corvane
