#pragma once

#include "channel_grid.h"
#include "log_model.h"
#include "text_forms.h"

#include <QGroupBox>

class QLineEdit;

namespace corvane {

class RowsArea;

// The frame on screen, in the "Telemetry" frame ROM: the 78 channel rows (they scroll when the
// window is too short for them) and, below the third column, the satellite time box Text5 (read
// only), always in view. It shows the model's frame on screen: its satellite time, its 78 values,
// which channels it carried (the rows of the others are grey), the selected channel's highlight
// and, with the limit check on, every value it carried green or red against its limits. A click
// on a channel's button selects it in the model.
class FrameView final : public QGroupBox {
    Q_OBJECT

public:
    static constexpr QSize DesignedSize{793, 473}; // 11895 x 7095 twips

    FrameView(const LogModel& model, const TextForms& forms, QWidget* parent = nullptr);

    ChannelGrid* grid() const { return grid_; }
    QLineEdit* timeBox() const { return Text5; }

    QSize sizeHint() const override { return DesignedSize; }
    QSize minimumSizeHint() const override;

signals:
    // The user chose the channel's button (a click, or the arrow keys among them).
    void channelChosen(int channel);
    // The user asked to keep the channel in the chart beside the selected one, or to let it go.
    void keepToggled(int channel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The model's frame on screen: its satellite time and 78 values; no frame, empty boxes.
    void ShowFrame(int frame);
    void framesArrived(std::size_t first, std::size_t count);
    // The selected channel's highlight and, with the limit check on, every value box green or
    // red; a row the frame on screen did not carry stays uncoloured.
    void paintValues();

    const LogModel& model_;
    const TextForms& forms_;
    RowsArea* rows_;
    ChannelGrid* grid_;
    QLineEdit* Text5;
};

} // namespace corvane
