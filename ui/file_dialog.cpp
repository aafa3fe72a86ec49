#include "file_dialog.h"

#include <QFileDialog>

namespace corvane {

QString QtFileDialog::getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                      const QString& filterList, const QString& initialFilter) {
    QString selected = initialFilter;
    return QFileDialog::getOpenFileName(parent, caption, folder, filterList, &selected);
}

QStringList QtFileDialog::getOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                           const QString& filterList) {
    return QFileDialog::getOpenFileNames(parent, caption, folder, filterList);
}

QString QtFileDialog::getSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                      const QString& filterList, bool confirmOverwrite) {
    return QFileDialog::getSaveFileName(parent, caption, suggested, filterList, nullptr,
                                        confirmOverwrite ? QFileDialog::Options()
                                                         : QFileDialog::DontConfirmOverwrite);
}

QString FirstFilter(const QString& filterList) {
    return filterList.section(QStringLiteral(";;"), 0, 0);
}

} // namespace corvane
