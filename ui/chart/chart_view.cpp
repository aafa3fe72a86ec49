/*
 * Turns mouse, wheel and key input into signals in the chart's value coordinates. A press of the
 * left or right button only marks drag_ as Pending. A move past the start-drag distance makes it a
 * Band (plain left button) or a Pan (right button, or Shift with the left). The release hands the
 * outcome to endDrag. A still Pending left press in the plot becomes a click, sent only once the
 * double-click interval passes without a double-click. setActive(false) drops any drag, band or
 * waiting click.
 */
#include "chart_view.h"

#include "focus_mark.h"

#include <QApplication>
#include <QChart>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QWheelEvent>

#include <cmath>

namespace corvane {

namespace {

// The wheel's factor is WheelZoom raised to the notch count: one notch forward gives 0.8, two give
// 0.64, and one back gives 1.25.
constexpr double WheelZoom = 0.8;   // one notch of the wheel shows 80 % of the span
constexpr double KeyZoom = 0.5;     // + shows half the span, - twice as much
constexpr double KeyPanShare = 0.1; // an arrow key moves a tenth of the span
// Only the horizontal extent of the drag is compared with this.
constexpr int MinBandPixels = 3;    // a narrower band is a click

} // namespace

ChartView::ChartView(QWidget* parent)
    : QChartView(parent), band_(new QRubberBand(QRubberBand::Rectangle, viewport())) {
    // QChartView's own rubber band and drag mode are switched off so they do not act alongside the
    // handling below.
    setRubberBand(QChartView::NoRubberBand);
    setDragMode(QGraphicsView::NoDrag);
    setFocusPolicy(Qt::StrongFocus);
    // Right-button drags pan: the context menu opens on a right click this view sees whole.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Tracking delivers move events with no button held, which drive the hover read-off.
    viewport()->setMouseTracking(true);
    band_->hide();
    clickTimer_.setSingleShot(true);
    // Matching the system double-click interval lets mouseDoubleClickEvent stop the timer before a
    // lone click is reported.
    clickTimer_.setInterval(QApplication::doubleClickInterval());
    connect(&clickTimer_, &QTimer::timeout, this, [this] { emit pointChosen(clickValue_); });
}

void ChartView::setActive(bool active) {
    active_ = active;
    if (!active) {
        drag_ = Drag::None;
        band_->hide();
        clickTimer_.stop();
    }
}

QPointF ChartView::valueAt(QPointF viewportPos) const {
    // Goes from viewport to scene, then to chart item coordinates, then to axis values; the
    // position is rounded to whole pixels first.
    const QPointF inChart = chart()->mapFromScene(mapToScene(viewportPos.toPoint()));
    return chart()->mapToValue(inChart);
}

bool ChartView::inPlot(QPointF viewportPos) const {
    return chart()->plotArea().contains(chart()->mapFromScene(mapToScene(viewportPos.toPoint())));
}

void ChartView::mousePressEvent(QMouseEvent* event) {
    // A second button pressed during a drag is ignored, and only the left or right button starts
    // one.
    if (!active_ || drag_ != Drag::None) return;
    const bool left = event->button() == Qt::LeftButton;
    if (!left && event->button() != Qt::RightButton) return;
    drag_ = Drag::Pending;
    dragButton_ = event->button();
    panOnLeft_ = left && (event->modifiers() & Qt::ShiftModifier);
    pressPos_ = lastPos_ = event->position();
    event->accept();
}

void ChartView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    if (!active_) return;
    // Until the pointer has moved the start-drag distance (measured as a Manhattan length), the
    // press is still a click candidate; hoverLeft drops the read-off once it turns into a drag.
    if (drag_ == Drag::Pending && (pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        drag_ = dragButton_ == Qt::LeftButton && !panOnLeft_ ? Drag::Band : Drag::Pan;
        emit hoverLeft();
        if (drag_ == Drag::Band) band_->show();
    }
    if (drag_ == Drag::Band) updateBand(pos);
    if (drag_ == Drag::Pan) pan(pos);
    // No hover signals are sent while any drag, even a Pending one, is under way.
    if (drag_ != Drag::None) return;
    if (inPlot(pos))
        emit hovered(valueAt(pos));
    else
        emit hoverLeft();
}

void ChartView::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing a button other than the one that started the drag leaves the drag going.
    if (!active_ || drag_ == Drag::None || event->button() != dragButton_) return;
    endDrag(event);
    drag_ = Drag::None;
    event->accept();
}

void ChartView::endDrag(QMouseEvent* event) {
    const QPointF pos = event->position();
    switch (drag_) {
    case Drag::Pending:
        // A right click opens the menu at the pointer; a left click outside the plot does nothing.
        if (dragButton_ == Qt::RightButton) {
            emit menuRequested(event->globalPosition().toPoint());
        } else if (inPlot(pressPos_)) {
            clickValue_ = valueAt(pressPos_);
            clickTimer_.start();
        }
        break;
    case Drag::Band: {
        band_->hide();
        const double from = valueAt(pressPos_).x(), to = valueAt(pos).x();
        // A drag narrower than MinBandPixels, for example 2 pixels, emits nothing.
        if (std::fabs(pos.x() - pressPos_.x()) >= MinBandPixels)
            emit framesChosen(std::min(from, to), std::max(from, to));
        break;
    }
    case Drag::Pan:
        // Applies the motion since the last move event.
        pan(pos);
        break;
    case Drag::None:
        break;
    }
}

void ChartView::updateBand(QPointF to) {
    const QRectF plot = chart()->mapRectToScene(chart()->plotArea());
    const QRect plotInView = mapFromScene(plot).boundingRect();
    // The band runs the full plot height, between the press and the current x, clipped to the plot
    // in viewport coordinates.
    const int left = int(std::min(pressPos_.x(), to.x())), right = int(std::max(pressPos_.x(), to.x()));
    band_->setGeometry(
        QRect(QPoint(left, plotInView.top()), QPoint(right, plotInView.bottom())).intersected(plotInView));
}

// The plot follows the pointer: what was under it stays under it.
void ChartView::pan(QPointF to) {
    // Dragging to the right gives a negative dx (for example −10 frames), so the range moves to
    // lower values and the content moves right with the pointer.
    const QPointF delta = valueAt(lastPos_) - valueAt(to);
    lastPos_ = to;
    if (delta.x() != 0 || delta.y() != 0) emit panRequested(delta.x(), delta.y());
}

void ChartView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!active_ || event->button() != Qt::LeftButton) return;
    clickTimer_.stop(); // the click before it was the first half of this
    emit wholeLogRequested();
    event->accept();
}

void ChartView::wheelEvent(QWheelEvent* event) {
    // 120 is one standard notch, and finer wheels give fractions. Events with no vertical delta
    // are ignored and passed on.
    const double notches = event->angleDelta().y() / 120.0;
    if (!active_ || notches == 0 || !inPlot(event->position())) {
        event->ignore();
        return;
    }
    const QPointF anchor = valueAt(event->position());
    const bool values = event->modifiers() & Qt::ControlModifier;
    emit zoomRequested(values ? Qt::Vertical : Qt::Horizontal, values ? anchor.y() : anchor.x(),
                       std::pow(WheelZoom, notches));
    event->accept();
}

void ChartView::keyPressEvent(QKeyEvent* event) {
    if (!active_) {
        QChartView::keyPressEvent(event);
        return;
    }
    const QRectF plot = chart()->plotArea();
    // The bottom-left and top-right corners give the low and high values, so for the usual axes
    // both components of span are positive.
    const QPointF low = chart()->mapToValue(plot.bottomLeft()), high = chart()->mapToValue(plot.topRight());
    const QPointF centre = (low + high) / 2, span = high - low;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        emit zoomRequested(Qt::Horizontal, centre.x(), KeyZoom);
        break;
    case Qt::Key_Minus:
        emit zoomRequested(Qt::Horizontal, centre.x(), 1 / KeyZoom);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // With a span of 200 frames, Right pans by +20 and Left by −20.
        emit panRequested((event->key() == Qt::Key_Right ? 1 : -1) * KeyPanShare * span.x(), 0);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        emit panRequested(0, (event->key() == Qt::Key_Up ? 1 : -1) * KeyPanShare * span.y());
        break;
    case Qt::Key_Escape:
        emit wholeLogRequested();
        break;
    case Qt::Key_Menu:
        emit menuRequested(mapToGlobal(rect().center()));
        break;
    case Qt::Key_F10:
        // Shift+F10 opens the menu; plain F10 falls through to the base handler.
        if (event->modifiers() & Qt::ShiftModifier) {
            emit menuRequested(mapToGlobal(rect().center()));
            break;
        }
        [[fallthrough]];
    default:
        // Returns without accepting, so the base class decides what happens to the key.
        QChartView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ChartView::setFocusMarkShown(bool shown) {
    focusMarkShown_ = shown;
    viewport()->update();
}

void ChartView::paintEvent(QPaintEvent* event) {
    QChartView::paintEvent(event);
    // Painted after the base class, so the mark lies on top of the chart.
    if (!hasFocus() || !focusMarkShown_) return;
    QPainter painter(viewport());
    PaintFocusMark(painter, viewport()->rect(), palette());
}

void ChartView::focusInEvent(QFocusEvent* event) {
    QChartView::focusInEvent(event);
    viewport()->update();
}

void ChartView::focusOutEvent(QFocusEvent* event) {
    QChartView::focusOutEvent(event);
    viewport()->update();
}

void ChartView::leaveEvent(QEvent* event) {
    // During a drag the read-off is left as it is when the pointer leaves.
    if (drag_ == Drag::None) emit hoverLeft();
    QChartView::leaveEvent(event);
}

// The read-off follows the pointer; the view's own tooltip shows only while the chart is empty.
bool ChartView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip && active_) return true;
    // Leaving the viewport is reported here, alongside leaveEvent for the view itself.
    if (event->type() == QEvent::Leave && drag_ == Drag::None) emit hoverLeft();
    return QChartView::viewportEvent(event);
}

} // namespace corvane
