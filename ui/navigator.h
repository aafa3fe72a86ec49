#pragma once

#include <QScrollBar>

namespace corvane {

// The frame navigator: a horizontal scroll bar whose arrows and track step one frame at a
// time, and which takes the keyboard when it has the focus: Left and Right step one frame,
// Page Up and Page Down a tenth of the log (at least one frame), Home and End go to the first
// and the last frame.
class Navigator final : public QScrollBar {
    Q_OBJECT

public:
    explicit Navigator(QWidget* parent = nullptr);

    // The frames Page Up and Page Down move over.
    int tenth() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace corvane
