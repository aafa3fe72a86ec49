// What the window's dialogs start from and remember from one run to the next, and the images of
// the chart: a name after the log and the channel, and a title.
#include "form1_fixture.h"

#include "chart_view.h"
#include "history_chart.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>

namespace corvane::testing {
namespace {

class Form1DialogTest : public Form1Test {
protected:
    HistoryChart* findChart() {
        auto* chart = qobject_cast<HistoryChart*>(find<QWidget>(QStringLiteral("MSChart1"))->parentWidget());
        EXPECT_NE(chart, nullptr);
        return chart;
    }
    // The window closed and opened again, as at the next start of the program.
    void restart() {
        form_.reset();
        form();
    }
    QString subfolder(const char* name) {
        QDir(dir.path()).mkpath(QLatin1String(name));
        return dir.filePath(QLatin1String(name));
    }
};

// File > Open starts in the folder of the last log, in this run and the next.
TEST_F(Form1DialogTest, OpenStartsInTheFolderOfTheLastLog) {
    open(QString());
    EXPECT_EQ(dialog.folder, QDir::homePath()) << "before any log";
    const QString passes = subfolder("passes");
    open(writeFile(QStringLiteral("passes/pass.kss"), TestLog(3)));
    open(QString());
    EXPECT_EQ(dialog.folder, passes);
    restart();
    open(QString());
    EXPECT_EQ(dialog.folder, passes) << "remembered";
}

// Listen to TNC... remembers the host and port and suggests a new log in the folder of the last.
TEST_F(Form1DialogTest, ListenRemembersTheTncAndTheFolder) {
    const QString recordings = subfolder("recordings");
    listenDialog.answer =
        ListenChoice{{QStringLiteral("::1"), 8123}, recordings + QStringLiteral("/live.kss")};
    action(QStringLiteral("MenuFileListen"))->trigger();
    waitForLoad();
    action(QStringLiteral("MenuFileStopListening"))->trigger();
    restart();
    listenDialog.answer.reset();
    action(QStringLiteral("MenuFileListen"))->trigger();
    EXPECT_EQ(listenDialog.suggested.tnc.host, QStringLiteral("::1"));
    EXPECT_EQ(listenDialog.suggested.tnc.port, 8123);
    EXPECT_EQ(QFileInfo(listenDialog.suggested.log).absolutePath(), recordings);
}

// Save Image suggests LOG-CHANNEL.png in the folder of the last log.
TEST_F(Form1DialogTest, SaveImageSuggestsTheLogAndTheChannel) {
    const QString passes = subfolder("passes");
    open(writeFile(QStringLiteral("passes/pass.kss"), TestLog(3)));
    QTest::mouseClick(find<QRadioButton>(QStringLiteral("Option1_5")), Qt::LeftButton);
    QString suggested;
    findChart()->setSavePathAsker(
        [&](QWidget*, const QString&, const QString& path, const QString&, QString*) {
            suggested = path;
            return QString();
        });
    findChart()->menu()->findChild<QAction*>(QStringLiteral("SaveImage"))->trigger();
    EXPECT_EQ(suggested, passes + QStringLiteral("/pass-Chan 5.png"));
}

// A saved or copied chart carries a title: channel, unit, log and what is in view; a copy says so
// in the status line.
TEST_F(Form1DialogTest, ImagesOfTheChartCarryATitle) {
    open(writeFile(QStringLiteral("pass.kss"), TestLog(10)));
    HistoryChart* chart = findChart();
    EXPECT_EQ(chart->imageTitle(),
              QStringLiteral("Chan 0  [ U0 ]  \u2013  pass.kss  \u2013  frames 1 to 10"));
    chart->showFrames(3, 6);
    EXPECT_EQ(chart->imageTitle(), QStringLiteral("Chan 0  [ U0 ]  \u2013  pass.kss  \u2013  frames 3 to 6"));
    chart->setAxis(HistoryChart::Axis::Time);
    EXPECT_EQ(chart->imageTitle(), QStringLiteral("Chan 0  [ U0 ]  \u2013  pass.kss  \u2013  "
                                                  "2009 October 05, 08:17:30 to 2009 October 05, 08:20:30"));
    const QImage image = chart->image();
    EXPECT_GT(image.height(), chart->view()->viewport()->height() + 10)
        << "a band for the title above the chart";
    EXPECT_EQ(QColor(image.pixel(image.width() - 3, 3)), QColor(224, 224, 224));
    chart->menu()->findChild<QAction*>(QStringLiteral("CopyImage"))->trigger();
    EXPECT_EQ(form().statusBar()->currentMessage(),
              QStringLiteral("The chart of Chan 0 was copied to the clipboard."));
    EXPECT_EQ(QApplication::clipboard()->image().size(), image.size());
}

} // namespace
} // namespace corvane::testing
