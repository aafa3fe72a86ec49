#pragma once

#include "channel_grid.h"
#include "module1.h"
#include "text_forms.h"
#include "tlm_writer.h"

#include <QGroupBox>

class QLineEdit;

namespace corvane {

class RowsArea;

// The channels whose value box shows a whole number; all others show two decimals.
bool IsWholeNumberChannel(int channel);

// The frame on screen, in the "Telemetry" frame ROM: the 78 channel rows (they scroll when the
// window is too short for them) and, below the third column, the satellite time box Text5,
// always in view. It shows one frame of the store: its satellite time, its 78 values, which
// channels it carried (the rows of the others are grey), the selected channel's highlight and,
// with the limit check on, every value it carried green or red against its limits.
class FrameView final : public QGroupBox {
    Q_OBJECT

public:
    static constexpr QSize DesignedSize{793, 473}; // 11895 x 7095 twips

    FrameView(const Module1& module, const TextForms& forms, QWidget* parent = nullptr);

    ChannelGrid* grid() const { return grid_; }
    QLineEdit* timeBox() const { return Text5; }

    QSize sizeHint() const override { return DesignedSize; }
    QSize minimumSizeHint() const override;

    // Shows frame n (1 to FrameCount): its satellite time and 78 values.
    void ShowFrame(int frame);
    // No frame: empty boxes.
    void showNoFrame();
    // Highlights the channel's value box, has it charted and applies the limit check.
    void SelectChannel(int channel);
    // With the limit check on, paints every value box green or red against its limits; a row
    // the frame on screen did not carry stays uncoloured.
    void CheckLimits();
    // The click of Limits > Check Limits, after its check mark changed.
    void setCheckLimits(bool checked);
    bool checksLimits() const { return checkLimits_; }

    int shownFrame() const { return shown_; }
    // What the window shows, as the TLM report copies it.
    TlmContent reportContent() const;

signals:
    // The channel is selected: the chart should show it.
    void channelSelected(int channel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const Module1& module_;
    const TextForms& forms_;
    RowsArea* rows_;
    ChannelGrid* grid_;
    QLineEdit* Text5;
    bool checkLimits_ = false;
    int shown_ = 0;
};

} // namespace corvane
