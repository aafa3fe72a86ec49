#include "file_dialog.h"

#include <QFileDialog>

namespace corvane {

QString QtFileDialog::getOpenFileName(QWidget* parent, const QString& caption, const QString& filterList,
                                      const QString& initialFilter) {
    QString selected = initialFilter;
    return QFileDialog::getOpenFileName(parent, caption, QString(), filterList, &selected);
}

QString FirstFilter(const QString& filterList) {
    return filterList.section(QStringLiteral(";;"), 0, 0);
}

} // namespace corvane
