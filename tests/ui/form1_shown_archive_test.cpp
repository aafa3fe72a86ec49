// The archive in the window without holding it: Show Archive shows its count and first frame at
// once, the navigator steps through it in time order a page of frames at a time, the frame list,
// the limit check and the TLM report read the frames they need, and a log opened meanwhile is
// never overwritten by the archive's late pages. Against a real archive filled by Import Logs.
#include "form1_fixture.h"

#include "archive.h"
#include "colours.h"
#include "frame_list.h"
#include "history_chart.h"
#include "log_model.h"
#include "shown_archive.h"

#include <QDateTime>
#include <QFileInfo>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

namespace corvane::testing {
namespace {

class Form1ShownArchiveTest : public Form1Test {
protected:
    QString archive() { return dir.filePath(QStringLiteral("archive.sqlite")); }
    void trigger(const char* name) {
        action(QLatin1String(name))->trigger();
        waitForLoad();
    }
    // Frames 1 to last in the archive, imported as two logs, the later frames first.
    void fill(int last) {
        dialog.answers = {writeFile(QStringLiteral("late.kss"), TestFrames(last / 2 + 1, last)),
                          writeFile(QStringLiteral("early.kss"), TestFrames(1, last / 2))};
        trigger("MenuArchiveImport");
        messages.shown.clear();
    }
    void show(int last) {
        fill(last);
        trigger("MenuArchiveShow");
        ASSERT_NE(reader(), nullptr) << "shown without reading it whole";
    }
    LogModel& model() { return *form().findChild<LogModel*>(); }
    ShownArchive* reader() { return model().shownArchive(); }
    HistoryChart* chart() { return form().findChild<HistoryChart*>(); }
};

TEST_F(Form1ShownArchiveTest, ShowsCountAndFirstFrameHoldingAFewPagesAtMost) {
    show(3000);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 3,000"));
    EXPECT_EQ(text(QStringLiteral("Text4")),
              QStringLiteral("Archive %1: 3,000 telemetry frames").arg(archive()));
    EXPECT_EQ(text(QStringLiteral("Text5")), QStringLiteral("2009 October 05, 08:15:30"));
    EXPECT_EQ(value(28), QStringLiteral("61.00"));
    EXPECT_EQ(form().module().FramesLog, archive());
    EXPECT_EQ(form().module().FrameCount(), 0u) << "no frame of the archive held as a log's";
    for (int frame = 1; frame <= 3000; frame += 97) {
        showFrame(frame);
        waitForLoad();
        EXPECT_LE(reader()->framesHeld(), qint64(ShownArchive::KeptPages) * ShownArchive::PageFrames)
            << "at frame " << frame;
    }
    showFrame(3000);
    waitForLoad();
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#3,000 / 3,000"));
    EXPECT_EQ(text(QStringLiteral("Text5")), QStringLiteral("2009 October 07, 10:14:30"));
    EXPECT_EQ(value(28), QStringLiteral("3060.00")) << "(120 + 2 * 3000) / 2";
}

struct Place {
    const char* name;
    int frame;
    const char* time;
    const char* channel0;  // (1000 + 7k) / 1000
    const char* channel28; // (120 + 2k) / 2
};

class Form1ShownArchivePlaces : public Form1ShownArchiveTest, public ::testing::WithParamInterface<Place> {};

// 600 frames: pages of 256 end at 256 and 512.
TEST_P(Form1ShownArchivePlaces, TheNavigatorShowsTheFrameInTimeOrder) {
    const Place& place = GetParam();
    show(600);
    showFrame(place.frame);
    waitForLoad();
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#%1 / 600").arg(place.frame));
    EXPECT_EQ(text(QStringLiteral("Text5")), QLatin1String(place.time));
    EXPECT_EQ(value(0), QLatin1String(place.channel0));
    EXPECT_EQ(value(28), QLatin1String(place.channel28));
}

INSTANTIATE_TEST_SUITE_P(
    Places, Form1ShownArchivePlaces,
    ::testing::Values(Place{"First", 1, "2009 October 05, 08:15:30", "1.01", "61.00"},
                      Place{"LastOfAPage", 256, "2009 October 05, 12:30:30", "2.79", "316.00"},
                      Place{"FirstOfTheNextPage", 257, "2009 October 05, 12:31:30", "2.80", "317.00"},
                      Place{"Middle", 300, "2009 October 05, 13:14:30", "3.10", "360.00"},
                      Place{"Last", 600, "2009 October 05, 18:14:30", "5.20", "660.00"}),
    [](const ::testing::TestParamInfo<Place>& info) { return std::string(info.param.name); });

// Stepping frame by frame never waits at a page's edge: the next page was read ahead.
TEST_F(Form1ShownArchiveTest, SteppingOnFindsTheNextPageReadAlready) {
    show(600);
    showFrame(200);
    waitForLoad();
    const auto timeText = [](int k) {
        return QLocale::c().toString(QDateTime::fromSecsSinceEpoch(TestFrameTime(k), Qt::UTC),
                                     QStringLiteral("yyyy MMMM dd, HH:mm:ss"));
    };
    ASSERT_EQ(timeText(257), QStringLiteral("2009 October 05, 12:31:30"));
    for (int frame = 201; frame <= 300; ++frame) {
        QTest::keyClick(find<QScrollBar>(QStringLiteral("HScroll1")), Qt::Key_Right); // no waiting
        ASSERT_EQ(text(QStringLiteral("Text5")).toStdString(), timeText(frame).toStdString())
            << "frame " << frame;
    }
}

// The frame list shows a placeholder in a row whose frame is being read and fills it when it arrives.
TEST_F(Form1ShownArchiveTest, TheFrameListFillsARowWhenItsPageArrives) {
    show(600);
    QAbstractItemModel* rows = find<FrameList>(QStringLiteral("FrameList"))->model();
    EXPECT_EQ(rows->rowCount(), 0) << "no rows while the list is off screen: a view keeps bytes a row";
    action(QStringLiteral("MenuViewFrameList"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->rowCount() == 600; }, 2000));
    const QModelIndex time = rows->index(499, FrameListModel::Time);
    QSignalSpy filled(rows, &QAbstractItemModel::dataChanged);
    EXPECT_EQ(rows->data(time).toString(), QStringLiteral("\u2026"));
    EXPECT_EQ(rows->data(rows->index(499, FrameListModel::Number)).toString(), QStringLiteral("500"));
    waitForLoad();
    ASSERT_FALSE(filled.isEmpty());
    const auto first = filled.first()[0].toModelIndex(), last = filled.first()[1].toModelIndex();
    EXPECT_TRUE(first.row() <= 499 && 499 <= last.row()) << first.row() << " to " << last.row();
    EXPECT_EQ(rows->data(time).toString(), QStringLiteral("2009 October 05, 16:34:30"));
    EXPECT_EQ(rows->data(rows->index(499, FrameListModel::Kind)).toString(), QStringLiteral("full"));
    action(QStringLiteral("MenuViewFrameList"))->trigger(); // closed
    EXPECT_EQ(rows->rowCount(), 0);
}

// The limit check and the TLM report work on the frame of the archive on screen.
TEST_F(Form1ShownArchiveTest, LimitCheckAndReportOnAnArchiveFrame) {
    auto calibration = TestCalibration();
    calibration[28].high = 350; // frame k reads 60 + k: frame 300 lies outside
    writeCalibration(calibration);
    show(600);
    action(QStringLiteral("MnuCheckLimits"))->trigger();
    EXPECT_EQ(background(28), colours::Within) << "frame 1: 61";
    showFrame(300);
    waitForLoad();
    EXPECT_EQ(background(28), colours::Outside) << "frame 300: 360";
    EXPECT_EQ(background(29), colours::Within);

    action(QStringLiteral("WriteTLMFile"))->trigger();
    const QString report = dir.filePath(QStringLiteral("archive.tlm"));
    EXPECT_EQ(text(QStringLiteral("Text4")), report + QStringLiteral(" written"));
    const QList<QByteArray> lines = ReadFile(report).split('\n');
    ASSERT_EQ(lines.size(), 25);
    EXPECT_EQ(lines[2], "Satellite Time: 2009 October 05, 13:14:30\r");
    EXPECT_EQ(lines[4], "Chan 0          3.10    U0       |  Chan 1          50.50   U1      \r");
    EXPECT_TRUE(lines[18].startsWith("Chan 28         360.00")) << lines[18].toStdString();
}

// A frame whose page is still being read is not reported: no report of an empty frame.
TEST_F(Form1ShownArchiveTest, NoReportOfAFrameStillBeingRead) {
    show(600);
    showFrame(500);
    action(QStringLiteral("WriteTLMFile"))->trigger(); // before its page is back
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("archive.tlm"))));
    EXPECT_TRUE(text(QStringLiteral("Text4")).contains(QStringLiteral("still being read")));
    waitForLoad();
    action(QStringLiteral("WriteTLMFile"))->trigger();
    EXPECT_TRUE(ReadFile(dir.filePath(QStringLiteral("archive.tlm"))).contains("2009 October 05, 16:34:30"));
}

// A log opened while pages of the archive are on their way: they never reach the log's frames.
TEST_F(Form1ShownArchiveTest, ALogOpenedAfterTheArchiveDropsItsLatePages) {
    show(600);
    const QString log = writeFile(QStringLiteral("pass.kss"), TestFrames(1001, 1003));
    for (const int frame : {500, 300, 599}) // pages asked for, not waited for
        showFrame(frame);
    open(log);
    QTest::qWait(100); // anything still posted arrives
    EXPECT_EQ(model().shownArchive(), nullptr);
    EXPECT_EQ(form().module().FramesLog, log);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 3"));
    EXPECT_EQ(text(QStringLiteral("Text5")), QStringLiteral("2009 October 06, 00:55:30"));
    EXPECT_EQ(value(28), QStringLiteral("1061.00"));
}

// Another program writes the archive while it is first shown: its summaries cannot be built just
// then, and it is read whole as before.
TEST_F(Form1ShownArchiveTest, AnArchiveWhoseSummariesCannotBeWrittenIsReadWhole) {
    fill(15);
    Archive holder;
    ASSERT_EQ(holder.open(archive(), Archive::ReadWrite), std::nullopt);
    QSqlQuery hold(holder.database());
    ASSERT_TRUE(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
    trigger("MenuArchiveShow");
    EXPECT_EQ(model().shownArchive(), nullptr);
    EXPECT_EQ(form().module().FrameCount(), 15u) << "read whole";
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 15"));
    showFrame(15);
    EXPECT_EQ(value(28), QStringLiteral("75.00"));
    hold.exec(QStringLiteral("ROLLBACK"));
}

struct Click {
    const char* name;
    std::int64_t seconds; // after frame 300's time
    const char* counter;
};

class Form1ShownArchiveClicks : public Form1ShownArchiveTest, public ::testing::WithParamInterface<Click> {};

// A click on the chart of the archive at a time moves the navigator to the frame nearest it.
TEST_P(Form1ShownArchiveClicks, MovesTheNavigatorToTheNearestFrame) {
    show(600);
    emit chart()->timeChosen(std::uint32_t(std::int64_t(TestFrameTime(300)) + GetParam().seconds));
    waitForLoad();
    EXPECT_EQ(text(QStringLiteral("Text2")), QLatin1String(GetParam().counter));
}

INSTANTIATE_TEST_SUITE_P(Times, Form1ShownArchiveClicks,
                         ::testing::Values(Click{"OnAFrame", 0, "#300 / 600"},
                                           Click{"NearerTheOneBefore", 20, "#300 / 600"},
                                           Click{"NearerTheOneAfter", 40, "#301 / 600"},
                                           Click{"BeforeTheFirst", -86400, "#1 / 600"},
                                           Click{"AfterTheLast", 86400, "#600 / 600"}),
                         [](const ::testing::TestParamInfo<Click>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace corvane::testing
