#pragma once

#include "module1.h"
#include "text_forms.h"

#include <QObject>

class QAction;
class QGroupBox;
class QLineEdit;
class QScrollBar;

namespace corvane {

class ChannelRows;
class HistoryChart;

// What the window shows of the store: one frame with its satellite time and 78 values, the
// navigator and its counter, the selected channel's highlight and chart, and the limit check
// that paints the value boxes instead when it is switched on.
class FrameDisplay : public QObject {
    Q_OBJECT

public:
    // The controls it fills; the window owns them.
    struct Controls {
        ChannelRows* rows = nullptr; // Option1(i), Label1(i), Text1(i), Label2(i)
        QLineEdit* Text5 = nullptr;  // satellite time
        QLineEdit* Text2 = nullptr;  // counter
        QScrollBar* HScroll1 = nullptr;
        QGroupBox* Frame1 = nullptr;
        HistoryChart* chart = nullptr; // MSChart1
        QAction* MnuCheckLimits = nullptr;
    };

    FrameDisplay(const Module1& module, const TextForms& forms, const Controls& controls, QObject* parent);

    // Highlights channel's value box, charts it and applies the limit check.
    void SelectChannel(int channel);
    // With Limits > Check Limits on, paints every value box green or red against its limits.
    void CheckLimits();
    // Shows frame n (1 to FrameCount): its satellite time and 78 values.
    void ShowFrame(int frame);
    // Captions the chart frame with the channel's name and unit and charts it over all frames.
    void ShowChannelChart(int channel);

    // The store holds a new log: the navigator spans it and stands at frame 1, channel 0 is
    // selected and frame 1 shown.
    void showNewLog();
    // The store holds a log that grows while it is shown (frames received live): as showNewLog,
    // but the navigator stands at the last frame, so that it follows the frames to come.
    void showGrowingLog();
    // Frames were appended to the store: the navigator spans them and the counter counts them.
    // A navigator that stood on the last frame moves on to the new last one, which is shown;
    // one that stood elsewhere stays where the user put it.
    void showAppended();
    // Charts the channel charted last again, over every frame the store holds now.
    void refreshChart();
    // The store kept its frames (a log could not be read): the frame on screen again.
    void showAgain();
    // While a log is read nothing may step through the store or chart it.
    void setInteractive(bool interactive);

    // The click action of Limits > Check Limits, after its check mark changed.
    void checkLimitsClicked(bool checked);

private:
    void navigatorChanged(int value);
    void showLogAt(bool lastFrame);
    QString counterText(int frame) const;

    const Module1& module_;
    const TextForms& forms_;
    Controls controls_;
    bool interactive_ = true;
    int chartedChannel_ = -1; // none yet
};

} // namespace corvane
