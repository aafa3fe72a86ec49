#pragma once

class QPainter;
class QPalette;
class QRect;

namespace corvane {

// The mark of the control that has the keyboard's focus: a frame two pixels wide in the
// palette's highlight colour just inside rect, for controls whose style draws none of its own
// (a scroll bar, a chart, a radio button without a visible caption).
void PaintFocusMark(QPainter& painter, const QRect& rect, const QPalette& palette);

} // namespace corvane
