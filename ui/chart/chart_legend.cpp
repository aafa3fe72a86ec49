/*
 * Draws a chart's key as a graphics item on the chart: one row per entry, each with a colour
 * stroke and its text, inside a translucent box. The box is sized to the widest text and the
 * font's line height. place() pins it to the plot's top right corner, so it must be called again
 * whenever the plot area changes; setEntries calls it itself.
 */
#include "chart_legend.h"

#include "colours.h"
#include "fonts.h"

#include <QChart>
#include <QFontMetricsF>
#include <QPainter>

namespace corvane {

namespace {

constexpr qreal LegendZ = 90; // over the lines, under the read-off
constexpr qreal Padding = 4;  // inside the box
constexpr qreal StrokeWidth = 16;
constexpr qreal StrokeGap = 6; // between the stroke and its text
constexpr qreal PlotInset = 6; // from the plot's top right corner

} // namespace

ChartLegend::ChartLegend(QChart* chart) : QGraphicsItem(chart), chart_(chart), font_(fonts::Plain()) {
    setZValue(LegendZ);
}

void ChartLegend::setEntries(QList<Entry> entries) {
    // Called before the entries change, because boundingRect depends on them.
    prepareGeometryChange();
    entries_ = std::move(entries);
    place();
    update();
}

QSizeF ChartLegend::boxSize() const {
    if (entries_.isEmpty()) return {};
    const QFontMetricsF metrics(font_);
    qreal widest = 0;
    for (const Entry& entry : entries_)
        widest = std::max(widest, metrics.horizontalAdvance(entry.text));
    // For example, two entries with a widest text of 80 and a line height of 15 make a box 110
    // wide and 38 high.
    return {2 * Padding + StrokeWidth + StrokeGap + widest, 2 * Padding + metrics.height() * entries_.size()};
}

void ChartLegend::place() {
    const QRectF plot = chart_->plotArea();
    // Anchored by its right edge, so a wider box grows to the left.
    setPos(plot.right() - PlotInset - boxSize().width(), plot.top() + PlotInset);
}

QRectF ChartLegend::boundingRect() const {
    // One pixel of margin beyond the box leaves room for the frame's pen.
    return QRectF(QPointF(0, 0), boxSize()).adjusted(-1, -1, 1, 1);
}

void ChartLegend::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (entries_.isEmpty()) return;
    const QFontMetricsF metrics(font_);
    painter->save();
    QPen frame(colours::ChartCrosshair, 1);
    frame.setCosmetic(true);
    painter->setPen(frame);
    painter->setBrush(QColor(255, 255, 255, 230));
    // Inset by half a pixel so the one-pixel frame falls on pixel centres and stays sharp.
    painter->drawRect(QRectF(QPointF(0, 0), boxSize()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter->setFont(font_);
    qreal y = Padding;
    for (const Entry& entry : entries_) {
        const qreal middle = y + metrics.height() / 2;
        QPen stroke(entry.colour, 2);
        stroke.setCosmetic(true);
        painter->setPen(stroke);
        painter->drawLine(QPointF(Padding, middle), QPointF(Padding + StrokeWidth, middle));
        painter->setPen(colours::Text);
        // The text rectangle is deliberately oversized. The text is left-aligned, and the box
        // already fits the widest entry.
        painter->drawText(QRectF(Padding + StrokeWidth + StrokeGap, y, 4000, metrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, entry.text);
        y += metrics.height();
    }
    painter->restore();
}

} // namespace corvane
