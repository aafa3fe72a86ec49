#pragma once

#include <QString>

class QWidget;

namespace corvane {

// The file-open dialog, behind an interface so that tests can answer it.
class FileDialog {
public:
    virtual ~FileDialog() = default;

    // Shows a modal open dialog with the filter list (Qt form: "Logs (*.kss);;All (*)") and
    // initialFilter chosen; returns the chosen file, or an empty text when the user cancels.
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& filterList,
                                    const QString& initialFilter) = 0;
};

// The toolkit's own dialog.
class QtFileDialog final : public FileDialog {
public:
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& filterList,
                            const QString& initialFilter) override;
};

// The first filter of a list in the toolkit's form.
QString FirstFilter(const QString& filterList);

} // namespace corvane
