#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <QList>
#include <QPointF>

class QChart;

namespace corvane {

// The chart's line, in runs: each run a polyline of points in the values of the axes, the runs
// not joined (the line broken across the hours between passes). However many runs there are, it
// is one item painting one path, so a view of months with thousands of passes costs no more than
// one of a single pass. Points are mapped through the chart's axes when painted; dots mark each
// point while frames lie far enough apart, and a run of a single point always shows as a dot.
class LineRuns final : public QGraphicsItem {
public:
    static constexpr qreal DotRadius = 2; // the dot of a point

    // Drawn over the plot of chart, mapped through the axes of its first series.
    explicit LineRuns(QChart* chart);

    void setRuns(QList<QList<QPointF>> runs);
    // Points join the last run (a live recording).
    void append(const QList<QPointF>& points);
    void setDots(bool dots);
    void setColour(const QColor& colour);
    // The axes or the plot moved: painted anew.
    void place();

    const QList<QList<QPointF>>& runs() const { return runs_; }
    bool dots() const { return dots_; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QChart* chart_;
    QRectF plot_; // the plot area when last placed
    QList<QList<QPointF>> runs_;
    bool dots_ = false;
    QColor colour_;
};

} // namespace corvane
