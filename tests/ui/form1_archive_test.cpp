// The window's Archive menu end to end, against a real archive file: logs imported (with their
// duplicates), the archive shown as the window shows a log, a period exported as the CSV of an
// equivalent log, another archive chosen, and the refusals.
#include "form1_fixture.h"

#include "archive.h"

#include "chart_view.h"
#include "history_chart.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

namespace corvane::testing {
namespace {

class Form1ArchiveTest : public Form1Test {
protected:
    QString archive() { return dir.filePath(QStringLiteral("archive.sqlite")); }
    void trigger(const char* name) {
        action(QLatin1String(name))->trigger();
        waitForLoad();
    }
    void import(const QStringList& logs) {
        dialog.answers = logs;
        trigger("MenuArchiveImport");
    }
    HistoryChart* chart() {
        return qobject_cast<HistoryChart*>(find<QWidget>(QStringLiteral("MSChart1"))->parentWidget());
    }
};

TEST_F(Form1ArchiveTest, TheMenuSitsBetweenFileAndTlmFile) {
    QStringList titles;
    for (const QAction* menu : form().menuBar()->actions())
        titles << menu->text();
    EXPECT_EQ(titles.join(u'|').toStdString(), "&File|&Archive|&TLM File|&Limits|&View|&Settings|&Info");
    QStringList items;
    for (const QAction* item : find<QMenu>(QStringLiteral("MnuArchive"))->actions())
        if (!item->isSeparator()) items << item->text();
    EXPECT_EQ(
        items.join(u'|').toStdString(),
        "&Show Archive|&Import Logs...|&Export CSV...|Fetch &Network Frames...|Archive &File...|&Keep Live "
        "Frames|S&haring...|"
        "Share Imported Fra&mes...");
    EXPECT_TRUE(action(QStringLiteral("MenuArchiveKeepLive"))->isChecked()) << "on before any choice";
}

// Two logs of one pass heard by two stations: the second adds only what the first lacked.
TEST_F(Form1ArchiveTest, ImportedLogsAreKeptOnceAndShownInTimeOrder) {
    const QString first = writeFile(QStringLiteral("first.kss"), TestFrames(1, 10));
    const QString second = writeFile(QStringLiteral("second.kss"), TestFrames(6, 15));
    import({first, second});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_FALSE(messages.shown[0].critical);
    EXPECT_EQ(messages.shown[0].text.toStdString(),
              QStringLiteral(
                  "Into %1:\nfirst.kss: 10 added, 0 duplicates skipped\nsecond.kss: 5 added, 5 duplicates "
                  "skipped\n\nIn all: 15 telemetry frames, 5 duplicate frames skipped.")
                  .arg(archive())
                  .toStdString());
    EXPECT_EQ(text(QStringLiteral("Text4")), archive() + QStringLiteral(": 15 telemetry frames added"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("first.csv")))) << "an import writes no CSV";

    trigger("MenuArchiveShow");
    EXPECT_EQ(form().module().FramesLog, archive());
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 15"));
    EXPECT_EQ(text(QStringLiteral("Text4")),
              QStringLiteral("Archive %1: 15 telemetry frames").arg(archive()));
    EXPECT_EQ(text(QStringLiteral("Text5")), QStringLiteral("2009 October 05, 08:15:30"));
    EXPECT_EQ(chart()->axis(), HistoryChart::Axis::Time) << "satellite time, as an archive is read";
    showFrame(15);
    waitForLoad(); // its page
    EXPECT_EQ(value(28), QStringLiteral("75.00")) << "the last frame: (120 + 30) / 2";
    // The navigator, the limit check and the report work on it as on a log.
    action(QStringLiteral("WriteTLMFile"))->trigger();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("archive.tlm"))));
}

// Passes hours apart: the chart of the archive breaks its line between them.
TEST_F(Form1ArchiveTest, TheChartBreaksTheLineBetweenPasses) {
    QByteArray passes;
    for (int pass = 0; pass < 3; ++pass)
        for (int k = 1; k <= 5; ++k)
            passes += TestFrame(pass * 200 + k); // 200 minutes between passes
    import({writeFile(QStringLiteral("passes.kss"), passes)});
    trigger("MenuArchiveShow");
    EXPECT_EQ(chart()->lineRuns(), 3);
    EXPECT_EQ(chart()->points().size(), 15);
}

// Export CSV... gives the CSV a log holding the archive's frames in satellite-time order would
// give, for every frame or for a period (both ends included).
TEST_F(Form1ArchiveTest, ExportGivesTheCsvOfAnEquivalentLog) {
    import({writeFile(QStringLiteral("late.kss"), TestFrames(8, 15)),
            writeFile(QStringLiteral("early.kss"), TestFrames(1, 9))});
    open(writeFile(QStringLiteral("equivalent.kss"), TestFrames(1, 15)));
    const QByteArray expected = ReadFile(dir.filePath(QStringLiteral("equivalent.csv")));
    messages.shown.clear();

    exportDialog.answer = SatelliteTimeRange{};
    dialog.saveAnswer = dir.filePath(QStringLiteral("all.csv"));
    trigger("MenuArchiveExport");
    EXPECT_EQ(exportDialog.offered.first, TestFrameTime(1));
    EXPECT_EQ(exportDialog.offered.last, TestFrameTime(15));
    EXPECT_EQ(dialog.suggested, dir.filePath(QStringLiteral("archive-20091005-20091005.csv")));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(ReadFile(dialog.saveAnswer), expected);

    exportDialog.answer = SatelliteTimeRange{TestFrameTime(3), TestFrameTime(5)};
    dialog.saveAnswer = dir.filePath(QStringLiteral("period.csv"));
    trigger("MenuArchiveExport");
    const QList<QByteArray> lines = expected.split('\n');
    EXPECT_EQ(ReadFile(dialog.saveAnswer),
              lines[0] + '\n' + lines[3] + '\n' + lines[4] + '\n' + lines[5] + '\n');
    EXPECT_EQ(text(QStringLiteral("Text4")),
              dialog.saveAnswer + QStringLiteral(": 3 telemetry frames exported"));
}

TEST_F(Form1ArchiveTest, ExportNeverReplacesTheArchiveItself) {
    import({writeFile(QStringLiteral("pass.kss"), TestFrames(1, 3))});
    const QByteArray before = ReadFile(archive());
    messages.shown.clear();
    exportDialog.answer = SatelliteTimeRange{};
    dialog.saveAnswer = archive();
    trigger("MenuArchiveExport");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Write Error"));
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Cannot write ") + archive()))
        << messages.shown[0].text.toStdString();
    EXPECT_EQ(ReadFile(archive()), before);
}

// Archive File... creates another archive, which is then the archive, in this run and the next;
// a file that is no archive is refused, its bytes as they were, and the archive stays.
TEST_F(Form1ArchiveTest, AnotherArchiveIsChosenOrCreated) {
    const QString other = dir.filePath(QStringLiteral("other.sqlite"));
    dialog.saveAnswer = other;
    trigger("MenuArchiveFile");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_EQ(text(QStringLiteral("Text4")), QStringLiteral("Archive %1: 0 telemetry frames").arg(other));
    import({writeFile(QStringLiteral("pass.kss"), TestFrames(1, 4))});
    EXPECT_FALSE(QFileInfo::exists(archive())) << "the frames went into the archive chosen";
    form_.reset();
    messages.shown.clear();
    trigger("MenuArchiveShow");
    EXPECT_EQ(form().module().FramesLog, other) << "remembered";
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 4"));

    const QString notAnArchive = writeFile(QStringLiteral("notes.sqlite"), "Not an archive, but my notes.\n");
    dialog.saveAnswer = notAnArchive;
    trigger("MenuArchiveFile");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.contains(notAnArchive)) << messages.shown[0].text.toStdString();
    EXPECT_EQ(ReadFile(notAnArchive), "Not an archive, but my notes.\n");
    trigger("MenuArchiveShow");
    EXPECT_EQ(form().module().FramesLog, other);
}

// Before the first import, or with an archive that holds no frame, Show Archive says how to
// fill it and leaves the log on screen; it creates nothing.
TEST_F(Form1ArchiveTest, ShowingAnArchiveWithoutFramesSaysHowToStart) {
    open(writeFile(QStringLiteral("pass.kss"), TestFrames(1, 3)));
    for (const bool exists : {false, true}) {
        if (exists) {
            Archive created;
            ASSERT_EQ(created.open(archive(), Archive::CreateOrOpen), std::nullopt);
        }
        messages.shown.clear();
        trigger("MenuArchiveShow");
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_FALSE(messages.shown[0].critical);
        EXPECT_EQ(
            messages.shown[0].text.toStdString(),
            QStringLiteral("The archive %1 holds no frame yet.\n\nArchive > Import Logs... adds the frames "
                           "of logs, and File > Listen to TNC... keeps each frame received while Archive > "
                           "Keep Live Frames is on.")
                .arg(archive())
                .toStdString());
        EXPECT_EQ(QFileInfo::exists(archive()), exists) << "showing creates nothing";
        EXPECT_EQ(form().module().FramesLog, dir.filePath(QStringLiteral("pass.kss")));
        EXPECT_EQ(text(QStringLiteral("Text4")), dir.filePath(QStringLiteral("pass.kss")));
    }
}

TEST_F(Form1ArchiveTest, KeepLiveFramesIsRemembered) {
    action(QStringLiteral("MenuArchiveKeepLive"))->trigger();
    EXPECT_FALSE(action(QStringLiteral("MenuArchiveKeepLive"))->isChecked());
    form_.reset();
    EXPECT_FALSE(action(QStringLiteral("MenuArchiveKeepLive"))->isChecked());
}

} // namespace
} // namespace corvane::testing
