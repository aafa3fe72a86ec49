#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;

namespace corvane {

// The width a line edit gives its text: its contents rectangle as the style draws it, less its
// text margins and the two pixels the line edit keeps free on either side.
int TextRoom(const QLineEdit* box);
// The height of the same rectangle.
int TextRoomHeight(const QLineEdit* box);

// Whether text shows whole in a room that wide and high in font: the line edit shows a text
// from its start only when its advance, rounded, plus one pixel for the cursor fits the room.
bool FitsRoom(const QFont& font, const QString& text, int width, int height);
bool FitsWhole(const QLineEdit* box, const QString& text);
// A label draws its text from the left edge of its contents rectangle, without margins.
bool FitsWhole(const QLabel* label, const QString& text);

// Writes text into a fixed box so that it always shows from its start; a text the box cannot
// show whole also goes into the box's tooltip, which is empty otherwise.
void ShowFromStart(QLineEdit* box, const QString& text);

// The first font of candidates in which every text fits a room of width and height, or the
// last candidate when none does.
QFont FirstFittingFont(const QList<QFont>& candidates, const QStringList& texts, int width, int height);

} // namespace corvane
