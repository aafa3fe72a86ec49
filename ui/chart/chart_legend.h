#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QList>
#include <QString>

class QChart;

namespace corvane {

// The key of a chart of several channels: a short stroke of each line's colour and what the line
// is, one line of text each, in a box at the top right of the plot. Empty, it draws nothing.
class ChartLegend final : public QGraphicsItem {
public:
    struct Entry {
        QColor colour;
        QString text;
    };

    explicit ChartLegend(QChart* chart);

    void setEntries(QList<Entry> entries);
    const QList<Entry>& entries() const { return entries_; }
    // The plot moved or changed size: the box follows its top right corner.
    void place();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QSizeF boxSize() const;

    QChart* chart_;
    QFont font_;
    QList<Entry> entries_;
};

} // namespace corvane
