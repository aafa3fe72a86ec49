/*
 * Builds the status bar's frame navigator: a scroll bar that steps one frame at a time, with its
 * own keys and focus mark, beside a read-only counter. FrameNavigator keeps the count in count_,
 * and the scroll bar's range follows it, 1 to count_, or 0 to 0 with no frames. reset and extend
 * change the range and value with signals blocked, then refit and rewrite the counter.
 * frameChanged comes from the scroll bar for positive values, and from extend when it follows the
 * log to its end.
 */
#include "navigator.h"

#include "focus_mark.h"
#include "fonts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <climits>

namespace corvane {

namespace {

constexpr QSize ScrollBarSize(89, 25); // 1335 x 375 twips
constexpr int CounterHeight = 19;      // 285 twips
constexpr int Gap = 7;                 // between the counter and the scroll bar

} // namespace

Navigator::Navigator(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
    setObjectName(QStringLiteral("HScroll1"));
    setSingleStep(1);
    setPageStep(1); // a click on the track steps one frame, as the arrows do
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(ScrollBarSize);
}

int Navigator::tenth() const {
    // qint64 keeps the frame count from overflowing int. A range of 1 to 120 gives 12; a log of 5
    // gives 0, which is raised to 1.
    const qint64 frames = qint64(maximum()) - minimum() + 1;
    return int(std::max<qint64>(1, frames / 10));
}

// A scroll bar's own keys run backwards for reading (Right scrolls the text left), so the
// navigator has keys of its own: Right always shows a later frame on a left-to-right screen.
bool Navigator::step(int key) {
    // On a right-to-left screen later frames lie to the left, so Left and Right swap.
    const int forward = isRightToLeft() ? -1 : 1;
    qint64 target = value();
    switch (key) {
    case Qt::Key_Right:
        target += forward;
        break;
    case Qt::Key_Left:
        target -= forward;
        break;
    case Qt::Key_PageDown:
        target += tenth();
        break;
    case Qt::Key_PageUp:
        target -= tenth();
        break;
    case Qt::Key_Home:
        target = minimum();
        break;
    case Qt::Key_End:
        target = maximum();
        break;
    default:
        return false;
    }
    // A disabled navigator still claims the key by returning true but leaves its value alone; the
    // clamp keeps Page Up near the start from going below the first frame.
    if (isEnabled()) setValue(int(std::clamp<qint64>(target, minimum(), maximum())));
    return true;
}

void Navigator::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier && step(event->key()))
        event->accept();
    else
        QScrollBar::keyPressEvent(event);
}

void Navigator::paintEvent(QPaintEvent* event) {
    QScrollBar::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    PaintFocusMark(painter, rect(), palette());
}

FrameNavigator::FrameNavigator(const QLocale& locale, QWidget* parent)
    : QWidget(parent), locale_(locale), Text2(new QLineEdit(this)), HScroll1(new Navigator(this)) {
    setObjectName(QStringLiteral("FrameNavigator"));
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setReadOnly(true);
    Text2->setFrame(false);
    Text2->setFocusPolicy(Qt::NoFocus);
    Text2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Text2->setFont(fonts::StatusLine());
    QPalette palette = Text2->palette();
    // The counter takes the window's background, so it reads as text rather than as a box, and the
    // text colour of menus.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    palette.setColor(QPalette::Text,
                     QApplication::palette("QMenu").color(QPalette::Active, QPalette::WindowText));
    Text2->setPalette(palette);
    fitCounter();
    HScroll1->setRange(1, 1);
    HScroll1->setValue(1);
    HScroll1->setEnabled(false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Gap);
    row->addStretch(1);
    row->addWidget(Text2);
    row->addWidget(HScroll1);
    connect(HScroll1, &QScrollBar::valueChanged, this, [this](int value) {
        showCounter();
        // The 0 of an empty log is never announced.
        if (value > 0) emit frameChanged(value);
    });
}

QString FrameNavigator::counterText(int frame, int count) const {
    return QStringLiteral("#%1 / %2").arg(locale_.toString(frame), locale_.toString(count));
}

int FrameNavigator::frame() const {
    return count_ == 0 ? 0 : HScroll1->value();
}

// Wide enough for the counter of a log of 9,999,999 frames, written the locale's way, or of more.
void FrameNavigator::fitCounter() {
    // A log of 120 frames is still sized for "#9,999,999 / 9,999,999" in the locale's form; only a
    // larger count widens the box.
    const int most = std::max(count_, 9999999);
    const QString widest = counterText(most, most);
    Text2->setFixedSize(Text2->fontMetrics().horizontalAdvance(widest) + 12, CounterHeight);
}

void FrameNavigator::showCounter() {
    Text2->setText(counterText(count_ == 0 ? 0 : HScroll1->value(), count_));
}

void FrameNavigator::reset(int count, int frame) {
    count_ = std::max(count, 0);
    {
        const QSignalBlocker quiet(HScroll1);
        HScroll1->setRange(count_ > 0 ? 1 : 0, count_);
        // Blocked, so the jump emits no frameChanged. A frame outside 1 to count is pulled in:
        // frame 0 of 120 stands on 1.
        HScroll1->setValue(count_ > 0 ? std::clamp(frame, 1, count_) : 0);
    }
    HScroll1->setEnabled(count_ > 0);
    fitCounter();
    showCounter();
}

void FrameNavigator::extend(int count) {
    // Taken before the range grows, and an empty log counts as standing on the last frame, so a
    // log's first frames move to its end.
    const bool onLast = count_ == 0 || HScroll1->value() == HScroll1->maximum();
    // A smaller count never shrinks the log.
    count_ = std::max(count, count_);
    {
        const QSignalBlocker quiet(HScroll1);
        HScroll1->setRange(count_ > 0 ? 1 : 0, count_);
        if (onLast) HScroll1->setValue(count_);
    }
    HScroll1->setEnabled(count_ > 0);
    fitCounter();
    showCounter();
    // Sent by hand because the change above was blocked; it goes out even when the navigator
    // already stood on count_.
    if (onLast && count_ > 0) emit frameChanged(count_);
}

void FrameNavigator::setFrame(int frame) {
    // Not blocked, so a change of value reaches frameChanged through the scroll bar's connection;
    // with no frames this does nothing.
    if (count_ > 0) HScroll1->setValue(std::clamp(frame, 1, count_));
}

} // namespace corvane
