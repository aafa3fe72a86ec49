/*
 * Paints the keyboard-focus frame and leaves the caller's painter state as it found it.
 */
#include "focus_mark.h"

#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QRect>

namespace corvane {

void PaintFocusMark(QPainter& painter, const QRect& rect, const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(palette.color(QPalette::Active, QPalette::Highlight), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The two-pixel pen straddles its path, so a one-pixel inset keeps the whole stroke within
    // rect.
    painter.drawRect(QRectF(rect).adjusted(1, 1, -1, -1));
    painter.restore();
}

} // namespace corvane
