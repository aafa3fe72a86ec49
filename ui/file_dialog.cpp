#include "file_dialog.h"

#include <QFileDialog>
#include <QStringList>

namespace corvane {

QString QtFileDialog::getOpenFileName(QWidget* parent, const QString& caption, const QString& filterList,
                                      const QString& initialFilter) {
    QString selected = initialFilter;
    return QFileDialog::getOpenFileName(parent, caption, QString(), filterList, &selected);
}

QString QtFilterList(const QString& pairs) {
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString patterns =
            parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        const QString shown = QStringLiteral("(%1)").arg(patterns);
        filters << (description.endsWith(shown) ? description : description + QLatin1Char(' ') + shown);
    }
    return filters.join(QStringLiteral(";;"));
}

QString FirstFilter(const QString& filterList) {
    return filterList.section(QStringLiteral(";;"), 0, 0);
}

} // namespace corvane
