#pragma once

#include "calibration.h"

#include <QList>
#include <QWidget>

#include <array>

class QButtonGroup;
class QColor;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace corvane {

// The 78 channel rows, in three columns of a grid: each a radio button Option1_i, a name label
// Label1_i, a read-only value box Text1_i and a unit label Label2_i, in their designed places,
// 16 pixels apart. The value boxes take no keyboard focus: Tab moves from the channels to the
// time box, the chart and the navigator; the arrow keys move between channels.
class ChannelGrid final : public QWidget {
    Q_OBJECT

public:
    static constexpr int Count = ShownChannels;
    static constexpr int RowPitch = 16; // pixels from one row to the next

    explicit ChannelGrid(QWidget* parent = nullptr);

    // Names, tooltips and units from the table.
    void relabel(const CalibTable& calib);
    // Greys the text of the rows whose channel the frame on screen did not carry; the others
    // are black.
    void showCarried(const std::array<bool, Count>& carried);

    QString name(int channel) const;
    QString unit(int channel) const;
    QString valueText(int channel) const;
    // Shows text from its start; a text the box cannot show whole is also its tooltip.
    void setValueText(int channel, const QString& text);
    void clearValues();
    void setValueBackground(int channel, const QColor& colour);

    // Sets the radio button of channel without raising its click.
    void checkRadio(int channel);
    // The names of the channels kept in the chart are bold.
    void markKept(const QList<int>& kept);

signals:
    // The user chose the channel's radio button (a click, or the arrow keys).
    void channelClicked(int channel);
    // The user asked to keep the channel in the chart, or to let it go: Ctrl+click on its
    // button, or Ctrl+Space while its button has the focus. The selection stays.
    void keepToggled(int channel);

private:
    struct Row {
        QRadioButton* option = nullptr;
        QLabel* name = nullptr;
        QLineEdit* value = nullptr;
        QLabel* unit = nullptr;
    };
    void setRowTextColour(const Row& row, const QColor& colour);

    std::array<Row, Count> rows_;
    QButtonGroup* group_;
};

} // namespace corvane
