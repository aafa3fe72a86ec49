#include "plain_frame.h"

#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

namespace corvane {

namespace {

// The application's style, except that a group box frame is drawn as the style draws it and
// its inside then painted over in the window colour, leaving the style's outline.
class WindowColourFrameStyle final : public QProxyStyle {
public:
    explicit WindowColourFrameStyle(const QString& base) : QProxyStyle(base) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element != PE_FrameGroupBox) return;
        const int top = outlineTop(option, widget);
        if (top < 0) return; // the style drew no frame
        // Two pixels of outline on each side: the line and its inner highlight.
        const QRect inside =
            option->rect.adjusted(OutlineWidth, top + OutlineWidth, -OutlineWidth, -OutlineWidth);
        painter->fillRect(inside, option->palette.color(QPalette::Window));
    }

private:
    static constexpr int OutlineWidth = 2;

    // The first row, counted from the top of the option's rectangle, in which the style draws
    // the frame's top edge: below the caption, where the style puts it.
    int outlineTop(const QStyleOption* option, const QWidget* widget) const {
        const auto* box = qobject_cast<const QGroupBox*>(widget);
        const bool titled = !box || box->isCheckable() || !box->title().isEmpty();
        const QString key = QStringLiteral("%1x%2 %3 %4")
                                .arg(option->rect.width())
                                .arg(option->rect.height())
                                .arg(option->fontMetrics.height())
                                .arg(titled);
        if (const auto found = tops_.constFind(key); found != tops_.constEnd()) return *found;
        QImage probe(option->rect.size(), QImage::Format_ARGB32_Premultiplied);
        probe.fill(Qt::transparent);
        {
            QPainter p(&probe);
            p.translate(-option->rect.topLeft());
            QProxyStyle::drawPrimitive(PE_FrameGroupBox, option, &p, widget);
        }
        int top = -1;
        const int middle = probe.width() / 2;
        for (int y = 0; y < probe.height() && top < 0; ++y)
            if (qAlpha(probe.pixel(middle, y)) > 0) top = y;
        tops_.insert(key, top);
        return top;
    }

    mutable QHash<QString, int> tops_;
};

WindowColourFrameStyle* SharedStyle() {
    static QPointer<WindowColourFrameStyle> style;
    if (!style) {
        style = new WindowColourFrameStyle(QApplication::style()->name());
        style->setParent(qApp); // lives as long as the application
    }
    return style;
}

} // namespace

void KeepWindowColourInside(QGroupBox* box) {
    box->setStyle(SharedStyle());
}

} // namespace corvane
