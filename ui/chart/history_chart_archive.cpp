// The history chart over an archive it never holds: each view is read through the window's reader
// (summaries at coarse zoom, single frames once few enough are in view) and drawn when the answer
// to the latest request arrives; meanwhile the chart shows what it has.
#include "chart_legend.h"
#include "chart_overlay.h"
#include "chart_view.h"
#include "history_chart.h"
#include "line_runs.h"
#include "text_forms.h"

#include <QAction>
#include <QLineSeries>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

constexpr double MinArchiveSpan = 20; // seconds: the closest view
constexpr int DotPixels = 6;          // as over a log: frames get a dot each from this many pixels apart
constexpr double LastSecond = 4294967295.0;
constexpr int ColumnSlack = 8; // as over a log: plot width changes that ask for nothing, in pixels

// Frame numbers of an archive at coarse zoom would need the count of frames before each
// interval, a read of its own for every label: the archive is charted on the time axis alone.
const QString NoFrameAxis =
    QStringLiteral("An archive is charted over time: its frame numbers are not read for every view.");

QString IntervalName(std::uint32_t seconds) {
    if (seconds % 86400 == 0)
        return seconds == 86400 ? QStringLiteral("day") : QStringLiteral("%1 days").arg(seconds / 86400);
    if (seconds % 3600 == 0)
        return seconds == 3600 ? QStringLiteral("hour") : QStringLiteral("%1 hours").arg(seconds / 3600);
    return QStringLiteral("%1 s").arg(seconds);
}

std::uint32_t SecondOf(double x) {
    return std::uint32_t(std::clamp(std::round(x), 0.0, LastSecond));
}

// The point of segments nearest x (the nearer in y of two at one x); none when there is none.
std::optional<QPointF> Nearest(const QList<QList<QPointF>>& segments, QPointF at) {
    std::optional<QPointF> best;
    for (const QList<QPointF>& run : segments)
        for (const QPointF& p : run) {
            const double dx = std::fabs(p.x() - at.x()), bestDx = best ? std::fabs(best->x() - at.x()) : 0;
            if (!best || dx < bestDx ||
                (dx == bestDx && std::fabs(p.y() - at.y()) < std::fabs(best->y() - at.y())))
                best = p;
        }
    return best;
}

// The lowest and highest y of the points at x: an interval's stroke.
std::pair<double, double> StrokeAt(const QList<QList<QPointF>>& segments, double x) {
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const QList<QPointF>& run : segments)
        for (const QPointF& p : run)
            if (p.x() == x) {
                low = std::min(low, p.y());
                high = std::max(high, p.y());
            }
    return {low, high};
}

} // namespace

void HistoryChart::showArchive(ArchiveChartReader reader, const SatelliteTimeRange& span, int channel,
                               const ChartChannel& info) {
    const Axis before = archive_ ? archive_->axisBefore : axis_;
    // Another channel of the archive charted (no new log started since): the same period stays in
    // view, as over a log, and so does the marker.
    const bool sameArchive =
        archive_ && archive_->span.first == span.first && archive_->span.last == span.last;
    const std::optional<AxisRange> keptView = sameArchive ? std::optional(x_) : std::nullopt;
    const std::optional<std::uint32_t> keptMarker = sameArchive ? archive_->marker : std::nullopt;
    archive_.reset();
    followTimer_->stop();
    frames_ = nullptr; // the log shown before is no longer read
    values_.clear();
    order_.clear();
    for (const auto& k : kept_)
        k->values.clear();
    logSum_.reset();
    newLog_ = true;
    shownCount_ = 0;
    marker_ = 0;
    setAxis(Axis::Time);
    archive_ = std::make_unique<ArchiveShown>();
    archive_->reader = std::move(reader);
    archive_->span = span;
    archive_->axisBefore = before;
    frameAxisAction_->setEnabled(false);
    frameAxisAction_->setText(QStringLiteral("&Frame Axis (not over an archive)"));
    frameAxisAction_->setToolTip(NoFrameAxis);
    frameAxisAction_->setStatusTip(NoFrameAxis);
    channel_ = channel;
    info_ = info;
    y_.reset();
    x_ = keptView.value_or(wholeArchive());
    archive_->marker = keptMarker;
    overlay_->setMarker(std::nullopt);
    redraw();
}

// Back to charting a log: late answers of the archive are dropped, the axis the user had returns.
void HistoryChart::leaveArchive() {
    if (!archive_) return;
    const Axis before = archive_->axisBefore;
    archive_.reset();
    frameAxisAction_->setEnabled(true);
    frameAxisAction_->setText(QStringLiteral("&Frame Axis"));
    frameAxisAction_->setToolTip(QString());
    frameAxisAction_->setStatusTip(QString());
    overlay_->setMarker(std::nullopt);
    newLog_ = true;
    setAxis(before);
}

const ArchiveChartSlice* HistoryChart::archiveSlice() const {
    return archive_ && archive_->slice ? &*archive_->slice : nullptr;
}

AxisRange HistoryChart::wholeArchive() const {
    const double first = archive_->span.first, last = archive_->span.last;
    if (last - first >= MinArchiveSpan) return {first, last};
    const double centre = (first + last) / 2;
    return {centre - MinArchiveSpan / 2, centre + MinArchiveSpan / 2};
}

std::optional<std::uint32_t> HistoryChart::markerTime() const {
    return archive_ ? archive_->marker : std::nullopt;
}

void HistoryChart::setMarkerTime(std::optional<std::uint32_t> time) {
    if (!archive_) return;
    archive_->marker = time;
    overlay_->setMarker(time && archive_->slice ? std::optional(double(*time)) : std::nullopt);
}

// Draws what the chart has against the view now, and asks for the view unless that is what was
// asked last (another width of the plot by a few pixels asks for nothing).
void HistoryChart::redrawArchive(bool keepPlotWidth) {
    reducedColumns_ = plotColumns();
    const ArchiveChartRequest& asked = archive_->asked;
    if (archive_->serial == 0 || asked.from != SecondOf(std::floor(x_.from)) ||
        asked.to != SecondOf(std::ceil(x_.to)) || std::abs(asked.columns - reducedColumns_) > ColumnSlack)
        requestArchive();
    drawArchive(keepPlotWidth);
}

void HistoryChart::requestArchive() {
    ArchiveChartRequest request;
    request.channels.append(channel_);
    for (const auto& k : kept_)
        request.channels.append(k->info.channel);
    request.from = SecondOf(std::floor(x_.from));
    request.to = SecondOf(std::ceil(x_.to));
    request.columns = reducedColumns_;
    request.passGap = PassGapSeconds;
    request.serial = ++archiveSerial_;
    archive_->asked = request;
    archive_->serial = request.serial;
    archive_->waiting = true;
    const QPointer<HistoryChart> self(this);
    archive_->reader(request, [self](ArchiveChartSlice slice) {
        if (self) self->archiveRead(std::move(slice));
    });
}

// The answer to a request: drawn when it is the latest one, a failure said in the summary line
// (what was drawn stays).
void HistoryChart::archiveRead(ArchiveChartSlice slice) {
    if (!archive_ || slice.serial != archive_->serial) return;
    archive_->waiting = false;
    archive_->failure = slice.failure;
    const bool whole = std::size_t(slice.lines.size()) == std::size_t(archive_->asked.channels.size()) &&
                       archive_->asked.from <= archive_->span.first &&
                       archive_->asked.to >= archive_->span.last;
    if (slice.failure.isEmpty()) {
        if (whole) archive_->whole = slice.lines.front().stats;
        archive_->slice = std::move(slice);
    }
    drawArchive(false);
    emit drawnArchive();
}

void HistoryChart::drawArchive(bool keepPlotWidth) {
    const bool lines = archive_->slice && archive_->slice->lines.size() == std::size_t(1 + kept_.size());
    view_->setActive(archive_->slice.has_value());
    overlay_->setVisible(true);
    for (QAbstractAxis* axis : chart_->axes())
        axis->setVisible(lines);
    if (!lines) {
        drawSegments({});
        for (const auto& k : kept_)
            k->runs->setRuns({});
        legend_->setVisible(false);
        updateArchiveSummary({});
        return;
    }
    const ArchiveChartSlice& slice = *archive_->slice;
    drawSegments(slice.lines.front().segments);
    const bool dots = slice.singleFrames && slice.frames * DotPixels <= qint64(logicalColumns());
    series_->setPointsVisible(dots);
    runs_->setDots(dots);
    applyTimeAxis();
    applyValueAxis(slice.lines.front().stats, keepPlotWidth);
    drawArchiveKept();
    const bool limits = !(info_.lowLimit == 0 && info_.highLimit == 0);
    overlay_->setLimits(limits ? std::optional(std::pair(info_.lowLimit, info_.highLimit)) : std::nullopt,
                        valueText(info_.lowLimit), valueText(info_.highLimit));
    setMarkerTime(archive_->marker);
    overlay_->setReadOff(std::nullopt);
    updateArchiveSummary(slice.lines.front().stats);
}

void HistoryChart::drawArchiveKept() {
    const ArchiveChartSlice& slice = *archive_->slice;
    for (std::size_t i = 0; i < kept_.size(); ++i)
        placeKept(*kept_[i], slice.lines[i + 1].segments, slice.lines[i + 1].stats);
    updateLegend();
}

void HistoryChart::updateArchiveSummary(const ValueStats& shown) {
    const auto line = [this](const char* what, const ValueStats& stats) {
        if (stats.count == 0) return QStringLiteral("%1:  no values").arg(QLatin1String(what));
        return QStringLiteral("%1:  min %2   max %3   mean %4")
            .arg(QLatin1String(what), forms_->twoDecimals(stats.lowest), forms_->twoDecimals(stats.highest),
                 forms_->twoDecimals(stats.mean));
    };
    QString text = archive_->whole ? line("Archive", *archive_->whole) : QString();
    if (archive_->slice && !(x_ == wholeLog()))
        text += (text.isEmpty() ? QString() : QStringLiteral("        ")) + line("Shown", shown);
    text += (text.isEmpty() ? QString() : QStringLiteral("        ")) + QStringLiteral("times in UTC");
    if (!archive_->slice && archive_->waiting) text = QStringLiteral("Reading the archive...");
    if (!archive_->failure.isEmpty())
        text = QStringLiteral("The archive could not be read: %1").arg(archive_->failure);
    overlay_->setSummary(text);
}

// The point nearest the pointer: a frame's time and value, or at coarse zoom the interval's
// lowest and highest value; the kept channels' beside it.
void HistoryChart::hoverArchive(QPointF value) {
    if (!drawn() || archive_->slice->lines.size() != std::size_t(1 + kept_.size())) return;
    const ArchiveChartSlice& slice = *archive_->slice;
    const std::optional<QPointF> at = Nearest(slice.lines.front().segments, value);
    if (!at) return;
    const auto unit = [](const QString& u) { return u.isEmpty() ? QString() : QStringLiteral(" ") + u; };
    const auto number = [this](const KeptChannel* k, double v) {
        const bool whole = k ? k->wholeNumbers : info_.wholeNumbers;
        return whole ? forms_->wholeNumber(v) : forms_->twoDecimals(v);
    };
    QString text;
    if (slice.singleFrames) {
        text = QStringLiteral("%1 UTC\n%2%3")
                   .arg(forms_->satelliteTime(SecondOf(at->x())), number(nullptr, at->y()), unit(info_.unit));
    } else {
        const std::uint32_t start = SecondOf(at->x()) / slice.level * slice.level;
        const auto [low, high] = StrokeAt(slice.lines.front().segments, at->x());
        text = QStringLiteral("%1 from %2 UTC:\n%3 to %4%5")
                   .arg(IntervalName(slice.level), forms_->satelliteTime(start), number(nullptr, low),
                        number(nullptr, high), unit(info_.unit));
    }
    for (std::size_t i = 0; i < kept_.size(); ++i) {
        const KeptChannel& k = kept_[i]->info;
        const QList<QList<QPointF>>& segments = slice.lines[i + 1].segments;
        const std::optional<QPointF> near = Nearest(segments, QPointF(at->x(), 0));
        if (!near) continue;
        const auto [low, high] = StrokeAt(segments, near->x());
        const QString v = slice.singleFrames || low == high
                              ? number(&k, near->y())
                              : QStringLiteral("%1 to %2").arg(number(&k, low), number(&k, high));
        text += QStringLiteral("\n%1: %2%3").arg(k.name, v, unit(k.unit));
    }
    overlay_->setReadOff(*at, text);
}

// A click chooses the time of the frame nearest it (at coarse zoom, the time clicked): the window
// moves to the frame nearest that time.
void HistoryChart::chooseArchive(QPointF value) {
    if (!drawn()) return;
    const ArchiveChartSlice& slice = *archive_->slice;
    double x = std::clamp(value.x(), double(archive_->span.first), double(archive_->span.last));
    if (slice.singleFrames && !slice.lines.empty())
        if (const auto at = Nearest(slice.lines.front().segments, value)) x = at->x();
    const std::uint32_t time = SecondOf(x);
    setMarkerTime(time);
    emit timeChosen(time);
}

} // namespace corvane
