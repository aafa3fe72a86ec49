#pragma once

#include <QLocale>
#include <QScrollBar>
#include <QWidget>

class QLineEdit;

namespace corvane {

// The frame navigator's scroll bar HScroll1: its arrows and track step one frame at a time, and
// it takes the keys of the navigator (step()) when it has the focus, which it marks.
class Navigator final : public QScrollBar {
    Q_OBJECT

public:
    explicit Navigator(QWidget* parent = nullptr);

    // The frames Page Up and Page Down move over: a tenth of the log, at least one.
    int tenth() const;
    // Left and Right step one frame, Page Up and Page Down a tenth of the log, Home and End go to
    // the first and the last frame. False for any other key.
    bool step(int key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The counter Text2 and the navigator HScroll1 side by side, as the status bar shows them: the
// counter says which frame of how many is on screen ("#3 / 120", digits grouped the locale's
// way), the navigator moves through them.
class FrameNavigator final : public QWidget {
    Q_OBJECT

public:
    // The most frames it steps through: an archive of a hundred years of passes. The counter is
    // sized for 9,999,999 and widens for more.
    static constexpr int MostFrames = 99999999;

    explicit FrameNavigator(const QLocale& locale, QWidget* parent = nullptr);

    Navigator* scrollBar() const { return HScroll1; }
    int frame() const; // 0 while there is none
    int count() const { return count_; }

    // A log of count frames, standing at frame (1 to count; 0 with no frame). Tells no one.
    void reset(int count, int frame);
    // The log grew to count frames. A navigator that stood on the last frame moves on to the new
    // last one and says so (frameChanged); one that stood elsewhere stays.
    void extend(int count);
    // Moves to frame, as the user would.
    void setFrame(int frame);

    // The counter's text for frame of count.
    QString counterText(int frame, int count) const;

signals:
    void frameChanged(int frame);

private:
    void showCounter();
    void fitCounter();

    QLocale locale_;
    QLineEdit* Text2;
    Navigator* HScroll1;
    int count_ = 0;
};

} // namespace corvane
