#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace corvane {

// The file dialogs, behind an interface so that tests can answer them.
class FileDialog {
public:
    virtual ~FileDialog() = default;

    // Shows a modal open dialog in folder with the filter list (Qt form: "Logs (*.kss);;All (*)")
    // and initialFilter chosen; returns the chosen file, or an empty text when the user cancels.
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filterList, const QString& initialFilter) = 0;
    // The same for several files at once; an empty list when the user cancels.
    virtual QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                         const QString& filterList) = 0;
    // A modal save dialog with suggested filled in (it asks before replacing a file, unless told
    // the file is to be opened, not replaced); returns the chosen file, or an empty text when the
    // user cancels.
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                    const QString& filterList, bool confirmOverwrite = true) = 0;
};

// The toolkit's own dialogs.
class QtFileDialog final : public FileDialog {
public:
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filterList, const QString& initialFilter) override;
    QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filterList) override;
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                            const QString& filterList, bool confirmOverwrite = true) override;
};

// The first filter of a list in the toolkit's form.
QString FirstFilter(const QString& filterList);

} // namespace corvane
