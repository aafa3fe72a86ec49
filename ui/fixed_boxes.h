#pragma once

class QLineEdit;
class QWidget;

namespace corvane {

class TextForms;

// The window's single-line boxes that show texts of their own, built with their places,
// colours and fonts. Texts go in with ShowFromStart (text_fit.h), so that a text a box cannot
// show whole shows its start and sits in the box's tooltip.

// Text5, the satellite time of the frame shown: editable, on the sheet over the "Telemetry"
// frame at 7920,6360; 3735 x 405 twips, in the font in which every month of forms fits.
QLineEdit* MakeTimeBox(QWidget* sheet, const TextForms& forms);

// Text4, the status line: read-only, without a frame, grey on the window's colour, left of
// the counter.
QLineEdit* MakeStatusLine(QWidget* client);

// Text2, the frame counter: read-only, without a frame, right-aligned in the menu text colour,
// wide enough for "#9999999 / 9999999".
QLineEdit* MakeCounter(QWidget* client);

} // namespace corvane
