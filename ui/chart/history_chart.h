#pragma once

#include "archive_chart.h"
#include "chart_axes.h"
#include "chart_reduction.h"
#include "chart_view.h"
#include "frame_table.h"
#include "output_file.h"
#include "time_order.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QCategoryAxis;
class QChart;
class QImage;
class QLineSeries;
class QMenu;
class QPainter;
class QTimer;
class QValueAxis;

namespace corvane {

class ChartLegend;
class ChartOverlay;
class LineRuns;
class TextForms;

// What the chart shows of a channel besides its values.
struct ChartChannel {
    double lowLimit = 0; // the limits as dashed lines with their values; none when both are 0
    double highLimit = 0;
    bool wholeNumbers = false; // its values read off as whole numbers, as its value box shows them
    QString name;              // the channel's name and unit, for the title of an image
    QString unit;
};

// A channel the chart shows beside the one it charts (kept there by the user), its line scaled
// into the value axis of the first: its lowest value in view at the bottom of the plot's band,
// its highest at the top.
struct KeptChannel {
    int channel = 0;
    QString name;
    QString unit;
    bool wholeNumbers = false;
};

// A range of an axis, in its values.
struct AxisRange {
    double from = 0;
    double to = 0;
    bool operator==(const AxisRange&) const = default;
};

// The chart of one channel over every frame of the log: one line, y = the stored value at full
// precision, and x either the frame number (the frame axis) or the frame's satellite time (the
// time axis: the frames in the order of their time, the line broken across the hours between
// passes). The user explores it with the mouse and keys (ChartView): zoom and pan on both axes,
// the whole log again, a read-off of the nearest frame, a click to choose a frame. Whatever part
// is in view is reduced per pixel column afresh, so zooming in ends at single frames. A context
// menu switches the axis and copies or saves the chart as an image with a title.
class HistoryChart : public QWidget {
    Q_OBJECT

public:
    enum class Axis { Frames, Time };

    // Seconds between two frames beyond which the time axis breaks the line: far longer than
    // frames lie apart within a pass, far shorter than the time between passes.
    static constexpr double PassGapSeconds = 600;

    // The chart view MSChart1, empty.
    explicit HistoryChart(QWidget* parent = nullptr);
    ~HistoryChart() override;

    ChartView* view() const { return view_; }
    QMenu* menu() const { return menu_; }

    // The forms of the time box and the value boxes, for the read-off, the summary, the limits
    // and the time axis; until set, those of the default locale. Not owned.
    void setTextForms(const TextForms* forms);
    // The file whose frames are shown (a log, the archive): its name goes into the title of an
    // image, and Save Image suggests a name after it in imageFolder.
    void setSource(const QString& path, const QString& imageFolder);

    // Charts channel over frames; the table must outlive the chart's use of it (until the next
    // show or clear). The range in view stays, so another channel shows the same frames (the
    // whole log stays the whole log, however long); the value axis fits the new channel. A log
    // of a few hundred thousand frames or more is drawn after its values are computed, a slice
    // at a time with the event loop running between the slices; meanwhile the chart is pending,
    // shows what it showed and takes no step.
    void show(const FrameTable& frames, int channel, const ChartChannel& info = {});
    bool pending() const;
    // Charts channel over the archive that reader reads, on the time axis: the whole of span
    // (the archive's first to last frame's time) at first, each view read as the user zooms and
    // pans (the summaries at coarse zoom, single frames once few enough are in view), the
    // channels kept beside it (setKept) read with it. Pending until the first answer is drawn.
    void showArchive(ArchiveChartReader reader, const SatelliteTimeRange& span, int channel,
                     const ChartChannel& info = {});
    // The frame on screen of an archive, by its satellite time; none for none.
    void setMarkerTime(std::optional<std::uint32_t> time);
    std::optional<std::uint32_t> markerTime() const;
    // Whether an archive is charted (showArchive, until the next show of a log, clear or
    // startNewLog), and the answer drawn last, if any.
    bool showsArchive() const { return archive_ != nullptr; }
    const ArchiveChartSlice* archiveSlice() const;
    // The channels shown beside it from the next show on (at most three; more are left out),
    // each in its own colour, with a legend naming every line.
    static constexpr int MaxKept = 3;
    void setKept(const QList<KeptChannel>& kept);
    // The legend's lines, the charted channel's first; empty while no channel is kept.
    QStringList legend() const;
    // The points drawn of the kept channel i, every run in turn, y in the value axis's values.
    QList<QPointF> keptPoints(int i) const;
    // The table shown grew by frames at its end (a live recording). A chart of the whole log
    // takes them on: while each frame is a point of its own, the new points are appended and the
    // axes widened, without reducing the log again; beyond that, the whole log is reduced
    // afresh. A zoomed chart whose view reached the newest frame moves along with the new
    // frames; one zoomed elsewhere keeps its frames in view. The plot keeps its width while the
    // frames arrive.
    void framesAppended();
    // An empty chart, reading no table.
    void clear();
    // The next show charts a new log: the whole of it, no frame marked, on axis when given.
    void startNewLog(std::optional<Axis> axis = std::nullopt);

    // The frame on screen, marked by a thin vertical line; 0 for none.
    void setMarker(int frame);
    int marker() const { return marker_; }

    // Navigation, as the view asks for it, in the values of the x axis in use.
    void showWholeLog();
    void showFrames(double from, double to);
    void zoom(Qt::Orientation axis, double anchor, double factor);
    void pan(double dx, double dy);
    void setAxis(Axis axis);
    Axis axis() const { return axis_; }

    // What is in view: the x range in the values of the axis in use (frame numbers or seconds).
    AxisRange frameRange() const { return x_; }
    AxisRange valueRange() const;
    bool valuesZoomed() const { return y_.has_value(); }
    QString readOff() const;        // the note of the point read off; empty when there is none
    QString summary() const;        // the summary line
    QStringList limitTexts() const; // the values at the limit lines
    // Where they are written, and the plot, in the chart's coordinates.
    QList<QRectF> limitTextPlaces() const;
    QRectF plotArea() const;
    QList<QPointF> points() const; // the points drawn, every run of the line in turn
    int lineRuns() const;          // the runs the line is broken into

    // The title an image of the chart carries: channel, unit, file and what is in view.
    QString imageTitle() const;
    // The chart as it is on screen, without the read-off, under its title.
    QImage image() const;
    void copyImage();
    // Writes the chart to path as PNG, or as SVG when path ends in .svg, as every output is
    // written (WriteFileSafely): whole or not at all, never through a link, never over a
    // protected file.
    WriteResult writeImage(const QString& path) const;
    bool saveImage(const QString& path) const { return writeImage(path).ok; }
    // Files an image must never replace: the window names the log on screen, the log being
    // recorded and the calibration file in use.
    void setProtectedFiles(std::vector<ProtectedFile> files) { protectedFiles_ = std::move(files); }
    // Asks where to save the image (Save Image...): parent, caption, suggested path, filters,
    // and the filter chosen in and out; returns an empty path when the user cancels. The
    // toolkit's dialog until set otherwise.
    using SavePathAsker =
        std::function<QString(QWidget*, const QString&, const QString&, const QString&, QString*)>;
    void setSavePathAsker(SavePathAsker asker) { askSavePath_ = std::move(asker); }
    void saveImageAs();
    // The path Save Image suggests: LOG-CHANNEL.png in the image folder.
    QString suggestedImagePath() const;

signals:
    // The user clicked the chart at frame: the navigator should move there.
    void frameChosen(int frame);
    // The user clicked the chart of an archive at this satellite time: the navigator should move to
    // the frame nearest it.
    void timeChosen(std::uint32_t time);
    // Save Image... could not write the file; message names it and the reason.
    void saveFailed(const QString& message);
    // Something the status line should say: an image copied or saved.
    void notice(const QString& message);
    // The answer to the latest request of an archive's chart was drawn (or its failure said).
    void drawnArchive();

private:
    void buildMenu();
    void redraw(bool keepPlotWidth = false);
    void drawSegments(const QList<QList<QPointF>>& segments);
    void applyFrameAxis();
    void applyTimeAxis();
    void applyValueAxis(const ValueStats& stats, bool keepPlotWidth);
    void setPlotMargins(int extraLeft);
    void updateSummary(const ValueStats& shown);
    void appendPoints(std::size_t before, std::size_t n);
    void hover(QPointF value);
    void choose(QPointF value);
    void plotAreaChanged();
    void keepInLog();
    void followAndShow();
    bool drawn() const;
    AxisRange wholeLog() const;
    std::size_t count() const;
    std::size_t nearestFrame(double x) const;
    double xOfFrame(std::size_t frame) const;
    QString valueText(double value) const;
    int plotColumns() const;
    int logicalColumns() const;
    void paintTitled(QPainter& painter, const QSize& size) const;
    void followKept(std::size_t upTo);
    void drawKept();
    void updateLegend();
    QString keptReadOff(std::size_t frame) const;
    bool hasLines() const;
    void leaveArchive();
    void redrawArchive(bool keepPlotWidth);
    void requestArchive();
    void archiveRead(ArchiveChartSlice slice);
    void drawArchive(bool keepPlotWidth);
    void drawArchiveKept();
    void updateArchiveSummary(const ValueStats& shown);
    void hoverArchive(QPointF value);
    void chooseArchive(QPointF value);
    AxisRange wholeArchive() const;

    ChartView* view_;
    QChart* chart_;
    QLineSeries* series_;      // the line over frame numbers (a live log appends to it)
    LineRuns* runs_ = nullptr; // the runs of the line over time; the chart's item
    QValueAxis* frameAxis_;
    QCategoryAxis* timeAxis_;
    QValueAxis* valueAxis_;
    QTimer* followTimer_; // the next slice of a pending show
    std::unique_ptr<ChartOverlay> overlay_;
    ChartLegend* legend_ = nullptr; // the chart's item
    struct Kept {
        KeptChannel info;
        ChannelColumn values;
        LineRuns* runs = nullptr; // the chart's item
        ValueStats shown;         // of its frames in view
    };
    std::vector<std::unique_ptr<Kept>> kept_;
    // Scales a kept line into the value axis in use and draws it.
    void placeKept(Kept& k, QList<QList<QPointF>> runs, const ValueStats& shown);
    QMenu* menu_ = nullptr;
    QAction* frameAxisAction_ = nullptr;
    QAction* timeAxisAction_ = nullptr;

    std::unique_ptr<TextForms> ownForms_;
    const TextForms* forms_;
    SavePathAsker askSavePath_;
    QString source_;
    QString imageFolder_;
    std::vector<ProtectedFile> protectedFiles_;

    const FrameTable* frames_ = nullptr;
    TimeOrder order_;      // the frames in the order of their time, for the time axis
    ChannelColumn values_; // the channel's value of every frame
    int channel_ = 0;
    ChartChannel info_;
    std::optional<StatsSum> logSum_; // of the whole log, once known
    bool newLog_ = true;
    bool showWhole_ = false; // the pending show shows the whole log
    Axis axis_ = Axis::Frames;
    AxisRange x_;                // in view, on the x axis in use
    std::optional<AxisRange> y_; // values in view, when the user chose them
    int marker_ = 0;
    int reducedColumns_ = 0;     // the plot width the points were reduced for
    std::size_t shownCount_ = 0; // the frames of the log last drawn
    bool shownWhole_ = true;     // and whether the whole of it was in view
    int plotShown_ = 0;          // the runs of the line drawn
    double labelReserve_ = 0;    // room left of the plot for the value axis's labels
    int extraLeft_ = 0;          // what of it the margin adds to the labels' own room
    double timeOverhang_ = 0;    // room right of the plot for half the time axis's last label

    // An archive charted instead of a table: its lines are read for each view through reader.
    struct ArchiveShown {
        ArchiveChartReader reader;
        SatelliteTimeRange span;
        Axis axisBefore = Axis::Frames;         // the axis a log is shown on again
        std::uint64_t serial = 0;               // of the latest request
        bool waiting = false;                   // for its answer
        ArchiveChartRequest asked;              // the latest request
        std::optional<ArchiveChartSlice> slice; // the answer drawn
        std::optional<ValueStats> whole;        // of the whole archive, once read
        QString failure;                        // of the latest answer
        std::optional<std::uint32_t> marker;
    };
    std::unique_ptr<ArchiveShown> archive_;
    std::uint64_t archiveSerial_ =
        0; // never used twice, so no answer meant for an archive shown before counts
};

// Frames in view of a log of count, when nothing is zoomed: 1 to count, or 0 to 2 for one frame.
AxisRange WholeLogRange(std::size_t count);

} // namespace corvane
