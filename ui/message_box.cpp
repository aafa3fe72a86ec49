#include "message_box.h"

#include <QMessageBox>

namespace corvane {

void QtCriticalMessageBox::critical(QWidget* parent, const QString& title, const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); // a label breaks lines at LF alone
    QMessageBox::critical(parent, title, shown, QMessageBox::Ok);
}

} // namespace corvane
