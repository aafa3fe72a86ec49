// The main window's display: channel selection, the limit check, one frame and its navigator.
#include "form1.h"

#include "channel_rows.h"
#include "colours.h"
#include "history_chart.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <array>

namespace corvane {

namespace {

// The channels whose value box shows a whole number; all others show two decimals.
constexpr std::array WholeNumberChannels{27, 30, 31, 32, 34, 35, 38, 53, 57, 58, 60,
                                         61, 63, 64, 71, 72, 73, 74, 75, 76, 77};

constexpr bool IsWholeNumberChannel(int channel) {
    return std::find(WholeNumberChannels.begin(), WholeNumberChannels.end(), channel) !=
           WholeNumberChannels.end();
}

} // namespace

void Form1::SelectChannel(int channel) {
    if (channel < 0 || channel >= ChannelRows::Count) return;
    for (int c = 0; c < ChannelRows::Count; ++c)
        rows_->setValueBackground(c, c == channel ? colours::Selected : colours::ValueBox);
    ShowChannelChart(channel);
    CheckLimits();
}

void Form1::CheckLimits() {
    if (m_.FrameCount() == 0 || !MnuCheckLimits->isChecked()) return;
    for (int c = 0; c < ChannelRows::Count; ++c) {
        // The value as the box shows it, so that what is painted green is what the user sees.
        double value = 0;
        const bool isNumber = forms_.readBack(rows_->valueText(c), &value);
        const CalibRecord& calib = m_.Calib[std::size_t(c)];
        const bool within = isNumber && calib.LowLimit <= value && value <= calib.HighLimit;
        rows_->setValueBackground(c, within ? colours::Within : colours::Outside);
    }
}

void Form1::checkLimitsClicked(bool checked) {
    if (checked)
        CheckLimits();
    else
        SelectChannel(0); // the radio buttons stay as they are
}

void Form1::ShowChannelChart(int channel) {
    if (channel < 0 || channel >= ChannelSlots) return;
    const CalibRecord& calib = m_.Calib[std::size_t(channel)];
    Frame1->setTitle(calib.Name + QStringLiteral("  [ ") + calib.Unit + QStringLiteral(" ]"));
    chart_->show(m_.Frames, channel);
}

void Form1::ShowFrame(int frame) {
    if (frame < 1 || std::size_t(frame) > m_.FrameCount()) return;
    const FrameRecord& record = m_.Frames.frame(std::size_t(frame));
    Text5->setText(forms_.satelliteTime(record.Time));
    for (int c = 0; c < ChannelRows::Count; ++c) {
        const double value = record.Value[c];
        rows_->setValueText(c,
                            IsWholeNumberChannel(c) ? forms_.wholeNumber(value) : forms_.twoDecimals(value));
    }
    CheckLimits();
}

QString Form1::counterText(int frame) const {
    return QStringLiteral("#%1 / %2").arg(frame).arg(m_.FrameCount());
}

void Form1::navigatorChanged(int value) {
    if (loading_) return;
    Text2->setText(counterText(value));
    if (value > 0) ShowFrame(value);
}

} // namespace corvane
