#pragma once

#include <QLabel>
#include <QLayout>
#include <QWidget>

namespace corvane {

// A note below a dialog's controls (a hint, what is wrong): plain text that wraps, in the normal
// text colour (a disabled label's grey is too faint to read on the dialog's background).
inline QLabel* NewNote(const QString& name, QWidget* parent, const QString& text = QString()) {
    auto* note = new QLabel(text, parent);
    note->setObjectName(name);
    note->setWordWrap(true);
    note->setTextFormat(Qt::PlainText);
    return note;
}

// After a note's text changed: the dialog takes the height that shows all the lines of its
// notes, growing for a longer note and shrinking again for a shorter one. Neither its layout's
// minimum nor its height for a width fits wrapped lines (the form layout gives them about twice
// the room they need), and a dialog on screen keeps its size otherwise.
inline void GrowToShowNotes(QWidget& dialog) {
    if (!dialog.layout() || !dialog.isVisible()) return;
    // The layout shares a change of height among all its rows: a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        dialog.layout()->activate();
        int change = 0;
        for (const QLabel* note : dialog.findChildren<QLabel*>())
            if (note->wordWrap() && note->isVisible())
                change += note->heightForWidth(note->width()) - note->height();
        if (change == 0) return;
        dialog.resize(dialog.width(), dialog.height() + change);
    }
}

} // namespace corvane
