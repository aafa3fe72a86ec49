#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

class QChart;
class QGraphicsLineItem;
class QGraphicsRectItem;

namespace corvane {

class NoteItem;

// What the chart draws over its plot: the channel's limits as dashed lines, the frame on
// screen as a thin vertical marker, the crosshair and note of the point read off, and the
// summary line above the plot. The lines are clipped to the plot; place() moves everything to
// its values after the axes or the plot area changed.
class ChartOverlay {
public:
    explicit ChartOverlay(QChart* chart);
    ~ChartOverlay() = default; // the items belong to the chart
    ChartOverlay(const ChartOverlay&) = delete;
    ChartOverlay& operator=(const ChartOverlay&) = delete;

    // The limits, or none (a channel whose limits are both 0 has none), each line with its value
    // written at its right end.
    void setLimits(std::optional<std::pair<double, double>> limits, const QString& lowText = QString(),
                   const QString& highText = QString());
    void setMarker(std::optional<double> frame);
    // The point read off and its note, or none.
    void setReadOff(std::optional<QPointF> point, const QString& text = QString());
    // Hides the read-off for a moment (an image of the chart) without forgetting it.
    void setReadOffShown(bool shown);
    void setSummary(const QString& text);
    // Hides or shows everything (an empty chart shows none of it).
    void setVisible(bool visible);

    void place();

    QString readOffText() const;
    QString summaryText() const;
    // The values written at the limit lines, while they show: low and high.
    QStringList limitTexts() const;
    // Where those values are written, in the chart's coordinates.
    QList<QRectF> limitTextPlaces() const;
    // The summary line's height, for the room above the plot.
    int summaryHeight() const;

private:
    void placeHorizontal(QGraphicsLineItem* line, std::optional<double> value);
    void placeVertical(QGraphicsLineItem* line, std::optional<double> frame);
    void placeReadOff();
    void placeLimitText(NoteItem* text, const QGraphicsLineItem* line, bool below);

    QChart* chart_;
    QGraphicsRectItem* plot_; // clips the lines to the plot area
    QGraphicsLineItem* low_;
    QGraphicsLineItem* high_;
    QGraphicsLineItem* marker_;
    QGraphicsLineItem* crossX_;
    QGraphicsLineItem* crossY_;
    NoteItem* note_;
    NoteItem* summary_;
    NoteItem* lowText_;
    NoteItem* highText_;
    std::optional<std::pair<double, double>> limits_;
    std::optional<double> markerFrame_;
    std::optional<QPointF> readOff_;
    bool visible_ = false;
    bool readOffShown_ = true;
};

} // namespace corvane
