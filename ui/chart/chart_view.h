#pragma once

#include <QChartView>
#include <QPoint>
#include <QPointF>
#include <QTimer>

class QRubberBand;

namespace corvane {

// The chart's view: turns mouse, wheel and keys into requests in the chart's value
// coordinates (x = frame number, y = value) and leaves the answer to the chart's owner.
//   wheel                 zoom the frame axis around the pointer (Ctrl: the value axis)
//   drag with the left    zoom to the frames of the band
//   drag with the right   pan (or Shift and the left button)
//   click                 choose the frame under the pointer
//   double-click, Escape  the whole log
//   + and -, arrows       zoom and pan (Shift and an arrow pans too: in the window, Left and
//                         Right alone step through the frames)
//   right click, Menu key the context menu
class ChartView final : public QChartView {
    Q_OBJECT

public:
    explicit ChartView(QWidget* parent = nullptr);

    // Whether there is anything to explore; an empty chart ignores the mouse and keys.
    void setActive(bool active);
    bool isActive() const { return active_; }

    // The part of the plot a drag of the left button marks, while it is being dragged.
    QRubberBand* band() const { return band_; }

    // A frame drawn inside the view while it has the keyboard's focus; off while an image of the
    // chart is taken.
    void setFocusMarkShown(bool shown);

signals:
    void zoomRequested(Qt::Orientation axis, double anchor, double factor); // factor < 1: closer
    void framesChosen(double from, double to);                              // a band was dragged
    void panRequested(double dx, double dy);                                // in value units
    void pointChosen(QPointF value);                                        // a click
    void hovered(QPointF value);                                            // the pointer over the plot
    void hoverLeft();
    void wholeLogRequested();
    void menuRequested(QPoint globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    enum class Drag { None, Pending, Band, Pan };

    QPointF valueAt(QPointF viewportPos) const;
    bool inPlot(QPointF viewportPos) const;
    void updateBand(QPointF to);
    void pan(QPointF to);
    void endDrag(QMouseEvent* event);

    bool active_ = false;
    Drag drag_ = Drag::None;
    Qt::MouseButton dragButton_ = Qt::NoButton;
    bool panOnLeft_ = false;
    QPointF pressPos_;
    QPointF lastPos_;
    QRubberBand* band_;
    QTimer clickTimer_; // a click counts once no double-click follows it
    QPointF clickValue_;
    bool focusMarkShown_ = true;
};

} // namespace corvane
