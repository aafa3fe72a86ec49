#pragma once

#include <QFont>
#include <QList>
#include <QStringList>

class QLineEdit;

namespace corvane {

class TextForms;

// The fonts of the window and the about box. The layout is fixed in pixels of a 96-dpi screen,
// so the fonts are fixed in pixels too, in one family that every Debian desktop has
// (DejaVu Sans, from fonts-dejavu-core, which fontconfig itself depends on). Narrow forms ask
// for a stretch: the condensed face where fonts-dejavu-extra is installed, the regular face
// drawn narrower where not. Horizontal hinting is off, so that widths do not depend on the
// desktop's hinting settings.
namespace fonts {

inline constexpr char Family[] = "DejaVu Sans";

// A font of the family, pixels high, at stretch percent of the normal width.
QFont Make(int pixels, int stretch = 100, bool bold = false);

// Pixel sizes of the point sizes the layout was drawn for (8.25 pt is 11 px at 96 dpi).
constexpr int Pixels(double points) {
    return int(points * 96 / 72 + 0.5); // NOLINT(bugprone-incorrect-roundings): sizes are positive
}

QFont Plain();                      // channel names and units, the about box, the chart's texts: 11 px
QFont Caption(double pts);          // bold caption of a framed group
QFont ValueBox();                   // the value boxes: eight digits fit 49 pixels
QFont StatusLine();                 // the status line and the frame counter: 12 px
QFont Title();                      // the about box's title: 13.5 pt at 85 %
QFont AboutText(bool bold = false); // the about box's other texts: 11 px at 85 %

// The time box's font: 13.5 pt as the layout has it, made narrower, then smaller, until every
// month of the satellite time in the forms' language fits the box. Where even the smallest
// does not, the smallest.
QFont TimeBox(const QLineEdit* box, const TextForms& forms);
// The candidates TimeBox tries, in order.
QList<QFont> TimeBoxCandidates();
// The satellite time of the 28th of every month at 08:58:58 in forms: the widest text of each
// month.
QStringList MonthTexts(const TextForms& forms);

// The widest texts the value boxes must show whole, under the locale of forms: eight-character
// values.
QStringList WidestValues(const TextForms& forms);

} // namespace fonts

} // namespace corvane
