/*
 * Measures whether text shows whole in a line edit or label and picks fonts by it. TextRect
 * rebuilds the style option the line edit paints with, and TextRoom and TextRoomHeight take its
 * size. FitsRoom compares a font's measured text with that room, and ShowFromStart and
 * FirstFittingFont build on it.
 */
#include "text_fit.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>

namespace corvane {

namespace {

// The line edit keeps this many pixels free on either side of its text.
constexpr int LineEditSideMargin = 2;

// The rectangle inside the line edit's frame and text margins, as its painting computes it.
QRect TextRect(const QLineEdit* box) {
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    // The frame width counts only when the box draws a frame; a frameless box passes zero to the
    // style.
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (box->isReadOnly()) option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    return contents.marginsRemoved(box->textMargins());
}

} // namespace

int TextRoom(const QLineEdit* box) {
    return TextRect(box).width() - 2 * LineEditSideMargin;
}

int TextRoomHeight(const QLineEdit* box) {
    return TextRect(box).height();
}

bool FitsRoom(const QFont& font, const QString& text, int width, int height) {
    const QFontMetricsF metrics(font);
    // For example, an advance of 40.4 rounds to 40, and with one cursor pixel that makes 41, which
    // fits a room of 41 but not one of 40.
    return int(std::lround(metrics.horizontalAdvance(text))) + 1 <= width && metrics.height() <= height;
}

bool FitsWhole(const QLineEdit* box, const QString& text) {
    return FitsRoom(box->font(), text, TextRoom(box), TextRoomHeight(box));
}

bool FitsWhole(const QLabel* label, const QString& text) {
    const QRect room = label->contentsRect();
    const QFontMetricsF metrics(label->font());
    // No rounding and no cursor pixel here, unlike FitsRoom.
    return metrics.horizontalAdvance(text) <= room.width() && metrics.height() <= room.height();
}

void ShowFromStart(QLineEdit* box, const QString& text) {
    box->setText(text);
    box->setCursorPosition(0); // a text wider than the box shows its beginning
    // An empty tip for a text that fits clears one left by a longer text, and the comparison
    // leaves an unchanged tip alone.
    const QString tip = FitsWhole(box, text) ? QString() : text;
    if (box->toolTip() != tip) box->setToolTip(tip);
}

QFont FirstFittingFont(const QList<QFont>& candidates, const QStringList& texts, int width, int height) {
    for (const QFont& font : candidates) {
        bool all = true;
        for (const QString& text : texts)
            all = all && FitsRoom(font, text, width, height);
        if (all) return font;
    }
    // An empty candidate list gives a default font.
    return candidates.isEmpty() ? QFont() : candidates.last();
}

} // namespace corvane
