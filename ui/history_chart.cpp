#include "history_chart.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QList>
#include <QLocale>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace {
constexpr int MaxFrameTicks = 10;
constexpr double ValueMargin = 0.05; // share of the value span left free above and below
} // namespace

double FrameTickInterval(double span, int maxTicks) {
    const double raw = span / std::max(maxTicks, 1);
    if (!(raw > 1)) return 1;
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (double step : {1.0, 2.0, 5.0, 10.0})
        if (step * decade >= raw) return step * decade;
    return 10 * decade;
}

HistoryChart::HistoryChart(QWidget* parent, const QRect& place)
    : view_(new QChartView(parent)), chart_(new QChart), series_(new QLineSeries), x_(new QValueAxis),
      y_(new QValueAxis) {
    view_->setObjectName(QStringLiteral("MSChart1"));
    view_->setGeometry(place);
    view_->setToolTip(QStringLiteral("graphical value"));
    view_->setRenderHint(QPainter::Antialiasing);
    chart_->legend()->hide();
    chart_->setBackgroundRoundness(0);
    chart_->setMargins(QMargins(2, 2, 2, 2));
    // Axis numbers in the user's forms, without digit grouping, as in the value boxes.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    chart_->setLocale(locale);
    chart_->setLocalizeNumbers(true);
    chart_->addSeries(series_);
    x_->setLabelFormat(QStringLiteral("%.0f")); // whole frame numbers ("%d" is not localized)
    x_->setTickType(QValueAxis::TicksDynamic);
    x_->setTickAnchor(0);
    chart_->addAxis(x_, Qt::AlignBottom);
    chart_->addAxis(y_, Qt::AlignLeft);
    series_->attachAxis(x_);
    series_->attachAxis(y_);
    view_->setChart(chart_); // the view owns the chart, the chart its series and axes
    clear();
}

namespace {

// One pixel column's share of the frames: its first, last, lowest and highest.
struct Column {
    std::size_t first = 0, last = 0, lowest = 0, highest = 0;
    double lowValue = 0, highValue = 0;

    void add(std::size_t r, double value) {
        if (first == 0 || value < lowValue) {
            lowest = r;
            lowValue = value;
        }
        if (first == 0 || value > highValue) {
            highest = r;
            highValue = value;
        }
        if (first == 0) first = r;
        last = r;
    }
    // Its points in frame order, each frame once.
    void appendTo(QList<QPointF>& points, const FrameTable& frames, int channel) const {
        std::size_t picks[4] = {first, std::min(lowest, highest), std::max(lowest, highest), last};
        std::size_t previous = 0;
        for (std::size_t r : picks) {
            if (r == previous) continue;
            points.append(QPointF(double(r), frames.value(r, channel)));
            previous = r;
        }
    }
};

} // namespace

QList<QPointF> ChartPoints(const FrameTable& frames, int channel, int columns, double* low, double* high) {
    const std::size_t count = frames.count();
    *low = std::numeric_limits<double>::infinity();
    *high = -*low;
    auto range = [&](double value) {
        if (!std::isfinite(value)) return;
        *low = std::min(*low, value);
        *high = std::max(*high, value);
    };
    QList<QPointF> points;
    if (count <= std::size_t(std::max(columns, 1))) {
        points.reserve(qsizetype(count));
        for (std::size_t r = 1; r <= count; ++r) {
            const double value = frames.value(r, channel);
            points.append(QPointF(double(r), value));
            range(value);
        }
        return points;
    }
    points.reserve(qsizetype(4 * columns));
    Column column;
    std::size_t columnIndex = 0;
    for (std::size_t r = 1; r <= count; ++r) {
        const std::size_t index = (r - 1) * std::size_t(columns) / count;
        if (index != columnIndex) {
            column.appendTo(points, frames, channel);
            column = Column();
            columnIndex = index;
        }
        const double value = frames.value(r, channel);
        column.add(r, value);
        range(value);
    }
    column.appendTo(points, frames, channel);
    return points;
}

void HistoryChart::show(const FrameTable& frames, int channel) {
    const std::size_t count = frames.count();
    if (count == 0) {
        clear();
        return;
    }
    double low = 0, high = 0;
    series_->replace(ChartPoints(frames, channel, plotColumns(), &low, &high));
    fitAxes(count, low, high);
}

// Device pixels across the plot; before the chart was first laid out, across the view.
int HistoryChart::plotColumns() const {
    const double width = chart_->plotArea().width() > 0 ? chart_->plotArea().width() : view_->width();
    return std::max(1, int(std::ceil(width * view_->devicePixelRatioF())));
}

void HistoryChart::clear() {
    series_->clear();
    x_->setVisible(false);
    y_->setVisible(false);
}

void HistoryChart::fitAxes(std::size_t count, double low, double high) {
    // One frame still gets a span around it.
    const double first = count > 1 ? 1 : 0;
    const double last = count > 1 ? double(count) : 2;
    x_->setRange(first, last);
    x_->setTickInterval(FrameTickInterval(last - first, MaxFrameTicks));
    if (!(low <= high)) low = high = 0; // no finite value at all
    const double span = high - low;
    // A flat line stays visible in the middle of the chart.
    const double margin = span > 0 ? span * ValueMargin : std::max(std::fabs(high) * ValueMargin, 1.0);
    y_->setRange(low - margin, high + margin);
    y_->applyNiceNumbers();
    x_->setVisible(true);
    y_->setVisible(true);
}

} // namespace corvane
