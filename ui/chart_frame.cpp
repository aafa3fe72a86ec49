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
    ensurePolished();
    const QMargins frame = contentsMargins();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(ChartPlace.left() - frame.left(), std::max(0, ChartPlace.top() - frame.top()),
                               ChartPlace.right() - frame.right(), ChartPlace.bottom() - frame.bottom());
    layout->addWidget(chart_);
}

QSize ChartFrame::minimumSizeHint() const {
    return {200, LeastChartHeight};
}

void ChartFrame::ShowChannelChart(const Module1& module, int channel, const QList<int>& kept) {
    if (channel < 0 || channel >= ChannelSlots) return;
    const CalibRecord& calib = module.Calib[std::size_t(channel)];
    QString title = calib.Name + QStringLiteral("  [ ") + calib.Unit + QStringLiteral(" ]");
    QList<KeptChannel> beside;
    for (int c : kept) {
        if (c < 0 || c >= ChannelSlots || c == channel) continue;
        const CalibRecord& other = module.Calib[std::size_t(c)];
        beside.append({c, other.Name, other.Unit, IsWholeNumberChannel(c)});
        title += QStringLiteral(",  ") + other.Name;
    }
    setTitle(title);
    chart_->setKept(beside);
    chart_->show(
        module.Frames, channel,
        ChartChannel{calib.LowLimit, calib.HighLimit, IsWholeNumberChannel(channel), calib.Name, calib.Unit});
}

void ChartFrame::ShowArchiveChart(const CalibTable& calibration, ArchiveChartReader reader,
                                  const SatelliteTimeRange& span, int channel, const QList<int>& kept) {
    (void)calibration;
    (void)reader;
    (void)span;
    (void)channel;
    (void)kept;
}

} // namespace corvane
