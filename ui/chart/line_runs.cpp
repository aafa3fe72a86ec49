/*
 * Paints a chart line as a single graphics item over a QChart. Runs of points in axis values are
 * mapped to item positions only at paint time, through a linear map derived from the chart, then
 * stroked as one path, with dots filled as a second path. setRuns, append, setDots and setColour
 * store their value and schedule a repaint. place must be called whenever the plot area changes,
 * because boundingRect and the clip follow the stored plot_.
 */
#include "line_runs.h"

#include "colours.h"

#include <QChart>
#include <QPainter>
#include <QPainterPath>

namespace corvane {

namespace {

constexpr qreal LineZ = 50;       // over the grid, under the limits and the marker
constexpr qreal FarOutside = 1e6; // beyond any plot: a point mapped further is held here

// The axes map values to positions linearly: two points give the map.
struct ValueMap {
    QPointF origin, scale;
    QPointF operator()(const QPointF& p) const {
        return {std::clamp(origin.x() + p.x() * scale.x(), -FarOutside, FarOutside),
                std::clamp(origin.y() + p.y() * scale.y(), -FarOutside, FarOutside)};
    }
};

// Mapping (0,0) and (1,1) gives the origin and the scale of each axis. If zero lands at (100,300)
// and one at (102,295), the scale is (2,−5), and the value (10,4) maps to (120,280).
ValueMap MapOf(QChart* chart) {
    const QPointF zero = chart->mapToPosition(QPointF(0, 0));
    const QPointF one = chart->mapToPosition(QPointF(1, 1));
    return {zero, one - zero};
}

} // namespace

LineRuns::LineRuns(QChart* chart) : QGraphicsItem(chart), chart_(chart), colour_(colours::ChartLine) {
    setZValue(LineZ);
    setFlag(ItemClipsToShape, false);
}

void LineRuns::setRuns(QList<QList<QPointF>> runs) {
    runs_ = std::move(runs);
    update();
}

void LineRuns::append(const QList<QPointF>& points) {
    // Appending with no runs yet starts the first run.
    if (runs_.isEmpty()) runs_.append(QList<QPointF>());
    runs_.back().append(points);
    update();
}

void LineRuns::setDots(bool dots) {
    if (dots == dots_) return;
    dots_ = dots;
    update();
}

void LineRuns::setColour(const QColor& colour) {
    colour_ = colour;
    update();
}

void LineRuns::place() {
    const QRectF plot = chart_->plotArea();
    // QGraphicsItem requires prepareGeometryChange before boundingRect changes; the repaint below
    // happens even when the plot has not moved, since the axes may have.
    if (plot != plot_) {
        prepareGeometryChange();
        plot_ = plot;
    }
    update();
}

QRectF LineRuns::boundingRect() const {
    // Widened by the dot radius plus a pixel, so dots on the plot's edge fall inside the item's
    // bounds.
    return plot_.adjusted(-DotRadius - 1, -DotRadius - 1, DotRadius + 1, DotRadius + 1);
}

void LineRuns::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    // Nothing is painted before the first place, while plot_ is still empty.
    if (runs_.isEmpty() || plot_.isEmpty()) return;
    const ValueMap map = MapOf(chart_);
    painter->save();
    // The clip is the plot widened by a dot's radius, so a dot on the edge shows whole while the
    // line stays inside.
    painter->setClipRect(plot_.adjusted(-DotRadius, -DotRadius, DotRadius, DotRadius));
    QPen line(colour_, 1);
    // A cosmetic pen keeps the line one pixel wide whatever transform the painter has.
    line.setCosmetic(true);
    painter->setPen(line);
    QPainterPath path;
    QPainterPath dots;
    for (const QList<QPointF>& run : runs_) {
        if (run.isEmpty()) continue;
        const QPointF first = map(run.front());
        path.moveTo(first);
        for (qsizetype i = 1; i < run.size(); ++i)
            path.lineTo(map(run[i]));
        // A lone point adds only a moveTo, which strokes nothing, so it is given a dot.
        if (dots_ || run.size() == 1)
            for (const QPointF& p : run)
                dots.addEllipse(map(p), DotRadius, DotRadius);
    }
    painter->drawPath(path);
    if (!dots.isEmpty()) {
        painter->setBrush(colour_);
        painter->drawPath(dots);
    }
    painter->restore();
}

} // namespace corvane
