/*
 * Tests that FirstFilter keeps only the filter before the first ";;" separator, and that
 * QtFileDialog's Open dialog comes up in detail view with a name column wide enough for a long log
 * name. The second test queues a zero-delay timer before the blocking call, so its check runs
 * inside the modal dialog's own event loop. The timer then rejects the dialog, so the call returns
 * an empty string.
 */
#include "file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(FirstFilterTest, IsTheFilterBeforeTheFirstSeparator) {
    EXPECT_EQ(FirstFilter(QStringLiteral("Log Files (*.kss);;All Files (*.*)")),
              QStringLiteral("Log Files (*.kss)"));
    // With no separator, the whole string is the first filter.
    EXPECT_EQ(FirstFilter(QStringLiteral("Log Files (*.kss)")), QStringLiteral("Log Files (*.kss)"));
}

// The toolkit's own Open dialog shows a long log name whole in its name column, in the detail view.
TEST(QtFileDialogTest, TheNameColumnShowsALongNameWhole) {
    QTemporaryDir dir;
    const QString name = QStringLiteral("satnogs_10234567_2026-11-30T21-04-11.kss");
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    int nameColumn = 0;
    bool detail = false;
    // getOpenFileName blocks until the dialog closes, so this check can only run from the event
    // loop that the modal dialog starts.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        detail = dialog->viewMode() == QFileDialog::Detail;
        // If the dialog has no child tree view named treeView, nameColumn stays 0 and the width
        // check below fails.
        if (auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView")))
            nameColumn = tree->header()->sectionSize(0);
        dialog->reject();
    });
    QtFileDialog dialogs;
    EXPECT_EQ(dialogs.getOpenFileName(nullptr, QStringLiteral("Open"), dir.path(),
                                      QStringLiteral("Log Files (*.kss);;All Files (*)"), QString()),
              QString());
    EXPECT_TRUE(detail);
    // The 40 extra pixels leave room for the file icon beside the name text.
    EXPECT_GE(nameColumn, QFontMetrics(QApplication::font()).horizontalAdvance(name) + 40)
        << "the name and its icon";
}

} // namespace
} // namespace corvane
