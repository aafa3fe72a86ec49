/*
 * Implements the file dialog interface with QFileDialog objects built on the stack rather than
 * through the static helpers, so that each can be resized and switched to the detail view before
 * it runs. Each method configures a dialog and hands it to Chosen. Chosen makes the dialog roomy,
 * runs it modally and returns the selected files, or an empty list when the dialog is not
 * accepted.
 */
#include "file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace corvane {

namespace {

constexpr QSize RoomyDialog(900, 560); // the toolkit's own dialog: names and dates readable

// The toolkit's own dialog (where the desktop offers none) starts small, its name column cut:
// it gets a size where names and dates read whole, and the detail view with a wide name column.
void MakeRoomy(QFileDialog& dialog, QWidget* parent) {
    // Without a parent or a primary screen, room falls back to RoomyDialog itself, and the dialog
    // keeps that size.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() : RoomyDialog;
    // The size is the smaller of RoomyDialog and 90% of the available width, and likewise 80% of
    // the height. On an 800 x 600 area this gives 720 x 480; on 1280 x 720 it gives 900 x 560.
    dialog.resize(std::min(RoomyDialog.width(), room.width() * 9 / 10),
                  std::min(RoomyDialog.height(), room.height() * 8 / 10));
    dialog.setViewMode(QFileDialog::Detail);
    // The lookup by name finds the tree only in the toolkit-built dialog. If no such child exists,
    // the column is left as it is.
    if (auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        tree->header()->resizeSection(0, dialog.width() / 2);
}

QStringList Chosen(QFileDialog& dialog, QWidget* parent) {
    MakeRoomy(dialog, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

} // namespace

QString QtFileDialog::getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                      const QString& filterList, const QString& initialFilter) {
    QFileDialog dialog(parent, caption, folder, filterList);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!initialFilter.isEmpty()) dialog.selectNameFilter(initialFilter);
    const QStringList files = Chosen(dialog, parent);
    return files.isEmpty() ? QString() : files.front();
}

QStringList QtFileDialog::getOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                           const QString& filterList) {
    QFileDialog dialog(parent, caption, folder, filterList);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    return Chosen(dialog, parent);
}

QString QtFileDialog::getSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                      const QString& filterList, bool confirmOverwrite) {
    const QFileInfo at(suggested);
    // The dialog opens in suggested when that is a folder, and otherwise in the folder that holds
    // it. A file name is preselected only when suggested names something other than a folder.
    QFileDialog dialog(parent, caption, at.isDir() ? suggested : at.absolutePath(), filterList);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The option is the inverse of the flag: confirmOverwrite false turns the replace question
    // off.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    if (!suggested.isEmpty() && !at.isDir()) dialog.selectFile(at.fileName());
    const QStringList files = Chosen(dialog, parent);
    return files.isEmpty() ? QString() : files.front();
}

QString FirstFilter(const QString& filterList) {
    // Keeps the text before the first ";;". "Logs (*.kss);;All (*)" gives "Logs (*.kss)", and a
    // list with no ";;" comes back whole.
    return filterList.section(QStringLiteral(";;"), 0, 0);
}

} // namespace corvane
