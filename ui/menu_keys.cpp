#include "menu_keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMenuBar>

namespace corvane {

namespace {

// The window's keys for stepping through frames are shortcuts; the menu bar claims them while it
// has the keyboard, so they move among the menus there.
class MenuBarClaimsKeys final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return false;
        auto* bar = static_cast<QMenuBar*>(watched);
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (bar->hasFocus()) event->accept(); // delivered to the menu bar as a key press
            return false;
        default:
            return false;
        }
    }
};

} // namespace

void EnableMenuKeys(QMenuBar* bar) {
    bar->installEventFilter(new MenuBarClaimsKeys(bar));
}

} // namespace corvane
