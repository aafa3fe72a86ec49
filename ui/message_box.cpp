/*
 * Implements the message-box interface with QMessageBox, turning CRLF into LF in every text before
 * it is shown.
 */
#include "message_box.h"

#include <QMessageBox>

namespace corvane {

namespace {

QString Shown(const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); // a label breaks lines at LF alone
    return shown;
}

} // namespace

void QtCriticalMessageBox::critical(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, Shown(text), QMessageBox::Ok);
}

void QtCriticalMessageBox::information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, Shown(text), QMessageBox::Ok);
}

bool QtCriticalMessageBox::question(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, Shown(text), QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("QuestionBox"));
    // With No as both the default and the escape button, neither Enter nor Escape alone answers
    // Yes.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // exec waits until the box closes, and any ending but Yes, closing the window included,
    // returns false.
    return box.exec() == QMessageBox::Yes;
}

} // namespace corvane
