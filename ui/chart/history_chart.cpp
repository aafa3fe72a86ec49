// The history chart: what it shows, the part of the log in view, and its axes.
#include "history_chart.h"

#include "chart_legend.h"
#include "chart_overlay.h"
#include "chart_view.h"
#include "colours.h"
#include "fonts.h"
#include "line_runs.h"
#include "text_forms.h"

#include <QCategoryAxis>
#include <QChart>
#include <QFontMetricsF>
#include <QLineSeries>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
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
constexpr double MinTimeSpan = 20;   // on the time axis: seconds
constexpr int DotPixels = 6;         // frames get a dot each from this many pixels apart
constexpr int ColumnSlack = 8;       // plot width changes the reduction ignores, in pixels

// Frames whose values a pending show computes between two events (about 5 ms).
constexpr std::size_t FollowSlice = std::size_t(1) << 18;

constexpr int ChartMargin = 2;
constexpr int TimeLabelGap = 16; // pixels between two labels of the time axis
constexpr int MaxLabelTicks = 64;

// The value axis around the values in view, with a margin; a flat line sits in the middle.
AxisRange FitValues(const ValueStats& stats) {
    if (stats.count == 0) return {-1, 1};
    const double span = stats.highest - stats.lowest;
    const double margin =
        span > 0 ? span * ValueMargin : std::max(std::fabs(stats.highest) * ValueMargin, 1.0);
    return {stats.lowest - margin, stats.highest + margin};
}

void StyleSeries(QLineSeries* series) {
    QPen line(colours::ChartLine, 1);
    line.setCosmetic(true);
    series->setPen(line);
    series->setColor(colours::ChartLine);
    series->setMarkerSize(2 * LineRuns::DotRadius);
}

// The decimals of a "%.Nf" label format.
int Decimals(const QString& format) {
    const qsizetype dot = format.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : format.mid(dot + 1, format.size() - dot - 2).toInt();
}

} // namespace

AxisRange WholeLogRange(std::size_t count) {
    if (count <= 1) return {0, 2}; // one frame still gets a span around it
    return {1, double(count)};
}

HistoryChart::HistoryChart(QWidget* parent)
    : QWidget(parent), view_(new ChartView(this)), chart_(new QChart), series_(new QLineSeries),
      frameAxis_(new QValueAxis), timeAxis_(new QCategoryAxis(this)), valueAxis_(new QValueAxis),
      followTimer_(new QTimer(this)), ownForms_(std::make_unique<TextForms>(QLocale())),
      forms_(ownForms_.get()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setObjectName(QStringLiteral("MSChart1"));
    view_->setToolTip(QStringLiteral("graphical value"));
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setViewportUpdateMode(QGraphicsView::FullViewportUpdate); // nothing left behind by a pan
    chart_->legend()->hide();
    chart_->setBackgroundRoundness(0);
    StyleSeries(series_);
    chart_->addSeries(series_);
    frameAxis_->setLabelFormat(QStringLiteral("%.0f")); // whole frame numbers ("%d" is not localized)
    frameAxis_->setTickType(QValueAxis::TicksDynamic);
    frameAxis_->setTickAnchor(0);
    valueAxis_->setTickType(QValueAxis::TicksDynamic);
    valueAxis_->setTickAnchor(0);
    timeAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (QAbstractAxis* axis : std::initializer_list<QAbstractAxis*>{frameAxis_, timeAxis_, valueAxis_})
        axis->setLabelsFont(fonts::Plain());
    chart_->addAxis(frameAxis_, Qt::AlignBottom);
    chart_->addAxis(valueAxis_, Qt::AlignLeft);
    series_->attachAxis(frameAxis_);
    series_->attachAxis(valueAxis_);
    // The view owns the chart, the chart its series and axes. The empty chart a view starts with
    // is handed back by setChart, not deleted.
    std::unique_ptr<QChart> empty(view_->chart());
    view_->setChart(chart_);
    overlay_ = std::make_unique<ChartOverlay>(chart_);
    runs_ = new LineRuns(chart_);
    legend_ = new ChartLegend(chart_);
    for (QValueAxis* axis : {frameAxis_, static_cast<QValueAxis*>(timeAxis_), valueAxis_})
        connect(axis, &QValueAxis::rangeChanged, this, [this] {
            runs_->update();
            for (const auto& k : kept_)
                k->runs->update();
        });

    connect(view_, &ChartView::zoomRequested, this, &HistoryChart::zoom);
    connect(view_, &ChartView::framesChosen, this, &HistoryChart::showFrames);
    connect(view_, &ChartView::panRequested, this, &HistoryChart::pan);
    connect(view_, &ChartView::wholeLogRequested, this, &HistoryChart::showWholeLog);
    connect(view_, &ChartView::hovered, this, &HistoryChart::hover);
    connect(view_, &ChartView::hoverLeft, this, [this] { overlay_->setReadOff(std::nullopt); });
    connect(view_, &ChartView::pointChosen, this, &HistoryChart::choose);
    connect(chart_, &QChart::plotAreaChanged, this, &HistoryChart::plotAreaChanged);
    followTimer_->setSingleShot(true);
    followTimer_->setInterval(0);
    connect(followTimer_, &QTimer::timeout, this, &HistoryChart::followAndShow);
    setPlotMargins(0);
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
    if (count() > 0 || archive_) redraw();
}

void HistoryChart::setSource(const QString& path, const QString& imageFolder) {
    source_ = path;
    imageFolder_ = imageFolder;
}

void HistoryChart::show(const FrameTable& frames, int channel, const ChartChannel& info) {
    leaveArchive();
    const bool wasWhole = shownCount_ == 0 || shownWhole_; // the whole log stays the whole log
    // A show still following its frames is replaced by this one: what it would have shown counts.
    showWhole_ = (pending() && showWhole_) || newLog_ || wasWhole;
    followTimer_->stop();
    frames_ = &frames;
    channel_ = channel;
    info_ = info;
    y_.reset();
    logSum_.reset();
    values_.clear(); // computed afresh: a channel chosen again may show a table changed meanwhile
    for (const auto& k : kept_)
        k->values.clear();
    if (newLog_) order_.clear();
    if (newLog_) marker_ = 0;
    newLog_ = false;
    followAndShow();
}

// The values of a long log (and on the time axis its order) are computed a slice of frames at a
// time, the window answering between the slices; the chart is drawn once all are known.
void HistoryChart::followAndShow() {
    const std::size_t n = count();
    const std::size_t upTo = std::min(n, values_.count() + FollowSlice);
    values_.follow(*frames_, channel_, upTo);
    followKept(upTo);
    if (axis_ == Axis::Time) {
        order_.follow(*frames_, upTo);
        order_.passStarts(PassGapSeconds);
    }
    if (upTo < n) {
        followTimer_->start();
        return;
    }
    if (showWhole_) x_ = wholeLog();
    keepInLog();
    redraw();
}

bool HistoryChart::pending() const {
    return followTimer_->isActive() || (archive_ && archive_->waiting);
}

// Whether there is a chart to explore: an archive's as soon as an answer was drawn (a view change
// overtakes a request still waiting), a log's once all its frames are followed.
bool HistoryChart::drawn() const {
    if (archive_) return archive_->slice.has_value();
    return count() > 0 && !pending();
}

bool HistoryChart::hasLines() const {
    return archive_ ? archive_->slice.has_value() : count() > 0;
}

void HistoryChart::framesAppended() {
    const std::size_t before = shownCount_, n = count();
    if (n <= before || !frames_ || pending()) return; // a pending show draws them all
    const bool wasWhole = before == 0 || shownWhole_;
    const double lastBefore = axis_ == Axis::Time ? order_.timeAt(order_.count()) : double(before);
    if (axis_ == Axis::Time) order_.follow(*frames_);
    values_.follow(*frames_, channel_);
    if (logSum_) // the log's figures go on from where they were, exactly as a full count would end
        for (std::size_t r = before + 1; r <= n; ++r)
            logSum_->add(values_(r));
    if (wasWhole && axis_ == Axis::Frames && before > 0 && logSum_ && kept_.empty() &&
        n <= std::size_t(reducedColumns_)) {
        appendPoints(before, n);
        return;
    }
    if (wasWhole) {
        x_ = wholeLog();
    } else if (x_.to >= lastBefore) { // the view showed the newest frame: it follows the new ones
        const double lastNow = axis_ == Axis::Time ? order_.timeAt(order_.count()) : double(n);
        x_.from += lastNow - lastBefore;
        x_.to += lastNow - lastBefore;
        keepInLog();
    }
    redraw(true);
}

// Each new frame is a point of its own: the points join the line and the axes widen.
void HistoryChart::appendPoints(std::size_t before, std::size_t n) {
    QList<QPointF> added;
    added.reserve(qsizetype(n - before));
    for (std::size_t r = before + 1; r <= n; ++r)
        added.append(QPointF(double(r), values_(r)));
    shownCount_ = n;
    x_ = WholeLogRange(n);
    shownWhole_ = true;
    const ValueStats stats = logSum_->result();
    applyFrameAxis();
    applyValueAxis(stats, true);
    series_->setPointsVisible(n * DotPixels <= std::size_t(logicalColumns()));
    series_->append(added);
    setMarker(marker_);
    updateSummary(stats);
}

void HistoryChart::clear() {
    followTimer_->stop();
    frames_ = nullptr;
    startNewLog();
    redraw();
}

void HistoryChart::startNewLog(std::optional<Axis> axis) {
    leaveArchive();
    followTimer_->stop();
    newLog_ = true;
    order_.clear();
    values_.clear();
    labelReserve_ = 0;
    setMarker(0);
    if (axis && *axis != axis_) setAxis(*axis);
}

std::size_t HistoryChart::count() const {
    return frames_ ? frames_->count() : 0;
}

AxisRange HistoryChart::wholeLog() const {
    if (archive_) return wholeArchive();
    if (axis_ == Axis::Frames) return WholeLogRange(count());
    if (order_.count() == 0) return {0, MinTimeSpan};
    const double first = order_.timeAt(1), last = order_.timeAt(order_.count());
    if (last - first >= MinTimeSpan) return {first, last};
    const double centre = (first + last) / 2; // one frame, or a few close together
    return {centre - MinTimeSpan / 2, centre + MinTimeSpan / 2};
}

// Keeps the range in view inside the log, at least a few frames (or seconds) wide.
void HistoryChart::keepInLog() {
    const AxisRange whole = wholeLog();
    const double wholeSpan = whole.to - whole.from;
    const double least = axis_ == Axis::Frames ? MinFrameSpan : MinTimeSpan;
    const double span = std::clamp(x_.to - x_.from, std::min(least, wholeSpan), wholeSpan);
    const double centre =
        std::isfinite(x_.from + x_.to) ? (x_.from + x_.to) / 2 : (whole.from + whole.to) / 2;
    x_.from = std::clamp(centre - span / 2, whole.from, whole.to - span);
    x_.to = x_.from + span;
}

void HistoryChart::redraw(bool keepPlotWidth) {
    if (archive_) {
        redrawArchive(keepPlotWidth);
        return;
    }
    if (pending()) return; // drawn once the frames are followed
    const std::size_t n = count();
    if (axis_ == Axis::Time && frames_) order_.follow(*frames_);
    if (frames_) values_.follow(*frames_, channel_);
    followKept(std::size_t(-1));
    // Frames that arrived since the chart was last drawn join a chart that showed the whole log.
    if (n != shownCount_ && shownWhole_) x_ = wholeLog();
    shownCount_ = n;
    shownWhole_ = x_ == wholeLog();
    view_->setActive(n > 0);
    overlay_->setVisible(n > 0);
    if (n == 0) {
        drawSegments({});
        for (const auto& k : kept_)
            k->runs->setRuns({});
        legend_->setVisible(false);
        for (QAbstractAxis* axis : chart_->axes())
            axis->setVisible(false);
        return;
    }
    reducedColumns_ = plotColumns();
    ValueStats shown;
    std::size_t inView = 0;
    if (axis_ == Axis::Frames) {
        const ReducedPoints reduced = ReduceForView(values_, x_.from, x_.to, reducedColumns_);
        const FrameSpan span = FramesWithin(x_.from, x_.to, n);
        if (span.first == 1 && span.last == n) logSum_ = reduced.sum;
        drawSegments({reduced.points});
        shown = reduced.stats;
        inView = span.size();
        applyFrameAxis();
    } else {
        const TimeReduced reduced =
            ReduceOverTime(values_, order_, x_.from, x_.to, reducedColumns_, PassGapSeconds);
        if (reduced.positions.first == 1 && reduced.positions.last == n) logSum_ = reduced.sum;
        drawSegments(reduced.segments);
        shown = reduced.stats;
        inView = reduced.positions.size();
        applyTimeAxis();
    }
    if (!logSum_) logSum_ = SumOver(values_, FrameSpan{1, n});
    const bool dots = inView * DotPixels <= std::size_t(logicalColumns());
    series_->setPointsVisible(dots);
    runs_->setDots(dots);
    applyValueAxis(shown, keepPlotWidth);
    drawKept();
    for (QAbstractAxis* axis : chart_->axes())
        axis->setVisible(true);
    const bool limits = !(info_.lowLimit == 0 && info_.highLimit == 0);
    overlay_->setLimits(limits ? std::optional(std::pair(info_.lowLimit, info_.highLimit)) : std::nullopt,
                        valueText(info_.lowLimit), valueText(info_.highLimit));
    setMarker(marker_);
    overlay_->setReadOff(std::nullopt);
    updateSummary(shown);
}

// The line over frame numbers is one run, a series; the runs over time, however many (the
// passes of months), are one item that draws them all.
void HistoryChart::drawSegments(const QList<QList<QPointF>>& segments) {
    plotShown_ = int(segments.size());
    if (axis_ == Axis::Frames && segments.size() == 1) {
        runs_->setRuns({});
        series_->replace(segments.front());
    } else {
        series_->clear();
        runs_->setRuns(segments);
    }
}

void HistoryChart::applyFrameAxis() {
    SetAxisRange(frameAxis_, x_.from, x_.to, FrameTickInterval(x_.to - x_.from, MaxFrameTicks));
    timeOverhang_ = 0;
    setPlotMargins(extraLeft_);
}

// A tick at the start and the end of the time in view and at every step of time between them,
// labels far enough apart to read.
void HistoryChart::applyTimeAxis() {
    const QLocale& locale = forms_->dateLocale();
    const QString widest = locale.toString(QDate(2000, 12, 28), QLocale::ShortFormat) + QLatin1Char(' ') +
                           locale.toString(QTime(23, 58), QLocale::ShortFormat);
    const double labelPixels =
        QFontMetricsF(timeAxis_->labelsFont()).horizontalAdvance(widest) + TimeLabelGap;
    const double secondsPerPixel = (x_.to - x_.from) / std::max(reducedColumns_, 1);
    const QList<TimeTick> ticks =
        TimeTicks(x_.from, x_.to, locale, MaxTimeTicks, labelPixels * secondsPerPixel);
    for (const QString& label : timeAxis_->categoriesLabels())
        timeAxis_->remove(label);
    timeAxis_->setStartValue(x_.from - 1e-6 * std::max(x_.to - x_.from, 1.0));
    QSet<QString> used; // the axis keys its ticks by label: two days' 08:00 need telling apart
    for (const TimeTick& tick : ticks) {
        QString label = tick.label;
        while (used.contains(label))
            label += QChar(0x200B); // a zero-width space
        used.insert(label);
        timeAxis_->append(label, tick.at);
    }
    timeAxis_->setRange(x_.from, x_.to);
    // The last label sits centred on the end of the plot: half of it needs room on the right.
    timeOverhang_ = ticks.isEmpty()
                        ? 0
                        : QFontMetricsF(timeAxis_->labelsFont()).horizontalAdvance(ticks.last().label) / 2;
    setPlotMargins(extraLeft_);
}

// Ticks at whole multiples of a 1, 2 or 5 step, whatever range the values or the user chose.
void HistoryChart::applyValueAxis(const ValueStats& stats, bool keepPlotWidth) {
    const AxisRange range = y_ ? *y_ : FitValues(stats);
    const double step = NiceTickInterval(range.to - range.from, MaxValueTicks);
    SetAxisRange(valueAxis_, range.from, range.to, step);
    const QString format = ValueLabelFormat(step);
    valueAxis_->setLabelFormat(format);
    // The room the labels take, measured as the chart measures them. While frames arrive the room
    // only grows: the margin makes up for narrower labels, so the plot does not jump sideways.
    // The chart gives the labels at least the room of "...", which it cuts a label down to.
    const QFontMetricsF metrics(valueAxis_->labelsFont());
    const QLocale locale = chart_->locale();
    double widest = metrics.horizontalAdvance(QStringLiteral("..."));
    int ticks = 0;
    for (double v = std::ceil(range.from / step) * step; v <= range.to + step * 1e-9 && ticks < MaxLabelTicks;
         v += step, ++ticks)
        widest = std::max(widest, metrics.horizontalAdvance(locale.toString(v, 'f', Decimals(format))));
    labelReserve_ = keepPlotWidth ? std::max(labelReserve_, widest) : widest;
    setPlotMargins(int(std::lround(labelReserve_ - widest)));
}

void HistoryChart::setPlotMargins(int extraLeft) {
    extraLeft_ = extraLeft;
    const int right = std::max(ChartMargin, int(std::ceil(timeOverhang_)));
    const QMargins margins(ChartMargin + extraLeft, ChartMargin + overlay_->summaryHeight(), right,
                           ChartMargin);
    if (chart_->margins() != margins) chart_->setMargins(margins);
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
    QString text = line("Log", logSum_ ? logSum_->result() : ValueStats());
    if (!(x_ == wholeLog())) text += QStringLiteral("        ") + line("Shown", shown);
    if (axis_ == Axis::Time) text += QStringLiteral("        times in UTC");
    overlay_->setSummary(text);
}

void HistoryChart::setMarker(int frame) {
    marker_ = std::max(frame, 0);
    if (archive_) return; // an archive's frame is marked by its time
    const bool shown = marker_ > 0 && std::size_t(marker_) <= count();
    overlay_->setMarker(shown ? std::optional(xOfFrame(std::size_t(marker_))) : std::nullopt);
}

void HistoryChart::showWholeLog() {
    if (!drawn()) return;
    x_ = wholeLog();
    y_.reset();
    redraw();
}

void HistoryChart::showFrames(double from, double to) {
    if (!drawn() || !(from <= to)) return;
    x_ = {from, to};
    keepInLog();
    redraw();
}

// Zooms around anchor: the value there stays where it is on screen.
void HistoryChart::zoom(Qt::Orientation axis, double anchor, double factor) {
    if (!drawn() || !(factor > 0)) return;
    if (axis == Qt::Horizontal) {
        const AxisRange whole = wholeLog();
        const double least = axis_ == Axis::Frames ? MinFrameSpan : MinTimeSpan;
        const double span = x_.to - x_.from;
        const double wanted =
            std::clamp(span * factor, std::min(least, whole.to - whole.from), whole.to - whole.from);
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

// Moves the range in view by dx. The value axis moves by dy once the user has zoomed it, or
// when dy comes alone (the Up and Down keys); otherwise it keeps fitting the points in view.
void HistoryChart::pan(double dx, double dy) {
    if (!drawn()) return;
    x_.from += dx;
    x_.to += dx;
    keepInLog();
    if (dy != 0 && (y_ || dx == 0)) {
        const AxisRange now = valueRange();
        y_ = AxisRange{now.from + dy, now.to + dy};
    }
    redraw();
}

double HistoryChart::xOfFrame(std::size_t frame) const {
    return axis_ == Axis::Time ? double(frames_->time(frame)) : double(frame);
}

// The frame in view nearest x: by number on the frame axis, by time on the time axis.
std::size_t HistoryChart::nearestFrame(double x) const {
    if (axis_ == Axis::Frames) {
        const FrameSpan span = FramesWithin(x_.from, x_.to, count());
        const double first = span.empty() ? 1 : double(span.first),
                     last = span.empty() ? double(count()) : double(span.last);
        return std::size_t(std::clamp(std::round(x), first, last));
    }
    const std::size_t n = order_.count();
    std::size_t at = std::clamp<std::size_t>(order_.lowerBound(x), 1, n);
    if (at > 1 && std::fabs(order_.timeAt(at - 1) - x) <= std::fabs(order_.timeAt(at) - x)) --at;
    return order_.frameAt(at);
}

QString HistoryChart::valueText(double value) const {
    return info_.wholeNumbers ? forms_->wholeNumber(value) : forms_->twoDecimals(value);
}

// The frame nearest the pointer: its number, satellite time and value as the boxes show them.
void HistoryChart::hover(QPointF value) {
    if (archive_) {
        hoverArchive(value);
        return;
    }
    if (!drawn()) return;
    const std::size_t frame = nearestFrame(value.x());
    const double y = frames_->value(frame, channel_);
    const QString unit = info_.unit.isEmpty() ? QString() : QStringLiteral(" ") + info_.unit;
    const QString text = QStringLiteral("#%1\n%2 UTC\n%3%4")
                             .arg(frame)
                             .arg(forms_->satelliteTime(frames_->time(frame)), valueText(y), unit) +
                         keptReadOff(frame);
    overlay_->setReadOff(QPointF(xOfFrame(frame), y), text);
}

void HistoryChart::choose(QPointF value) {
    if (archive_) {
        chooseArchive(value);
        return;
    }
    if (!drawn()) return;
    const std::size_t frame = nearestFrame(value.x());
    setMarker(int(frame));
    emit frameChosen(int(frame));
}

// The axis labels took more or less room: the lines move, and a plot of another width gets
// its points reduced afresh once the layout settles.
void HistoryChart::plotAreaChanged() {
    overlay_->place();
    runs_->place();
    legend_->place();
    for (const auto& k : kept_)
        k->runs->place();
    if (hasLines() && std::abs(plotColumns() - reducedColumns_) > ColumnSlack)
        QMetaObject::invokeMethod(
            this, [this] { redraw(); }, Qt::QueuedConnection);
}

// Pixels across the plot as the user sees them (a dot a frame while frames are this far apart).
int HistoryChart::logicalColumns() const {
    return int(reducedColumns_ / std::max(1.0, view_->devicePixelRatioF()));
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

QStringList HistoryChart::limitTexts() const {
    return overlay_->limitTexts();
}

QList<QRectF> HistoryChart::limitTextPlaces() const {
    return overlay_->limitTextPlaces();
}

QRectF HistoryChart::plotArea() const {
    return chart_->plotArea();
}

QList<QPointF> HistoryChart::points() const {
    QList<QPointF> all = series_->points();
    for (const QList<QPointF>& run : runs_->runs())
        all += run;
    return all;
}

int HistoryChart::lineRuns() const {
    return plotShown_;
}

} // namespace corvane
