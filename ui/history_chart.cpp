// The history chart: what it shows, the part of the log in view, and its axes.
#include "history_chart.h"

#include "chart_overlay.h"
#include "chart_view.h"
#include "colours.h"
#include "fonts.h"
#include "text_forms.h"

#include <QCategoryAxis>
#include <QChart>
#include <QFontMetricsF>
#include <QLineSeries>
#include <QSet>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr int MaxFrameTicks = 10;
constexpr int MaxValueTicks = 6;
constexpr int MaxTimeTicks = 8;
constexpr double ValueMargin = 0.05; // share of the value span left free above and below
constexpr double MinFrameSpan = 4;   // the closest view: a handful of frames, each a dot
constexpr int DotPixels = 6;         // frames get a dot each from this many pixels apart
constexpr int ColumnSlack = 8;       // plot width changes the reduction ignores, in pixels
constexpr int ChartMargin = 2;
constexpr int TimeLabelGap = 16; // pixels between two labels of the time axis

// The value axis around the values in view, with a margin; a flat line sits in the middle.
AxisRange FitValues(const ValueStats& stats) {
    if (stats.count == 0) return {-1, 1};
    const double span = stats.highest - stats.lowest;
    const double margin =
        span > 0 ? span * ValueMargin : std::max(std::fabs(stats.highest) * ValueMargin, 1.0);
    return {stats.lowest - margin, stats.highest + margin};
}

void SetLabelsFont(QAbstractAxis* axis) {
    axis->setLabelsFont(fonts::Plain());
}

} // namespace

AxisRange WholeLogRange(std::size_t count) {
    if (count <= 1) return {0, 2}; // one frame still gets a span around it
    return {1, double(count)};
}

HistoryChart::HistoryChart(QWidget* parent, const QRect& place)
    : view_(new ChartView(parent)), chart_(new QChart), series_(new QLineSeries), frameAxis_(new QValueAxis),
      timeAxis_(new QCategoryAxis(this)), valueAxis_(new QValueAxis),
      ownForms_(std::make_unique<TextForms>(QLocale())), forms_(ownForms_.get()) {
    view_->setObjectName(QStringLiteral("MSChart1"));
    view_->setGeometry(place);
    view_->setToolTip(QStringLiteral("graphical value"));
    view_->setRenderHint(QPainter::Antialiasing);
    chart_->legend()->hide();
    chart_->setBackgroundRoundness(0);
    chart_->addSeries(series_);
    QPen line(colours::ChartLine, 1);
    line.setCosmetic(true);
    series_->setPen(line);
    series_->setColor(colours::ChartLine);
    series_->setMarkerSize(4);
    frameAxis_->setLabelFormat(QStringLiteral("%.0f")); // whole frame numbers ("%d" is not localized)
    frameAxis_->setTickType(QValueAxis::TicksDynamic);
    frameAxis_->setTickAnchor(0);
    valueAxis_->setTickType(QValueAxis::TicksDynamic);
    valueAxis_->setTickAnchor(0);
    timeAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (QAbstractAxis* axis :
         {static_cast<QAbstractAxis*>(frameAxis_), static_cast<QAbstractAxis*>(timeAxis_),
          static_cast<QAbstractAxis*>(valueAxis_)})
        SetLabelsFont(axis);
    chart_->addAxis(frameAxis_, Qt::AlignBottom);
    chart_->addAxis(valueAxis_, Qt::AlignLeft);
    series_->attachAxis(frameAxis_);
    series_->attachAxis(valueAxis_);
    // The view owns the chart, the chart its series and axes. The empty chart a view starts with
    // is handed back by setChart, not deleted.
    std::unique_ptr<QChart> empty(view_->chart());
    view_->setChart(chart_);
    overlay_ = std::make_unique<ChartOverlay>(chart_);
    chart_->setMargins(
        QMargins(ChartMargin, ChartMargin + overlay_->summaryHeight(), ChartMargin, ChartMargin));

    connect(view_, &ChartView::zoomRequested, this, &HistoryChart::zoom);
    connect(view_, &ChartView::framesChosen, this, &HistoryChart::showFrames);
    connect(view_, &ChartView::panRequested, this, &HistoryChart::pan);
    connect(view_, &ChartView::wholeLogRequested, this, &HistoryChart::showWholeLog);
    connect(view_, &ChartView::hovered, this, &HistoryChart::hover);
    connect(view_, &ChartView::hoverLeft, this, [this] { overlay_->setReadOff(std::nullopt); });
    connect(view_, &ChartView::pointChosen, this, &HistoryChart::choose);
    connect(chart_, &QChart::plotAreaChanged, this, &HistoryChart::plotAreaChanged);
    buildMenu();
    setTextForms(nullptr);
    clear();
}

HistoryChart::~HistoryChart() = default;

void HistoryChart::setTextForms(const TextForms* forms) {
    forms_ = forms ? forms : ownForms_.get();
    // Axis numbers in the user's forms, without digit grouping, as in the value boxes.
    QLocale locale = forms_->numberLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    chart_->setLocale(locale);
    chart_->setLocalizeNumbers(true);
    if (count() > 0) redraw();
}

void HistoryChart::show(const FrameTable& frames, int channel, const ChartChannel& info) {
    const bool wasWhole = x_ == WholeLogRange(shownCount_); // the whole log stays the whole log
    frames_ = &frames;
    channel_ = channel;
    info_ = info;
    y_.reset();
    logStats_.reset();
    if (newLog_ || wasWhole) x_ = WholeLogRange(count());
    if (newLog_) marker_ = 0;
    newLog_ = false;
    keepInLog();
    redraw();
}

void HistoryChart::framesAppended() {
    const std::size_t before = shownCount_, n = count();
    if (n <= before) return;
    const bool wasWhole = x_ == WholeLogRange(before);
    if (!wasWhole || before == 0 || !logStats_ || n > std::size_t(reducedColumns_) || axis_ == Axis::Time) {
        if (wasWhole) x_ = WholeLogRange(n);
        logStats_.reset();
        redraw();
        return;
    }
    ValueStats stats = *logStats_;
    double sum = stats.mean * double(stats.count);
    QList<QPointF> added;
    added.reserve(qsizetype(n - before));
    for (std::size_t r = before + 1; r <= n; ++r) {
        const double v = frames_->value(r, channel_);
        added.append(QPointF(double(r), v));
        if (!std::isfinite(v)) continue;
        stats.lowest = stats.count == 0 ? v : std::min(stats.lowest, v);
        stats.highest = stats.count == 0 ? v : std::max(stats.highest, v);
        sum += v;
        ++stats.count;
    }
    stats.mean = stats.count > 0 ? sum / double(stats.count) : 0;
    shownCount_ = n;
    x_ = WholeLogRange(n);
    logStats_ = stats;
    applyFrameAxis();
    applyValueAxis(stats);
    series_->setPointsVisible(n * DotPixels <= std::size_t(reducedColumns_));
    series_->append(added);
    setMarker(marker_);
    updateSummary(stats);
}

void HistoryChart::clear() {
    frames_ = nullptr;
    startNewLog();
    redraw();
}

void HistoryChart::startNewLog() {
    newLog_ = true;
    setMarker(0);
}

std::size_t HistoryChart::count() const {
    return frames_ ? frames_->count() : 0;
}

AxisRange HistoryChart::wholeLog() const {
    return WholeLogRange(count());
}

// Keeps the frames in view inside the log, at least a few frames wide.
void HistoryChart::keepInLog() {
    const AxisRange whole = wholeLog();
    const double wholeSpan = whole.to - whole.from;
    const double span = std::clamp(x_.to - x_.from, std::min(MinFrameSpan, wholeSpan), wholeSpan);
    const double centre =
        std::isfinite(x_.from + x_.to) ? (x_.from + x_.to) / 2 : (whole.from + whole.to) / 2;
    x_.from = std::clamp(centre - span / 2, whole.from, whole.to - span);
    x_.to = x_.from + span;
}

void HistoryChart::redraw() {
    const std::size_t n = count();
    // Frames that arrived since the chart was last drawn join a chart that showed the whole log.
    if (n != shownCount_ && x_ == WholeLogRange(shownCount_)) x_ = WholeLogRange(n);
    shownCount_ = n;
    view_->setActive(n > 0);
    overlay_->setVisible(n > 0);
    if (n == 0) {
        series_->clear();
        for (QAbstractAxis* axis : chart_->axes())
            axis->setVisible(false);
        return;
    }
    reducedColumns_ = plotColumns();
    const ReducedPoints reduced = ReduceForView(*frames_, channel_, x_.from, x_.to, reducedColumns_);
    const FrameSpan span = FramesWithin(x_.from, x_.to, n);
    if (span.first == 1 && span.last == n)
        logStats_ = reduced.stats;
    else if (!logStats_)
        logStats_ = StatsOver(*frames_, channel_, FrameSpan{1, n});
    if (axis_ == Axis::Time)
        applyTimeAxis(span);
    else
        applyFrameAxis();
    applyValueAxis(reduced.stats);
    series_->setPointsVisible(span.size() * DotPixels <= std::size_t(reducedColumns_));
    series_->replace(reduced.points);
    for (QAbstractAxis* axis : chart_->axes())
        axis->setVisible(true);
    const bool limits = !(info_.lowLimit == 0 && info_.highLimit == 0);
    overlay_->setLimits(limits ? std::optional(std::pair(info_.lowLimit, info_.highLimit)) : std::nullopt);
    overlay_->setMarker(marker_ > 0 && std::size_t(marker_) <= n ? std::optional(double(marker_))
                                                                 : std::nullopt);
    overlay_->setReadOff(std::nullopt);
    updateSummary(reduced.stats);
}

void HistoryChart::applyFrameAxis() {
    SetAxisRange(frameAxis_, x_.from, x_.to, FrameTickInterval(x_.to - x_.from, MaxFrameTicks));
}

// A tick where each step of satellite time begins in view, labels far enough apart to read.
void HistoryChart::applyTimeAxis(FrameSpan span) {
    const QLocale& locale = forms_->dateLocale();
    const QString widest = locale.toString(QDate(2000, 12, 28), QLocale::ShortFormat) + QLatin1Char(' ') +
                           locale.toString(QTime(23, 58), QLocale::ShortFormat);
    const double labelPixels =
        QFontMetricsF(timeAxis_->labelsFont()).horizontalAdvance(widest) + TimeLabelGap;
    const double pixelsPerFrame = double(reducedColumns_) / std::max(x_.to - x_.from, 1e-9);
    const QList<TimeTick> ticks =
        TimeTicks(*frames_, span, locale, MaxTimeTicks, labelPixels / pixelsPerFrame);
    for (const QString& label : timeAxis_->categoriesLabels())
        timeAxis_->remove(label);
    timeAxis_->setStartValue(x_.from);
    QSet<QString> used; // the axis keys its ticks by label: two days' 08:00 need telling apart
    for (const TimeTick& tick : ticks) {
        QString label = tick.label;
        while (used.contains(label))
            label += QChar(0x200B); // a zero-width space
        used.insert(label);
        timeAxis_->append(label, double(tick.frame));
    }
    timeAxis_->setRange(x_.from, x_.to);
}

// Ticks at whole multiples of a 1, 2 or 5 step, whatever range the values or the user chose.
void HistoryChart::applyValueAxis(const ValueStats& stats) {
    const AxisRange range = y_ ? *y_ : FitValues(stats);
    const double step = NiceTickInterval(range.to - range.from, MaxValueTicks);
    SetAxisRange(valueAxis_, range.from, range.to, step);
    valueAxis_->setLabelFormat(ValueLabelFormat(step));
}

AxisRange HistoryChart::valueRange() const {
    return {valueAxis_->min(), valueAxis_->max()};
}

void HistoryChart::updateSummary(const ValueStats& shown) {
    const auto line = [this](const char* what, const ValueStats& stats) {
        if (stats.count == 0) return QStringLiteral("%1:  no values").arg(QLatin1String(what));
        return QStringLiteral("%1:  min %2   max %3   mean %4")
            .arg(QLatin1String(what), forms_->twoDecimals(stats.lowest), forms_->twoDecimals(stats.highest),
                 forms_->twoDecimals(stats.mean));
    };
    QString text = line("Log", logStats_.value_or(ValueStats()));
    const FrameSpan span = FramesWithin(x_.from, x_.to, count());
    if (span.size() != count()) text += QStringLiteral("        ") + line("Shown", shown);
    overlay_->setSummary(text);
}

void HistoryChart::setMarker(int frame) {
    marker_ = std::max(frame, 0);
    overlay_->setMarker(marker_ > 0 && std::size_t(marker_) <= count() ? std::optional(double(marker_))
                                                                       : std::nullopt);
}

void HistoryChart::showWholeLog() {
    if (count() == 0) return;
    x_ = wholeLog();
    y_.reset();
    redraw();
}

void HistoryChart::showFrames(double from, double to) {
    if (count() == 0 || !(from <= to)) return;
    x_ = {from, to};
    keepInLog();
    redraw();
}

// Zooms around anchor: the value there stays where it is on screen.
void HistoryChart::zoom(Qt::Orientation axis, double anchor, double factor) {
    if (count() == 0 || !(factor > 0)) return;
    if (axis == Qt::Horizontal) {
        const AxisRange whole = wholeLog();
        const double span = x_.to - x_.from;
        const double wanted =
            std::clamp(span * factor, std::min(MinFrameSpan, whole.to - whole.from), whole.to - whole.from);
        const double at = std::clamp(anchor, x_.from, x_.to);
        x_.from = at - (at - x_.from) * wanted / span;
        x_.to = x_.from + wanted;
        keepInLog();
    } else {
        const AxisRange now = valueRange();
        const double span = now.to - now.from;
        const double wanted = span * factor;
        if (!(wanted > 1e-12 * std::max(1.0, std::fabs(anchor))) || !std::isfinite(wanted)) return;
        const double at = std::clamp(anchor, now.from, now.to);
        y_ = AxisRange{at - (at - now.from) * wanted / span, at - (at - now.from) * wanted / span + wanted};
    }
    redraw();
}

// Moves the frames in view by dx. The value axis moves by dy once the user has zoomed it, or
// when dy comes alone (the Up and Down keys); otherwise it keeps fitting the points in view.
void HistoryChart::pan(double dx, double dy) {
    if (count() == 0) return;
    x_.from += dx;
    x_.to += dx;
    keepInLog();
    if (dy != 0 && (y_ || dx == 0)) {
        const AxisRange now = valueRange();
        y_ = AxisRange{now.from + dy, now.to + dy};
    }
    redraw();
}

std::size_t HistoryChart::nearestFrame(double x) const {
    const FrameSpan span = FramesWithin(x_.from, x_.to, count());
    const double first = span.empty() ? 1 : double(span.first),
                 last = span.empty() ? double(count()) : double(span.last);
    return std::size_t(std::clamp(std::round(x), first, last));
}

QString HistoryChart::valueText(double value) const {
    return info_.wholeNumbers ? forms_->wholeNumber(value) : forms_->twoDecimals(value);
}

// The frame nearest the pointer: its number, satellite time and value as the boxes show them.
void HistoryChart::hover(QPointF value) {
    if (count() == 0) return;
    const std::size_t frame = nearestFrame(value.x());
    const double y = frames_->value(frame, channel_);
    const QString text = QStringLiteral("#%1\n%2\n%3")
                             .arg(frame)
                             .arg(forms_->satelliteTime(frames_->time(frame)), valueText(y));
    overlay_->setReadOff(QPointF(double(frame), y), text);
}

void HistoryChart::choose(QPointF value) {
    if (count() == 0) return;
    const std::size_t frame = nearestFrame(value.x());
    setMarker(int(frame));
    emit frameChosen(int(frame));
}

// The axis labels took more or less room: the lines move, and a plot of another width gets
// its points reduced afresh once the layout settles.
void HistoryChart::plotAreaChanged() {
    overlay_->place();
    if (count() > 0 && std::abs(plotColumns() - reducedColumns_) > ColumnSlack)
        QMetaObject::invokeMethod(this, &HistoryChart::redraw, Qt::QueuedConnection);
}

// Device pixels across the plot; before the chart was first laid out, across the view.
int HistoryChart::plotColumns() const {
    const double width = chart_->plotArea().width() > 0 ? chart_->plotArea().width() : view_->width();
    return std::max(1, int(std::ceil(width * view_->devicePixelRatioF())));
}

QString HistoryChart::readOff() const {
    return overlay_->readOffText();
}

QString HistoryChart::summary() const {
    return overlay_->summaryText();
}

QList<QPointF> HistoryChart::points() const {
    return series_->points();
}

} // namespace corvane
