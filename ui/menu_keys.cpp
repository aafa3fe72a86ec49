#include "menu_keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProxyStyle>

namespace corvane {

namespace {

class AltNavigationStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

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
    auto* style = new AltNavigationStyle;
    style->setParent(bar);
    bar->setStyle(style);
    bar->installEventFilter(new MenuBarClaimsKeys(bar));
}

} // namespace corvane
