/*
 * Draws what sits over a chart's series: dashed limit lines with their values, a marker line at a
 * frame, a dotted crosshair with a boxed note at the point read off, and a summary line above the
 * plot. The lines and limit texts are children of an invisible rectangle that follows the plot
 * area and clips them to it. The note and the summary are children of the chart itself, so they
 * can extend past the plot. Each setter stores its state and repositions what it affects. place()
 * recomputes everything and must be called whenever the plot area moves. setVisible gates every
 * part at once.
 */
#include "chart_overlay.h"

#include "colours.h"
#include "fonts.h"

#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace corvane {

namespace {

constexpr qreal OverlayZ = 100;  // over the series and the grid
constexpr qreal NotePadding = 3; // around a note's text
constexpr qreal NoteOffset = 10; // from the point read off to its note
constexpr qreal SummaryGap = 2;  // between the summary line and the plot

QPen Pen(const QColor& colour, Qt::PenStyle style) {
    QPen pen(colour, 1, style);
    pen.setCosmetic(true);
    return pen;
}

// The middle of the pixel row or column a coordinate falls in, so a one-pixel line is sharp.
qreal PixelCentre(qreal coordinate) {
    return std::floor(coordinate) + 0.5;
}

} // namespace

// Lines of text in a box: the note of the point read off, and the summary line.
class NoteItem final : public QGraphicsItem {
public:
    NoteItem(QGraphicsItem* parent, bool boxed, const QColor& colour = colours::Text)
        : QGraphicsItem(parent), boxed_(boxed), font_(fonts::Plain()), colour_(colour) {}

    void setText(const QString& text) {
        // Identical text returns early, which avoids a needless geometry change and repaint.
        if (text == text_) return;
        prepareGeometryChange();
        text_ = text;
        const QRectF textRect =
            QFontMetricsF(font_).boundingRect(QRectF(0, 0, 4000, 4000), Qt::AlignLeft | Qt::AlignTop, text_);
        rect_ = boxed_ ? textRect.adjusted(-NotePadding, -NotePadding, NotePadding, NotePadding) : textRect;
        update();
    }
    const QString& text() const { return text_; }

    QRectF boundingRect() const override { return rect_.adjusted(-1, -1, 1, 1); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        // An empty text paints nothing, even if the item is visible.
        if (text_.isEmpty()) return;
        if (boxed_) {
            painter->setPen(Pen(colours::ChartCrosshair, Qt::SolidLine));
            painter->setBrush(colours::ChartNote);
            painter->drawRect(rect_.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        painter->setFont(font_);
        painter->setPen(colour_);
        // Only the top left is shifted, because rect_ already includes the padding on every side.
        painter->drawText(rect_.adjusted(boxed_ ? NotePadding : 0, boxed_ ? NotePadding : 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignTop, text_);
    }
    qreal lineHeight() const { return QFontMetricsF(font_).height(); }

private:
    bool boxed_;
    QFont font_;
    QColor colour_;
    QString text_;
    QRectF rect_;
};

ChartOverlay::ChartOverlay(QChart* chart)
    : chart_(chart), plot_(new QGraphicsRectItem(chart)), low_(new QGraphicsLineItem(plot_)),
      high_(new QGraphicsLineItem(plot_)), marker_(new QGraphicsLineItem(plot_)),
      crossX_(new QGraphicsLineItem(plot_)), crossY_(new QGraphicsLineItem(plot_)),
      note_(new NoteItem(chart, true)), summary_(new NoteItem(chart, false)),
      lowText_(new NoteItem(plot_, false, colours::ChartLimit)),
      highText_(new NoteItem(plot_, false, colours::ChartLimit)) {
    plot_->setPen(Qt::NoPen);
    plot_->setBrush(Qt::NoBrush);
    // Clipping keeps the lines and limit texts inside the plot area even when a value maps outside
    // it.
    plot_->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    plot_->setZValue(OverlayZ);
    // The note sits above the other overlay parts.
    note_->setZValue(OverlayZ + 1);
    summary_->setZValue(OverlayZ);
    for (QGraphicsLineItem* limit : {low_, high_})
        limit->setPen(Pen(colours::ChartLimit, Qt::DashLine));
    marker_->setPen(Pen(colours::ChartMarker, Qt::SolidLine));
    for (QGraphicsLineItem* cross : {crossX_, crossY_})
        cross->setPen(Pen(colours::ChartCrosshair, Qt::DotLine));
    // Starts hidden. This also runs place() once, so every part begins positioned.
    setVisible(false);
}

void ChartOverlay::setLimits(std::optional<std::pair<double, double>> limits, const QString& lowText,
                             const QString& highText) {
    limits_ = limits;
    // Without limits the texts are emptied, and placeLimitText then hides them.
    lowText_->setText(limits ? lowText : QString());
    highText_->setText(limits ? highText : QString());
    place();
}

void ChartOverlay::setMarker(std::optional<double> frame) {
    markerFrame_ = frame;
    // The frame is kept even while hidden, so place() can restore the marker once the overlay is
    // shown again.
    placeVertical(marker_, visible_ ? frame : std::nullopt);
}

void ChartOverlay::setReadOff(std::optional<QPointF> point, const QString& text) {
    readOff_ = point;
    note_->setText(point ? text : QString());
    placeReadOff();
}

void ChartOverlay::setReadOffShown(bool shown) {
    readOffShown_ = shown;
    placeReadOff();
}

void ChartOverlay::placeReadOff() {
    // The crosshair and note need three things: the overlay visible, the read-off enabled, and a
    // point to show.
    const bool shown = visible_ && readOffShown_ && readOff_.has_value();
    placeVertical(crossX_, shown ? std::optional(readOff_->x()) : std::nullopt);
    placeHorizontal(crossY_, shown ? std::optional(readOff_->y()) : std::nullopt);
    note_->setVisible(shown);
    if (!shown) return;
    // Beside the point, up and to the right, or wherever else keeps it inside the chart.
    const QPointF at = chart_->mapToPosition(*readOff_);
    const QRectF box = note_->boundingRect();
    const QRectF room = chart_->rect();
    qreal x = at.x() + NoteOffset, y = at.y() - NoteOffset - box.height();
    // Flips the note to the left of the point if it would pass the right edge, and below the point
    // if it would pass the top. The clamps that follow keep it within the left and bottom edges.
    if (x + box.width() > room.right()) x = at.x() - NoteOffset - box.width();
    if (y < room.top()) y = at.y() + NoteOffset;
    note_->setPos(std::max(room.left(), x), std::min(y, room.bottom() - box.height()));
}

void ChartOverlay::setSummary(const QString& text) {
    summary_->setText(text);
    place();
}

void ChartOverlay::setVisible(bool visible) {
    visible_ = visible;
    // Hiding the overlay drops the read-off point, so showing it again brings back no stale
    // crosshair.
    if (!visible) readOff_.reset();
    place();
}

void ChartOverlay::place() {
    plot_->setRect(chart_->plotArea());
    placeHorizontal(low_, visible_ && limits_ ? std::optional(limits_->first) : std::nullopt);
    placeHorizontal(high_, visible_ && limits_ ? std::optional(limits_->second) : std::nullopt);
    // Runs after the limit lines are placed, because it reads their visibility and position.
    placeLimitText(lowText_, low_, true);
    placeLimitText(highText_, high_, false);
    placeVertical(marker_, visible_ ? markerFrame_ : std::nullopt);
    placeReadOff();
    summary_->setVisible(visible_);
    const QRectF plot = chart_->plotArea();
    // The summary sits just above the plot; summaryHeight reports the room this takes.
    summary_->setPos(plot.left(), plot.top() - SummaryGap - summary_->lineHeight());
}

void ChartOverlay::placeHorizontal(QGraphicsLineItem* line, std::optional<double> value) {
    // A missing or non-finite value hides the line.
    line->setVisible(value.has_value() && std::isfinite(*value));
    if (!line->isVisible()) return;
    const QRectF plot = chart_->plotArea();
    // Only the y of the mapped value is used; the x of 0 has no effect.
    const qreal y = PixelCentre(chart_->mapToPosition(QPointF(0, *value)).y());
    line->setLine(plot.left(), y, plot.right(), y);
}

void ChartOverlay::placeVertical(QGraphicsLineItem* line, std::optional<double> frame) {
    line->setVisible(frame.has_value());
    if (!frame) return;
    const QRectF plot = chart_->plotArea();
    const qreal x = PixelCentre(chart_->mapToPosition(QPointF(*frame, 0)).x());
    line->setLine(x, plot.top(), x, plot.bottom());
}

// At the right end of its line: the upper limit's value above its line, the lower one's below.
void ChartOverlay::placeLimitText(NoteItem* text, const QGraphicsLineItem* line, bool below) {
    text->setVisible(line->isVisible() && !text->text().isEmpty());
    if (!text->isVisible()) return;
    const QRectF box = text->boundingRect();
    const QLineF at = line->line();
    const QRectF plot = chart_->plotArea();
    // Below or above the line as asked, unless the plot ends there: then on the other side.
    const qreal under = at.y1() + 1, over = at.y1() - box.height();
    qreal y = below ? under : over;
    if (below && under + box.height() > plot.bottom()) y = over;
    if (!below && over < plot.top()) y = under;
    // Right-aligned to the line's end, inset by the note padding.
    text->setPos(at.x2() - box.width() - NotePadding, y);
}

QList<QRectF> ChartOverlay::limitTextPlaces() const {
    QList<QRectF> places;
    for (const NoteItem* text : {lowText_, highText_})
        if (text->isVisible()) places << text->sceneBoundingRect().adjusted(1, 1, -1, -1);
    return places;
}

QStringList ChartOverlay::limitTexts() const {
    QStringList texts;
    for (const NoteItem* text : {lowText_, highText_})
        if (text->isVisible()) texts << text->text();
    return texts;
}

QString ChartOverlay::readOffText() const {
    return note_->isVisible() ? note_->text() : QString();
}

QString ChartOverlay::summaryText() const {
    return summary_->isVisible() ? summary_->text() : QString();
}

int ChartOverlay::summaryHeight() const {
    // Rounded up to whole pixels, so a line height of 15.3 with the gap of 2 gives 18.
    return int(std::ceil(summary_->lineHeight())) + int(SummaryGap);
}

} // namespace corvane
