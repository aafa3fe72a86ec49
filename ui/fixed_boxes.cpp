/*
 * Creates the window's three fixed single-line boxes through one helper that names, places, fonts
 * and colours them, using the palette's Base for the background and Text for the text. The time
 * box stays editable and gets its final font only after it is framed and placed. The status line
 * and the counter are read-only and drawn without a frame.
 */
#include "fixed_boxes.h"

#include "colours.h"
#include "fonts.h"
#include "twips.h"

#include <QApplication>
#include <QLineEdit>

namespace corvane {

namespace {

// The box is parented, so its parent widget owns and deletes it.
QLineEdit* MakeBox(QWidget* parent, const char* name, const QRect& place, const QFont& font,
                   const QColor& background, const QColor& text) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(place);
    box->setFont(font);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Text, text);
    box->setPalette(palette);
    return box;
}

} // namespace

QLineEdit* MakeTimeBox(QWidget* sheet, const TextForms& forms) {
    QLineEdit* box = MakeBox(sheet, "Text5", TwipRect(7920, 6360, 3735, 405), fonts::Plain(), colours::Window,
                             colours::Text);
    box->setFont(fonts::TimeBox(box, forms)); // measured in the box as it is framed and placed
    return box;
}

QLineEdit* MakeStatusLine(QWidget* client) {
    QLineEdit* box = MakeBox(client, "Text4", StatusLinePlace(), fonts::StatusLine(), colours::Window,
                             colours::StatusText);
    box->setReadOnly(true);
    box->setFrame(false);
    return box;
}

QLineEdit* MakeCounter(QWidget* client) {
    QLineEdit* box = MakeBox(client, "Text2", CounterPlace(), fonts::StatusLine(), colours::Window,
                             QApplication::palette("QMenu").color(QPalette::Active, QPalette::WindowText));
    box->setReadOnly(true);
    box->setFrame(false);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return box;
}

} // namespace corvane
