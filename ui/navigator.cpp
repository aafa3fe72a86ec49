#include "navigator.h"

#include <QKeyEvent>

#include <algorithm>

namespace corvane {

Navigator::Navigator(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
    setSingleStep(1);
    setPageStep(1); // a click on the track steps one frame, as the arrows do
    setFocusPolicy(Qt::StrongFocus);
}

int Navigator::tenth() const {
    const qint64 frames = qint64(maximum()) - minimum() + 1;
    return int(std::max<qint64>(1, frames / 10));
}

// A scroll bar's own keys run backwards for reading (Right scrolls the text left), so the
// navigator takes its keys itself: Right always shows a later frame on a left-to-right screen.
void Navigator::keyPressEvent(QKeyEvent* event) {
    const int forward = isRightToLeft() ? -1 : 1;
    qint64 target = value();
    switch (event->key()) {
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
        event->ignore();
        return;
    }
    setValue(int(std::clamp<qint64>(target, minimum(), maximum())));
    event->accept();
}

} // namespace corvane
