/*
 * Fills the window's frame controls from the store. The navigator scroll bar drives ShowFrame,
 * which writes the satellite time, each channel's value and its carried mark, then runs the limit
 * check again over the text it just wrote. SelectChannel highlights one value box and charts that
 * channel. The show methods reset or extend the navigator for a new, growing or appended log under
 * a signal blocker, so each frame is painted once. setInteractive gates the navigator's own
 * handler while a log is read.
 */
#include "frame_display.h"

#include "channel_rows.h"
#include "colours.h"
#include "history_chart.h"
#include "text_fit.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <array>
#include <climits>

namespace corvane {

namespace {

// The channels whose value box shows a whole number; all others show two decimals.
constexpr std::array WholeNumberChannels{27, 30, 31, 32, 34, 35, 38, 53, 57, 58, 60,
                                         61, 63, 64, 71, 72, 73, 74, 75, 76, 77};

// Linear search over the 21 entries: for example, channel 30 shows as a whole number and channel
// 29 shows two decimals.
constexpr bool IsWholeNumberChannel(int channel) {
    return std::find(WholeNumberChannels.begin(), WholeNumberChannels.end(), channel) !=
           WholeNumberChannels.end();
}

} // namespace

FrameDisplay::FrameDisplay(const Module1& module, const TextForms& forms, const Controls& controls,
                           QObject* parent)
    : QObject(parent), module_(module), forms_(forms), controls_(controls) {
    // Each move of the scroll bar reaches navigatorChanged, whether the user makes it or setValue
    // makes it outside a signal blocker.
    connect(controls_.HScroll1, &QScrollBar::valueChanged, this, &FrameDisplay::navigatorChanged);
}

void FrameDisplay::SelectChannel(int channel) {
    // A channel outside the rows is ignored, so nothing is repainted or charted.
    if (channel < 0 || channel >= ChannelRows::Count) return;
    for (int c = 0; c < ChannelRows::Count; ++c)
        controls_.rows->setValueBackground(c, c == channel ? colours::Selected : colours::ValueBox);
    ShowChannelChart(channel);
    // This runs last because, with the check on, it repaints every box green or red and replaces
    // the selection highlight just set.
    CheckLimits();
}

void FrameDisplay::CheckLimits() {
    // With no frame, or with the check off, the backgrounds stay as they are.
    if (module_.FrameCount() == 0 || !controls_.MnuCheckLimits->isChecked()) return;
    for (int c = 0; c < ChannelRows::Count; ++c) {
        // The value as the box shows it, so that what is painted green is what the user sees.
        double value = 0;
        const bool isNumber = forms_.readBack(controls_.rows->valueText(c), &value);
        const CalibRecord& calib = module_.Calib[std::size_t(c)];
        // A box whose text does not read back as a number counts as outside. The limits are
        // inclusive: with limits 0 and 5, a value shown as 5 is within.
        const bool within = isNumber && calib.LowLimit <= value && value <= calib.HighLimit;
        controls_.rows->setValueBackground(c, within ? colours::Within : colours::Outside);
    }
}

void FrameDisplay::checkLimitsClicked(bool checked) {
    if (checked)
        CheckLimits();
    else
        SelectChannel(0); // the radio buttons stay as they are
}

void FrameDisplay::ShowChannelChart(int channel) {
    if (channel < 0 || channel >= ChannelSlots) return;
    const CalibRecord& calib = module_.Calib[std::size_t(channel)];
    controls_.Frame1->setTitle(calib.Name + QStringLiteral("  [ ") + calib.Unit + QStringLiteral(" ]"));
    controls_.chart->show(module_.Frames, channel,
                          ChartChannel{calib.LowLimit, calib.HighLimit, IsWholeNumberChannel(channel)});
    chartedChannel_ = channel;
}

void FrameDisplay::ShowFrame(int frame) {
    if (frame < 1 || std::size_t(frame) > module_.FrameCount()) return;
    // Frames are numbered from 1 in the store, the same as the navigator's value.
    const auto n = std::size_t(frame);
    ShowFromStart(controls_.Text5, forms_.satelliteTime(module_.Frames.time(n)));
    controls_.chart->setMarker(frame);
    double values[ShownChannels];
    module_.Frames.values(n, values);
    for (int c = 0; c < ChannelRows::Count; ++c)
        controls_.rows->setValueText(c, IsWholeNumberChannel(c) ? forms_.wholeNumber(values[c])
                                                                : forms_.twoDecimals(values[c]));
    // One flag per row, taken from the store's carries and handed to the rows in one call.
    std::array<bool, ChannelRows::Count> carried{};
    for (int c = 0; c < ChannelRows::Count; ++c)
        carried[std::size_t(c)] = module_.Frames.carries(n, c);
    controls_.rows->showCarried(carried);
    // The check runs again after the texts change, because it reads the boxes rather than the
    // stored values.
    CheckLimits();
}

void FrameDisplay::showNewLog() {
    showLogAt(false);
}

void FrameDisplay::showGrowingLog() {
    showLogAt(true);
}

void FrameDisplay::showLogAt(bool lastFrame) {
    // Clamped so that a store with more than INT_MAX frames still fits the scroll bar's int range.
    const int count = int(std::min<std::size_t>(module_.FrameCount(), INT_MAX));
    // Example: 250 frames give frame 250 for a growing log and frame 1 for a new one; an empty
    // store gives 0.
    const int frame = count == 0 ? 0 : lastFrame ? count : 1;
    QScrollBar* navigator = controls_.HScroll1;
    {
        // Without the blocker, setValue would call navigatorChanged and show the frame before
        // channel 0 is selected again.
        const QSignalBlocker quiet(navigator); // the frame is shown once, below
        // An empty store gets the range 0 to 0, so the value 0 stands for no frame.
        navigator->setRange(count > 0 ? 1 : 0, count);
        navigator->setValue(frame);
    }
    navigator->setEnabled(count > 0);
    ShowFromStart(controls_.Text2, counterText(navigator->value()));
    if (count == 0) ShowFromStart(controls_.Text5, QString());
    controls_.rows->checkRadio(0);
    controls_.chart->startNewLog();
    // Channel 0 is selected and charted before the frame is shown; ShowFrame then fills the values
    // and checks the limits again.
    SelectChannel(0);
    if (count > 0) ShowFrame(frame);
}

void FrameDisplay::showAppended() {
    const int count = int(std::min<std::size_t>(module_.FrameCount(), INT_MAX));
    QScrollBar* navigator = controls_.HScroll1;
    const bool onLast = navigator->value() == navigator->maximum(); // also with no frame yet
    {
        const QSignalBlocker quiet(navigator); // a frame is shown once, below
        navigator->setRange(count > 0 ? 1 : 0, count);
        // A navigator that stood elsewhere keeps its value; only its maximum grew.
        if (onLast) navigator->setValue(count);
    }
    // The navigator stays disabled while a log is read, even as frames are appended.
    navigator->setEnabled(interactive_ && count > 0);
    ShowFromStart(controls_.Text2, counterText(navigator->value()));
    if (onLast && count > 0) ShowFrame(count);
}

void FrameDisplay::refreshChart() {
    controls_.chart->framesAppended();
}

void FrameDisplay::showAgain() {
    const int frame = controls_.HScroll1->value();
    // A value past the end of the store shows nothing.
    if (frame > 0 && std::size_t(frame) <= module_.FrameCount()) ShowFrame(frame);
}

void FrameDisplay::setInteractive(bool interactive) {
    interactive_ = interactive;
    controls_.rows->setRadiosEnabled(interactive);
    // The navigator is enabled only when the display is interactive and the store holds a frame.
    controls_.HScroll1->setEnabled(interactive && module_.FrameCount() > 0);
}

QString FrameDisplay::counterText(int frame) const {
    return QStringLiteral("#%1 / %2").arg(frame).arg(module_.FrameCount());
}

void FrameDisplay::navigatorChanged(int value) {
    // Ignored while a log is read, so moves made then neither update the counter nor show a frame.
    if (!interactive_) return;
    ShowFromStart(controls_.Text2, counterText(value));
    // Value 0 is the empty navigator: the counter shows #0, but no frame is read.
    if (value > 0) ShowFrame(value);
}

} // namespace corvane
