/*
 * Builds the group box that frames the history chart and feeds it one channel, taken either from a
 * loaded module's frames or from an archive reader. The constructor sets the fonts and lays the
 * chart in with margins worked out so that the chart sits at ChartPlace inside the box, whatever
 * frame the style draws. caption builds the title and the list of channels kept beside the chosen
 * one. Both Show methods range-check the channel, call caption, pass its list to the chart with
 * setKept, and only then ask the chart to draw.
 */
#include "chart_frame.h"

#include "fonts.h"
#include "frame_view.h"
#include "plain_frame.h"

#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr QMargins ChartPlace(8, 16, 8, 8); // MSChart1 at 120,240 in the frame: 11655 x 4095 twips
constexpr int LeastChartHeight = 200;       // the frame's: a chart one can read on the smallest screen

} // namespace

ChartFrame::ChartFrame(QWidget* parent) : QGroupBox(parent), chart_(new HistoryChart(this)) {
    setObjectName(QStringLiteral("Frame1"));
    setFont(fonts::Caption(9.75));
    KeepWindowColourInside(this);
    chart_->setFont(fonts::Plain());
    // Polishing first lets contentsMargins below reflect the style and the caption font just set,
    // not the margins the box had before either applied.
    ensurePolished();
    const QMargins frame = contentsMargins();
    auto* layout = new QVBoxLayout(this);
    // Each layout margin is the wanted place minus what the box already reserves, so the two add
    // up to ChartPlace. For example, a style that reserves 2 pixels on the left gives a layout
    // margin of 8 - 2 = 6. The top is clamped at zero where the caption already takes more than
    // the place's top.
    layout->setContentsMargins(ChartPlace.left() - frame.left(), std::max(0, ChartPlace.top() - frame.top()),
                               ChartPlace.right() - frame.right(), ChartPlace.bottom() - frame.bottom());
    layout->addWidget(chart_);
}

QSize ChartFrame::minimumSizeHint() const {
    // Width 200 and height LeastChartHeight, whatever the designed size is.
    return {200, LeastChartHeight};
}

// The caption: the channel's name and unit, then the names of those kept beside it.
void ChartFrame::caption(const CalibTable& calibration, int channel, const QList<int>& kept,
                         QList<KeptChannel>& beside) {
    // Indexed without a check: both callers have already rejected an out-of-range channel before
    // calling caption.
    const CalibRecord& calib = calibration[std::size_t(channel)];
    QString title = calib.Name + QStringLiteral("  [ ") + calib.Unit + QStringLiteral(" ]");
    for (int c : kept) {
        // Out-of-range entries and the charted channel itself are skipped, so the charted channel
        // is never listed beside itself. Duplicates in kept are not filtered, so a channel kept
        // twice is listed twice.
        if (c < 0 || c >= ChannelSlots || c == channel) continue;
        const CalibRecord& other = calibration[std::size_t(c)];
        beside.append({c, other.Name, other.Unit, IsWholeNumberChannel(c)});
        title += QStringLiteral(",  ") + other.Name;
    }
    setTitle(title);
}

void ChartFrame::ShowChannelChart(const Module1& module, int channel, const QList<int>& kept) {
    // An out-of-range channel returns at once, leaving the caption and the chart as they were.
    if (channel < 0 || channel >= ChannelSlots) return;
    const CalibRecord& calib = module.Calib[std::size_t(channel)];
    QList<KeptChannel> beside;
    caption(module.Calib, channel, kept, beside);
    chart_->setKept(beside);
    chart_->show(
        module.Frames, channel,
        ChartChannel{calib.LowLimit, calib.HighLimit, IsWholeNumberChannel(channel), calib.Name, calib.Unit});
}

// An archive keeps the shown channels alone: a channel beyond them is neither charted nor kept.
void ChartFrame::ShowArchiveChart(const CalibTable& calibration, ArchiveChartReader reader,
                                  const SatelliteTimeRange& span, int channel, const QList<int>& kept) {
    // The archive bound is ShownChannels rather than ChannelSlots, both for the channel and for
    // each kept one below.
    if (channel < 0 || channel >= ShownChannels) return;
    const CalibRecord& calib = calibration[std::size_t(channel)];
    QList<int> shown;
    for (int c : kept)
        if (c >= 0 && c < ShownChannels) shown.append(c);
    QList<KeptChannel> beside;
    caption(calibration, channel, shown, beside);
    chart_->setKept(beside);
    // The reader is moved into the chart, so this frame keeps no copy of it.
    chart_->showArchive(
        std::move(reader), span, channel,
        ChartChannel{calib.LowLimit, calib.HighLimit, IsWholeNumberChannel(channel), calib.Name, calib.Unit});
}

} // namespace corvane
