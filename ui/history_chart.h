#pragma once

#include "chart_axes.h"
#include "chart_reduction.h"
#include "chart_view.h"
#include "frame_table.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCategoryAxis;
class QChart;
class QImage;
class QLineSeries;
class QMenu;
class QValueAxis;
class QWidget;

namespace corvane {

class ChartOverlay;
class TextForms;

// What the chart shows of a channel besides its values.
struct ChartChannel {
    double lowLimit = 0; // the limits as dashed lines; none when both are 0
    double highLimit = 0;
    bool wholeNumbers = false; // its values read off as whole numbers, as its value box shows them
};

// A range of an axis, in its values.
struct AxisRange {
    double from = 0;
    double to = 0;
    bool operator==(const AxisRange&) const = default;
};

// The chart of one channel over every frame of the log: one line, x = frame number, y = the
// stored value at full precision. The user explores it with the mouse and keys (ChartView):
// zoom and pan on both axes, the whole log again, a read-off of the nearest frame, a click to
// choose a frame. Whatever part is in view is reduced per pixel column afresh, so zooming in
// ends at single frames. A context menu switches the frame axis to satellite time and copies
// or saves the chart as an image.
class HistoryChart : public QObject {
    Q_OBJECT

public:
    enum class Axis { Frames, Time };

    // Builds the chart view MSChart1 on parent at place, empty.
    HistoryChart(QWidget* parent, const QRect& place);
    ~HistoryChart() override;

    ChartView* view() const { return view_; }
    QMenu* menu() const { return menu_; }

    // The forms of the time box and the value boxes, for the read-off, the summary and the time
    // axis; until set, those of the default locale. Not owned.
    void setTextForms(const TextForms* forms);

    // Charts channel over frames; the table must outlive the chart's use of it (until the next
    // show or clear). The frame range in view stays, so another channel shows the same frames
    // (the whole log stays the whole log, however long); the value axis fits the new channel.
    void show(const FrameTable& frames, int channel, const ChartChannel& info = {});
    // The table shown grew by frames at its end (a live recording). A chart of the whole log
    // takes them on: while each frame is a point of its own, the new points are appended to the
    // series and the axes widened, without reducing the log again; beyond that, the whole log
    // is reduced afresh. A zoomed chart keeps its frames in view; only the log's figures change.
    void framesAppended();
    // An empty chart, reading no table.
    void clear();
    // The next show charts a new log: the whole of it, and no frame marked.
    void startNewLog();

    // The frame on screen, marked by a thin vertical line; 0 for none.
    void setMarker(int frame);
    int marker() const { return marker_; }

    // Navigation, as the view asks for it.
    void showWholeLog();
    void showFrames(double from, double to);
    void zoom(Qt::Orientation axis, double anchor, double factor);
    void pan(double dx, double dy);
    void setAxis(Axis axis);
    Axis axis() const { return axis_; }

    // What is in view.
    AxisRange frameRange() const { return x_; }
    AxisRange valueRange() const;
    bool valuesZoomed() const { return y_.has_value(); }
    QString readOff() const;       // the note of the point read off; empty when there is none
    QString summary() const;       // the summary line
    QList<QPointF> points() const; // the points drawn

    // The chart as it is on screen, without the read-off.
    QImage image() const;
    void copyImage() const;
    // Writes the chart to path as PNG, or as SVG when path ends in .svg.
    bool saveImage(const QString& path) const;
    // Asks where to save the image (Save Image...): parent, caption, filters, and the filter
    // chosen in and out; returns an empty path when the user cancels. The toolkit's dialog
    // until set otherwise.
    using SavePathAsker = std::function<QString(QWidget*, const QString&, const QString&, QString*)>;
    void setSavePathAsker(SavePathAsker asker) { askSavePath_ = std::move(asker); }
    void saveImageAs();

signals:
    // The user clicked the chart at frame: the navigator should move there.
    void frameChosen(int frame);
    // Save Image... could not write the file; message names it and the reason.
    void saveFailed(const QString& message);

private:
    void buildMenu();
    void redraw();
    void applyFrameAxis();
    void applyTimeAxis(FrameSpan span);
    void applyValueAxis(const ValueStats& stats);
    void updateSummary(const ValueStats& shown);
    void hover(QPointF value);
    void choose(QPointF value);
    void plotAreaChanged();
    void keepInLog();
    AxisRange wholeLog() const;
    std::size_t count() const;
    std::size_t nearestFrame(double x) const;
    QString valueText(double value) const;
    int plotColumns() const;

    ChartView* view_;
    QChart* chart_;
    QLineSeries* series_;
    QValueAxis* frameAxis_;
    QCategoryAxis* timeAxis_;
    QValueAxis* valueAxis_;
    std::unique_ptr<ChartOverlay> overlay_;
    QMenu* menu_ = nullptr;
    QAction* frameAxisAction_ = nullptr;
    QAction* timeAxisAction_ = nullptr;

    std::unique_ptr<TextForms> ownForms_;
    const TextForms* forms_;
    SavePathAsker askSavePath_;

    const FrameTable* frames_ = nullptr;
    int channel_ = 0;
    ChartChannel info_;
    std::optional<ValueStats> logStats_; // of the whole log, once known
    bool newLog_ = true;
    Axis axis_ = Axis::Frames;
    AxisRange x_;                // frames in view
    std::optional<AxisRange> y_; // values in view, when the user chose them
    int marker_ = 0;
    int reducedColumns_ = 0;     // the plot width the points were reduced for
    std::size_t shownCount_ = 0; // the frames of the log last drawn
};

// Frames in view of a log of count, when nothing is zoomed: 1 to count, or 0 to 2 for one frame.
AxisRange WholeLogRange(std::size_t count);

} // namespace corvane
