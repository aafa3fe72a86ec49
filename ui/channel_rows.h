#pragma once

#include "calibration.h"
#include "frame_store.h"

#include <QObject>

#include <array>

class QButtonGroup;
class QColor;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace corvane {

// The 78 channel rows of the "Telemetry" frame, each a radio button Option1(i), a name label
// Label1(i), a read-only value box Text1(i) and a unit label Label2(i), in three columns.
class ChannelRows : public QObject {
    Q_OBJECT

public:
    static constexpr int Count = ShownChannels;

    // Builds the rows on parent, at their places relative to the frame that holds them.
    explicit ChannelRows(QWidget* parent);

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
    void setRadiosEnabled(bool enabled);

signals:
    // The user clicked the radio button of channel.
    void radioClicked(int channel);

private:
    struct Row {
        QRadioButton* option = nullptr;
        QLabel* name = nullptr;
        QLineEdit* value = nullptr;
        QLabel* unit = nullptr;
    };
    void setRowTextColour(const Row& row, const QColor& colour);

    std::array<Row, Count> rows_;
    QButtonGroup* group_ = nullptr;
};

} // namespace corvane
