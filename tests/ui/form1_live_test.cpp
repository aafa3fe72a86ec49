// File > Listen to TNC... against the scripted KISS TCP server: the store, the counter, the
// navigator, the chart, the rows and the status line while frames arrive, and what File > Open,
// File > Stop Listening and File > Exit do to a recording.

#include "archive.h"
#include "archive_reader.h"
#include "form1_fixture.h"
#include "kiss_tcp_server.h"
#include "live_indicator.h"
#include "share_kit.h"
#include "sids_server.h"
#include "sql_connections.h"
#include "timestamps.h"

#include <QDir>
#include <QFileInfo>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>

#include <functional>

namespace corvane::testing {
namespace {

using namespace script;

// The upper bound in milliseconds for every wait. QTest::qWaitFor keeps processing events while it
// polls, so socket reads, workers and timers progress during the wait.
constexpr int WaitMs = 20000;
const QColor Black(0, 0, 0);
// The colour rows take after a frame that TestFrame builds with its second argument true.
const QColor Grey(128, 128, 128);

// A frame other than the telemetry frames that TestFrame builds. It is written to the log but the
// store does not count it, so Whole sends four frames and expects three.
QByteArray Other() {
    return Kiss(Frame(Triples(4), FirstFrameTime, 0, "APRS", 0, "N0CALL", 0));
}

// The frames a live log holds, without the timestamp frame the recording writes before each.
QByteArray RecordedFrames(const QString& log) {
    // The recording writes a timestamp frame before each received frame. SplitTimestamps strips
    // them so the result can be compared byte for byte with what the server sent.
    const Unstamped split = SplitTimestamps(ReadFile(log));
    // A non-fatal expectation, so the frames are still returned and compared even when a stamp is
    // missing.
    EXPECT_TRUE(split.everyFrameStamped) << log.toStdString();
    return split.frames;
}

class Form1LiveTest : public Form1Test {
protected:
    // Builds the window with the server's address, and keeps every text of the status line.
    void startServer(QHostAddress::SpecialAddress address = QHostAddress::LocalHost) {
        // Binds to the given loopback address: IPv4 by default, IPv6 for the Ipv6 case.
        server_ = std::make_unique<KissTcpServer>(QHostAddress(address));
        server_->setPace(1);
        ASSERT_TRUE(server_->listen()) << server_->error().toStdString();
        // Connected before any listen(), so the earliest texts, such as "connecting to", are
        // gathered too.
        QObject::connect(find<LiveIndicator>(QStringLiteral("LiveStatus")), &LiveIndicator::textShown,
                         [this](const QString& text) { statuses << text; });
    }
    KissTcpServer& srv() { return *server_; }
    // File > Listen to TNC..., the dialog answering the server and the log.
    void listen(const QString& log) {
        // The dialog's answer: the server's host and port, and the log to record into.
        listenDialog.answer = ListenChoice{{srv().address().toString(), srv().port()}, log};
        action(QStringLiteral("MenuFileListen"))->trigger();
        // Returns once opening the log has finished, so listening() and the counter can be checked
        // right after.
        waitForLoad();
    }
    bool framesArrive(std::size_t count) {
        // Both the store and the on-screen counter must reach count. The counter can lag behind
        // the store, and checking only one would let a test read a stale text.
        return QTest::qWaitFor([&] { return form().module().FrameCount() == count && counter() == count; },
                               WaitMs);
    }
    // The frame count the counter shows.
    std::size_t counter() {
        const QString shown = text(QStringLiteral("Text2"));
        // The counter reads "#shown / total", and section 1 after " / " is the total, so "#2 / 7"
        // gives 7. An empty or malformed text gives 0.
        return shown.section(QStringLiteral(" / "), 1).toULongLong();
    }
    // Stop Listening being enabled is used here as the sign that a recording runs.
    bool listening() { return action(QStringLiteral("MenuFileStopListening"))->isEnabled(); }
    QScrollBar* navigator() { return find<QScrollBar>(QStringLiteral("HScroll1")); }
    // The texts of the word on listening seen so far begin with these, in this order (%1: the
    // server's HOST:PORT).
    ::testing::AssertionResult statusesSeen(const QStringList& expected) {
        QStringList wanted;
        for (const QString& e : expected)
            wanted << e.arg(srv().hostPort());
        const auto seen = [&] {
            // An in-order prefix match that allows other texts in between. Wanted {A, B} against
            // seen {A, x, B2} advances next to 2, since B2 starts with B.
            qsizetype next = 0;
            for (const QString& s : statuses)
                if (next < wanted.size() && s.startsWith(wanted[next])) ++next;
            return next == wanted.size();
        };
        // The check reruns during the wait, because the signal keeps appending texts to statuses.
        if (QTest::qWaitFor(seen, WaitMs)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "status texts: " << statuses.join(QStringLiteral(" | ")).toStdString();
    }

    // The station archive lies in the test directory beside the logs.
    QString archive() { return dir.filePath(QStringLiteral("archive.sqlite")); }

    std::unique_ptr<KissTcpServer> server_;
    // Every text the live indicator has shown, in order, gathered through its textShown signal.
    QStringList statuses;
};

// One stage of a case: the server actions to run, and the cumulative frame count the store must
// hold afterwards.
struct Phase {
    ServerScript steps;
    std::size_t frames; // in the store once the window has taken in what the steps sent
};

struct WindowCase {
    const char* name;
    QHostAddress::SpecialAddress address;
    bool refusedFirst; // the server refuses until the link has waited three times
    // Built when the test runs, so each run gets fresh server steps.
    std::function<std::vector<Phase>()> phases;
    const char* time;     // the satellite time on screen at the end: the last frame's
    QStringList statuses; // seen in this order; %1: the server's HOST:PORT
};

class Form1LiveStream : public Form1LiveTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(Form1LiveStream, WindowFollowsTheFramesAndTheLink) {
    const WindowCase& c = GetParam();
    startServer(c.address);
    // Queued before listening, so the window's first connection attempt fails.
    if (c.refusedFirst) {
        ASSERT_TRUE(srv().run({Refuse()}));
    }
    listen(dir.filePath(QStringLiteral("live.kss")));
    ASSERT_TRUE(listening());
    // A new log starts empty: no frame is shown and the total is 0.
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#0 / 0"));
    if (c.refusedFirst) {
        ASSERT_TRUE(statusesSeen({"%1: connection refused"}));
        // Restart lets the server accept again, so the next retry connects.
        ASSERT_TRUE(srv().run({Restart()})) << srv().error().toStdString();
    }
    std::size_t frames = 0;
    // Phases run in order and each must be taken in before the next starts; frames keeps the last
    // cumulative count.
    for (const Phase& phase : c.phases()) {
        ASSERT_TRUE(srv().run(phase.steps)) << srv().error().toStdString();
        ASSERT_TRUE(framesArrive(phase.frames)) << form().module().FrameCount() << " frames, counter "
                                                << text(QStringLiteral("Text2")).toStdString();
        frames = phase.frames;
    }
    // Both %1 take the same number, so 3 frames give "#3 / 3".
    const QString counter = QStringLiteral("#%1 / %1").arg(frames);
    EXPECT_EQ(text(QStringLiteral("Text2")), counter);
    EXPECT_TRUE(navigator()->isEnabled());
    EXPECT_EQ(navigator()->maximum(), int(frames));
    EXPECT_EQ(navigator()->value(), int(frames)) << "it stood on the last frame, so it follows";
    EXPECT_EQ(text(QStringLiteral("Text5")), QLatin1String(c.time));
    // One chart point per frame. The points are waited for on their own, as they can come after
    // the counter.
    EXPECT_TRUE(QTest::qWaitFor([&] { return chartPoints().size() == qsizetype(frames); }, WaitMs))
        << chartPoints().size() << " points";
    EXPECT_TRUE(statusesSeen(c.statuses));

    action(QStringLiteral("MenuFileStopListening"))->trigger();
    EXPECT_FALSE(listening());
    // The CSV beside the log has one line more than there are frames, so 3 frames give 4 newlines.
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("live.csv"))).count('\n'), qsizetype(frames + 1));
    // AwaitClose succeeds once the window has closed its side of the connection.
    EXPECT_TRUE(srv().run({AwaitClose()})) << "stopping closes the connection";
}

const QString Connecting = QStringLiteral("connecting to %1");
// The connected text ends at the middle dot, because the session's frame count follows it.
const QString Connected = QStringLiteral("connected to %1 \u00b7 ");

INSTANTIATE_TEST_SUITE_P(
    Streams, Form1LiveStream,
    ::testing::Values(
        WindowCase{"Whole",
                   QHostAddress::LocalHost,
                   false,
                   [] {
                       // Four frames are sent at once. Other is not counted, so the store ends at
                       // 3.
                       return std::vector<Phase>{
                           {{AwaitClient(), Send(TestFrame(1) + Other() + TestFrame(2) + TestFrame(3, true))},
                            3}};
                   },
                   "2009 October 05, 08:17:30",
                   {Connecting, Connected}},
        // One frame cut in two at each place in turn, and sent again each time.
        WindowCase{"EverySplit",
                   QHostAddress::LocalHost,
                   false,
                   [] {
                       // A frame of n bytes has n − 1 inner cut points, and each cut sends the
                       // whole frame again in two pieces, so n − 1 copies arrive.
                       const QByteArray frame = TestFrame(1, true);
                       return std::vector<Phase>{
                           {{AwaitClient(), SendPieces(EverySplit(frame))}, std::size_t(frame.size() - 1)}};
                   },
                   "2009 October 05, 08:15:30",
                   {Connecting, Connected}},
        WindowCase{"Bytewise",
                   QHostAddress::LocalHost,
                   false,
                   [] {
                       // Every byte is sent alone, and the window must still rebuild both frames.
                       return std::vector<Phase>{
                           {{AwaitClient(), SendPieces(Bytewise(TestFrame(1) + TestFrame(2)))}, 2}};
                   },
                   "2009 October 05, 08:16:30",
                   {Connecting, Connected}},
        WindowCase{"CloseMidFrameThenReconnect",
                   QHostAddress::LocalHost,
                   false,
                   [] {
                       // Frame 2 is cut after 100 bytes and the connection is closed. That
                       // fragment is dropped, and frame 2 sent whole on the new connection brings
                       // the count to 2.
                       return std::vector<Phase>{
                           {{AwaitClient(), Send(TestFrame(1) + TestFrame(2).left(100))}, 1},
                           {{Close(), AwaitClient(), Send(TestFrame(2))}, 2}};
                   },
                   "2009 October 05, 08:16:30",
                   {Connecting, Connected, "%1: connection closed \u00b7 trying again in ", Connected}},
        WindowCase{"ResetMidFrameThenReconnect",
                   QHostAddress::LocalHost,
                   false,
                   [] {
                       // As in the case before, but with a reset instead of an orderly close; the
                       // status still reads "connection closed".
                       return std::vector<Phase>{
                           {{AwaitClient(), Send(TestFrame(1) + TestFrame(2).left(100))}, 1},
                           {{Reset(), AwaitClient(), Send(TestFrame(2))}, 2}};
                   },
                   "2009 October 05, 08:16:30",
                   {Connecting, Connected, "%1: connection closed \u00b7 trying again in ", Connected}},
        WindowCase{"RefusedThenRestarted",
                   QHostAddress::LocalHost,
                   true,
                   [] {
                       // Only one phase is needed, because the test body handles the refusal and
                       // the restart before it.
                       return std::vector<Phase>{{{AwaitClient(), Send(TestFrame(1))}, 1}};
                   },
                   "2009 October 05, 08:15:30",
                   {Connecting, "%1: connection refused \u00b7 trying again in ", Connected}},
        WindowCase{"Garbage",
                   QHostAddress::LocalHost,
                   false,
                   [] {
                       // Bytes that form no frame are skipped, before and between the frames; only
                       // the two frames count.
                       return std::vector<Phase>{{{AwaitClient(), Send(Garbage(300, 7) + TestFrame(1) +
                                                                       Garbage(100, 3) + TestFrame(2))},
                                                  2}};
                   },
                   "2009 October 05, 08:16:30",
                   {Connecting, Connected}},
        WindowCase{"Ipv6",
                   QHostAddress::LocalHostIPv6,
                   false,
                   [] {
                       // The same single frame, over the IPv6 loopback address.
                       return std::vector<Phase>{{{AwaitClient(), Send(TestFrame(1))}, 1}};
                   },
                   "2009 October 05, 08:15:30",
                   {Connecting, Connected}}),
    [](const auto& info) { return std::string(info.param.name); });

// Listening into a log that holds frames already: the window starts on its last frame.
TEST_F(Form1LiveTest, NavigatorFollowsOnlyWhenItStoodOnTheLastFrame) {
    startServer();
    const QString log = writeFile(QStringLiteral("pass.kss"), TestLog(5));
    listen(log);
    // The existing log is kept as the log being recorded, not replaced.
    EXPECT_EQ(form().module().FramesLog, log);
    // A recording into a log of 5 frames starts on its last frame.
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#5 / 5"));
    // The shown times step one minute per frame: frame 1 reads 08:15:30, frame 5 08:19:30 and
    // frame 6 08:20:30.
    EXPECT_EQ(text(QStringLiteral("Text5")), QStringLiteral("2009 October 05, 08:19:30"));

    ASSERT_TRUE(srv().run({AwaitClient(), Send(TestFrame(6))}));
    ASSERT_TRUE(framesArrive(6));
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#6 / 6"));
    EXPECT_EQ(navigator()->value(), 6);
    EXPECT_EQ(text(QStringLiteral("Text5")), QStringLiteral("2009 October 05, 08:20:30"));
    EXPECT_EQ(value(28), QStringLiteral("66.00")); // raw 132, halved

    // Moves the navigator off the last frame.
    showFrame(2);
    ASSERT_TRUE(srv().run({Send(TestFrame(7))}));
    ASSERT_TRUE(framesArrive(7));
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#2 / 7"));
    EXPECT_EQ(navigator()->maximum(), 7);
    EXPECT_EQ(navigator()->value(), 2) << "it stays where the user put it";
    EXPECT_EQ(text(QStringLiteral("Text5")), QStringLiteral("2009 October 05, 08:16:30"));
    // Frame 2's value is 62.00: raw 124 halved, as frame 6's 132 gave 66.00.
    EXPECT_EQ(value(28), QStringLiteral("62.00"));

    showFrame(7); // back on the last frame: it follows again
    ASSERT_TRUE(srv().run({Send(TestFrame(8))}));
    ASSERT_TRUE(framesArrive(8));
    EXPECT_EQ(navigator()->value(), 8);
    EXPECT_EQ(text(QStringLiteral("Text5")), QStringLiteral("2009 October 05, 08:22:30"));
}

// The chart follows the channel charted last, with every frame received.
TEST_F(Form1LiveTest, ChartGrowsWithTheFramesOfTheChartedChannel) {
    startServer();
    listen(dir.filePath(QStringLiteral("live.kss")));
    ASSERT_TRUE(srv().run({AwaitClient(), Send(TestFrame(1) + TestFrame(2))}));
    ASSERT_TRUE(framesArrive(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chartPoints().size() == 2; }, WaitMs));
    // Point index 1 is frame 2. Its x is the frame number, and its y is the value of the channel
    // charted before any click.
    EXPECT_EQ(chartPoints()[1], QPointF(2, (1000 + 14) * 0.001));

    // Clicking a row's radio button makes that row's channel the charted one.
    QTest::mouseClick(find<QRadioButton>(QStringLiteral("Option1_28")), Qt::LeftButton);
    ASSERT_TRUE(srv().run({Send(TestFrame(3))}));
    ASSERT_TRUE(framesArrive(3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chartPoints().size() == 3; }, WaitMs));
    // The caption joins the row's name label and its unit label.
    EXPECT_EQ(chartCaption(), QStringLiteral("Chan 28  [ U28 ]"));
    // The chart now holds channel 28 for all three frames, and frame 3's point is 63.
    EXPECT_EQ(chartPoints()[2], QPointF(3, 63));
}

TEST_F(Form1LiveTest, RowMarksFollowShortAndFullFrames) {
    startServer();
    listen(dir.filePath(QStringLiteral("live.kss")));
    ASSERT_TRUE(srv().run({AwaitClient(), Send(TestFrame(1) + TestFrame(2, true))}));
    ASSERT_TRUE(framesArrive(2));
    // After the frame built with true, rows such as 60 and 77 turn grey while row 53 stays black.
    EXPECT_TRUE(QTest::qWaitFor([&] { return textColour(QStringLiteral("Label1_60")) == Grey; }, WaitMs));
    EXPECT_EQ(textColour(QStringLiteral("Text1_77")), Grey);
    EXPECT_EQ(textColour(QStringLiteral("Label1_53")), Black);
    ASSERT_TRUE(srv().run({Send(TestFrame(3))}));
    ASSERT_TRUE(framesArrive(3));
    // A frame built without true turns them black again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return textColour(QStringLiteral("Label1_60")) == Black; }, WaitMs));
}

// File > Open while listening: the recording ends complete, then the log opens as always.
TEST_F(Form1LiveTest, OpenWhileListeningStopsListeningFirst) {
    startServer();
    const QString live = dir.filePath(QStringLiteral("live.kss"));
    listen(live);
    ASSERT_TRUE(
        srv().run({AwaitClient(), Send(TestFrame(1) + Other() + TestFrame(2) + TestFrame(3).left(50))}));
    ASSERT_TRUE(framesArrive(2));
    const QString other = writeFile(QStringLiteral("other.kss"), TestLog(4));
    // Opening another log ends the recording first.
    open(other);
    EXPECT_FALSE(listening());
    EXPECT_TRUE(srv().run({AwaitClose()})) << "the connection is closed";
    // The log holds every complete frame received, Other included, but not the fragment of frame
    // 3.
    EXPECT_EQ(RecordedFrames(live), TestFrame(1) + Other() + TestFrame(2));
    // Two telemetry frames give three CSV lines; Other adds none.
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("live.csv"))).count('\n'), 3);
    EXPECT_EQ(form().module().FramesLog, other);
    // An opened log starts on its first frame, unlike a recording, which starts on its last.
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 4"));
    EXPECT_TRUE(text(QStringLiteral("Text4")).startsWith(other));
}

TEST_F(Form1LiveTest, ExitWhileListeningLosesNothingReceived) {
    startServer();
    const QString live = dir.filePath(QStringLiteral("live.kss"));
    listen(live);
    ASSERT_TRUE(srv().run({AwaitClient(), Send(TestFrame(1) + TestFrame(2))}));
    // Waits on the store alone, since the counter is not checked here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form().module().FrameCount() == 2; }, WaitMs));
    action(QStringLiteral("MenuFileExit"))->trigger();
    EXPECT_FALSE(form().isVisible());
    // Everything received reached the log before the window closed.
    EXPECT_EQ(RecordedFrames(live), TestFrame(1) + TestFrame(2));
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("live.csv"))).count('\n'), 3);
    EXPECT_TRUE(srv().run({AwaitClose()}));
}

TEST_F(Form1LiveTest, StopListeningSaysWhatWasRecorded) {
    startServer();
    const QString live = dir.filePath(QStringLiteral("live.kss"));
    listen(live);
    ASSERT_TRUE(srv().run({AwaitClient(), Send(TestFrame(1))}));
    ASSERT_TRUE(framesArrive(1));
    action(QStringLiteral("MenuFileStopListening"))->trigger();
    EXPECT_EQ(text(QStringLiteral("Text4")), live);
    // The tooltip counts the log's frames, those received from the server, and the frames added to
    // the archive against those it already held.
    EXPECT_EQ(find<QWidget>(QStringLiteral("Text4"))->toolTip(),
              QStringLiteral("%1  (1 telemetry frames, 1 of them received from %2; recording stopped)\n1 "
                             "telemetry frames added to the archive %3, 0 it held already")
                  .arg(live, srv().hostPort(), archive()));
    EXPECT_FALSE(find<QWidget>(QStringLiteral("LiveStatus"))->isVisible());
    EXPECT_TRUE(action(QStringLiteral("MenuFileListen"))->isEnabled());
    // The pause gives any reconnect attempt time to show up before accepted() is read.
    EXPECT_TRUE(srv().run({AwaitClose(), Pause(100)}));
    EXPECT_EQ(srv().accepted(), 1) << "no new attempt after the stop";
}

// With Archive > Keep Live Frames (on unless turned off), each telemetry frame received goes into
// the station archive too, dated with the time it arrived; the archive shows them afterwards.
TEST_F(Form1LiveTest, FramesReceivedGoIntoTheArchiveWithTheirArrivalTime) {
    startServer();
    // These timestamps bracket the recording; each archived frame's arrival time must lie between
    // them.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    listen(dir.filePath(QStringLiteral("live.kss")));
    ASSERT_TRUE(srv().run({AwaitClient(), Send(TestFrame(1) + Other() + TestFrame(2))}));
    ASSERT_TRUE(framesArrive(2));
    action(QStringLiteral("MenuFileStopListening"))->trigger();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    {
        // Scoped so that the read-only archive is closed before the window opens it again.
        Archive stored;
        ASSERT_EQ(stored.open(archive(), Archive::ReadOnly), std::nullopt);
        ArchiveCursor cursor(stored, SatelliteTimeRange{});
        int frames = 0;
        while (cursor.next()) {
            ++frames;
            EXPECT_GE(cursor.receivedMs(), before);
            EXPECT_LE(cursor.receivedMs(), after);
        }
        // Two frames: Other is not archived. failure() explains a cursor that stopped early.
        EXPECT_EQ(frames, 2) << cursor.failure().toStdString();
    }
    EXPECT_TRUE(messages.shown.empty());
    // Archive > Show loads the archive like a log, starting on its first frame.
    action(QStringLiteral("MenuArchiveShow"))->trigger();
    waitForLoad();
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 2"));
}

// An archive that cannot take the frames is said once; the recording goes on without it.
TEST_F(Form1LiveTest, AnArchiveThatCannotBeOpenedLeavesTheRecordingGoing) {
    const QByteArray notes = "Not an archive, but my notes.\n";
    // A text file in the archive's place, which must not be overwritten.
    writeFile(QStringLiteral("archive.sqlite"), notes);
    startServer();
    const QString live = dir.filePath(QStringLiteral("live.kss"));
    listen(live);
    ASSERT_TRUE(listening());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Archive"));
    EXPECT_TRUE(messages.shown[0].text.contains(archive())) << messages.shown[0].text.toStdString();
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("The recording goes on")));
    ASSERT_TRUE(srv().run({AwaitClient(), Send(TestFrame(1))}));
    ASSERT_TRUE(framesArrive(1));
    action(QStringLiteral("MenuFileStopListening"))->trigger();
    EXPECT_EQ(RecordedFrames(live), TestFrame(1));
    // The file still holds the notes byte for byte.
    EXPECT_EQ(ReadFile(archive()), notes);
    // No second message came, neither for the frame nor for the stop.
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(Form1LiveTest, WithoutKeepLiveFramesTheArchiveIsLeftAlone) {
    // Keep Live Frames is on by default, so this trigger turns it off.
    action(QStringLiteral("MenuArchiveKeepLive"))->trigger();
    startServer();
    listen(dir.filePath(QStringLiteral("live.kss")));
    ASSERT_TRUE(srv().run({AwaitClient(), Send(TestFrame(1))}));
    ASSERT_TRUE(framesArrive(1));
    action(QStringLiteral("MenuFileStopListening"))->trigger();
    // Without Keep Live Frames, the archive file is not even created.
    EXPECT_FALSE(QFileInfo::exists(archive()));
    EXPECT_FALSE(find<QWidget>(QStringLiteral("Text4"))->toolTip().contains(QStringLiteral("archive")));
}

// While sharing is on, each telemetry frame received is queued in the station archive and sent,
// also with Keep Live Frames off; the status bar counts them.
TEST_F(Form1LiveTest, WhileSharingEachFrameReceivedIsSent) {
    SidsServer sids;
    ASSERT_TRUE(sids.listen()) << sids.error().toStdString();
    // Keep Live Frames is turned off first, to show that sharing queues frames in the archive
    // regardless.
    action(QStringLiteral("MenuArchiveKeepLive"))->trigger();
    sharingDialog.answer = TestStation(sids.url());
    action(QStringLiteral("MenuArchiveSharing"))->trigger();
    startServer();
    listen(dir.filePath(QStringLiteral("live.kss")));
    ASSERT_TRUE(srv().run({AwaitClient(), Send(TestFrame(1) + Other() + TestFrame(2))}));
    ASSERT_TRUE(framesArrive(2));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The status counts shared, waiting and refused frames. Other is not shared, so 2.
            return text(QStringLiteral("SharingStatus")) == QStringLiteral("shared 2, waiting 0, refused 0");
        },
        WaitMs))
        << text(QStringLiteral("SharingStatus")).toStdString();
    ASSERT_EQ(sids.accepted().size(), 2);
    for (const QByteArray& body : sids.accepted())
        EXPECT_TRUE(body.startsWith("noradID=99999&source=DL1ABC&timestamp=")) << body.toStdString();
    // One queue row in the archive for each shared frame.
    EXPECT_EQ(QueueRows(archive()), (std::vector<QueueRow>{{1, 1, ""}, {2, 1, ""}}));
}

// Listening twice quickly while another program holds the archive: the first opening, still on its
// worker with the archive it opened, gives way to the second, which records into the archive once it
// is free.
TEST_F(Form1LiveTest, ListeningTwiceQuicklyWhileAnotherProgramHoldsTheArchive) {
    startServer();
    {
        // Creates the archive file and closes it again, so that another connection can lock it.
        Archive created;
        ASSERT_EQ(created.open(archive(), Archive::CreateOrOpen), std::nullopt);
    }
    const QString holderName = QStringLiteral("another program");
    {
        // A second connection takes a write lock with BEGIN IMMEDIATE. The connection stays open,
        // registered by name, after this handle goes out of scope, so the window finds the archive
        // busy.
        QSqlDatabase holder = AddSqliteConnection(holderName);
        holder.setDatabaseName(archive());
        ASSERT_TRUE(holder.open());
        ASSERT_TRUE(QSqlQuery(holder).exec(QStringLiteral("BEGIN IMMEDIATE")));
    }
    const QString first = dir.filePath(QStringLiteral("first.kss"));
    const QString second = dir.filePath(QStringLiteral("second.kss"));
    listenDialog.answer = ListenChoice{{srv().address().toString(), srv().port()}, first};
    // This first opening does not finish while the archive is locked.
    action(QStringLiteral("MenuFileListen"))->trigger();
    // No event has run: the first opening is still under way on its worker.
    listenDialog.answer = ListenChoice{{srv().address().toString(), srv().port()}, second};
    // Triggered before any event runs, so the first opening is still pending and must give way.
    action(QStringLiteral("MenuFileListen"))->trigger();
    EXPECT_EQ(form().statusBar()->currentMessage(),
              QStringLiteral("Stopped opening the recording %1: opening the recording %2 instead.")
                  .arg(first, second));
    {
        // Fetched again by name to commit and close. The scope ends this handle before
        // RemoveSqlConnection, so no handle is alive when the connection is removed.
        QSqlDatabase holder = SqlConnectionNamed(holderName);
        ASSERT_TRUE(QSqlQuery(holder).exec(QStringLiteral("COMMIT")));
        holder.close();
    }
    RemoveSqlConnection(holderName);
    // With the lock released, the second opening can finish.
    waitForLoad();
    ASSERT_TRUE(listening());
    EXPECT_EQ(form().module().FramesLog, second);
    ASSERT_TRUE(srv().run({AwaitClient(), Send(TestFrame(1))}));
    ASSERT_TRUE(framesArrive(1));
    action(QStringLiteral("MenuFileStopListening"))->trigger();
    EXPECT_EQ(RecordedFrames(second), TestFrame(1));
    Archive stored;
    ASSERT_EQ(stored.open(archive(), Archive::ReadOnly), std::nullopt);
    // Only the frame from the second recording reached the archive.
    EXPECT_EQ(stored.frameCount(), std::optional<qint64>(1));
    EXPECT_TRUE(messages.shown.empty());
}

// A log that is the archive keeping the frames is refused before anything is written.
TEST_F(Form1LiveTest, ALogThatIsTheArchiveIsRefused) {
    startServer();
    // The log chosen has the archive's own path.
    listenDialog.answer = ListenChoice{{srv().address().toString(), srv().port()}, archive()};
    action(QStringLiteral("MenuFileListen"))->trigger();
    waitForLoad();
    EXPECT_FALSE(listening());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].critical);
    // The log is refused before anything is written, so the archive file never appears.
    EXPECT_FALSE(QFileInfo::exists(archive()));
}

// Listening again: the recording goes on while the dialog is open and after a cancel; another
// choice ends it, complete, and starts the next.
TEST_F(Form1LiveTest, ListeningAgainEndsTheRecordingOnlyForANewOne) {
    startServer();
    const QString first = dir.filePath(QStringLiteral("first.kss"));
    listen(first);
    ASSERT_TRUE(srv().run({AwaitClient(), Send(TestFrame(1))}));
    ASSERT_TRUE(framesArrive(1));
    // With no answer, the dialog counts as cancelled.
    listenDialog.answer.reset();
    action(QStringLiteral("MenuFileListen"))->trigger();
    EXPECT_TRUE(listening());
    ASSERT_TRUE(srv().run({Send(TestFrame(2))}));
    ASSERT_TRUE(framesArrive(2));

    const QString second = dir.filePath(QStringLiteral("second.kss"));
    listen(second);
    EXPECT_TRUE(listening());
    // The first log holds both frames, received before and after the cancelled dialog, and ends
    // complete.
    EXPECT_EQ(RecordedFrames(first), TestFrame(1) + TestFrame(2));
    EXPECT_EQ(form().module().FramesLog, second);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#0 / 0")) << "a new log";
    // The old connection closes and a new one opens for the second recording.
    ASSERT_TRUE(srv().run({AwaitClose(), AwaitClient(), Send(TestFrame(3))}));
    // The count restarts, so 1 is the second log's total.
    ASSERT_TRUE(framesArrive(1));
    EXPECT_EQ(RecordedFrames(second), TestFrame(3));
}

// TLM File > Write TLM File writes beside the log being recorded.
TEST_F(Form1LiveTest, TlmReportGoesBesideTheRecording) {
    startServer();
    const QString live = dir.filePath(QStringLiteral("live.kss"));
    listen(live);
    ASSERT_TRUE(srv().run({AwaitClient(), Send(TestFrame(1))}));
    ASSERT_TRUE(framesArrive(1));
    action(QStringLiteral("WriteTLMFile"))->trigger();
    // live.kss yields live.tlm in the same directory.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("live.tlm"))));
    EXPECT_EQ(form().module().FramesLog, live);
}

// A refused recording leaves the log on screen as it was.
TEST_F(Form1LiveTest, LogThatIsALinkIsRefusedWithAMessage) {
    // A log is shown first so its state can be compared after the refusal.
    const QString shown = writeFile(QStringLiteral("shown.kss"), TestLog(3));
    open(shown);
    startServer();
    const QString target = writeFile(QStringLiteral("target.kss"), "kept");
    const QString link = dir.filePath(QStringLiteral("live.kss"));
    // Makes live.kss a symbolic link to target.kss.
    ASSERT_TRUE(QFile::link(target, link));
    listen(link);
    EXPECT_FALSE(listening());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Write Error"));
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral(
                  "Cannot write %1: it is a symbolic link (to %2); an output is never written through a link")
                  .arg(link, target));
    EXPECT_EQ(ReadFile(target), "kept");
    // The log, counter and path shown stay as they were before.
    EXPECT_EQ(form().module().FramesLog, shown);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 3"));
    EXPECT_EQ(text(QStringLiteral("Text4")), shown);
    EXPECT_TRUE(srv().run({Pause(100)}));
    // No connection was attempted, since listening never began.
    EXPECT_EQ(srv().accepted(), 0);
}

// The dialog is offered the usual TNC and a new log named by the time, beside the last log.
TEST_F(Form1LiveTest, DialogSuggestsTheLocalTncAndANewLogBesideTheLastOne) {
    open(writeFile(QStringLiteral("pass.kss"), TestLog(2)));
    // No answer, so the dialog is cancelled after it has been asked.
    listenDialog.answer.reset();
    action(QStringLiteral("MenuFileListen"))->trigger();
    EXPECT_EQ(listenDialog.calls, 1);
    EXPECT_EQ(listenDialog.suggested.tnc.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(listenDialog.suggested.tnc.port, 8001);
    const QFileInfo suggested(listenDialog.suggested.log);
    // The suggested log lies in the directory of the last log opened.
    EXPECT_EQ(suggested.absolutePath(), QDir(dir.path()).absolutePath());
    // The suggested name is "corvane-", eight digits, "-", six digits and ".kss"; the digits
    // themselves are not checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^corvane-\\d{8}-\\d{6}\\.kss$"))
                    .match(suggested.fileName())
                    .hasMatch())
        << suggested.fileName().toStdString();
    EXPECT_FALSE(listening()) << "cancelled";
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 2"));
}

// The word on listening, in colour: amber while connecting or waiting to try again, green while
// connected with the frames of this session and when the last came, red when the connection was
// lost, or when the port's bytes make no KISS frame.
TEST_F(Form1LiveTest, TheStatusBarSaysHowListeningGoes) {
    // Set so that the 400 ms pause between the two noise sends below is longer than this 300.
    noKissAfterMs = 300;
    startServer();
    // The first connection is refused, so the waiting state is seen first.
    ASSERT_TRUE(srv().run({Refuse()}));
    auto* word = find<LiveIndicator>(QStringLiteral("LiveStatus"));
    EXPECT_FALSE(word->isVisible()) << "not before listening";
    listen(dir.filePath(QStringLiteral("live.kss")));
    EXPECT_TRUE(word->isVisible());
    ASSERT_TRUE(statusesSeen({"%1: connection refused \u00b7 trying again in "}));
    EXPECT_EQ(word->level(), QStringLiteral("waiting"));
    ASSERT_TRUE(srv().run({Restart(), AwaitClient()}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return word->level() == QStringLiteral("up"); }, WaitMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // A fresh connection shows 0 frames for its session.
            return word->text().startsWith(
                QStringLiteral("connected to %1 \u00b7 0 frames").arg(srv().hostPort()));
        },
        WaitMs))
        << word->text().toStdString();
    ASSERT_TRUE(srv().run({Send(TestFrame(1))}));
    ASSERT_TRUE(framesArrive(1));
    // After one frame, the text ends with the singular "1 frame", the last arrival time in UTC and
    // the seconds since.
    const QRegularExpression last(
        QStringLiteral("\u00b7 1 frame \u00b7 last \\d\\d:\\d\\d:\\d\\d UTC, \\d+ s ago$"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return last.match(word->text()).hasMatch(); }, WaitMs))
        << word->text().toStdString();
    // A port that sends bytes without a single KISS frame among them: said so after a while.
    const QByteArray noise = "$GPGGA,081530,4912.3,N,00853.6,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    // Bytes with no KISS frame among them, a pause longer than noKissAfterMs, then more of the
    // same bytes.
    ASSERT_TRUE(srv().run({Send(noise), Pause(400), Send(noise)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return word->level() == QStringLiteral("down"); }, WaitMs))
        << word->text().toStdString();
    EXPECT_TRUE(word->text().contains(QStringLiteral("no KISS frames"))) << word->text().toStdString();
    // One real frame brings the level back to up.
    ASSERT_TRUE(srv().run({Send(TestFrame(2))}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return word->level() == QStringLiteral("up"); }, WaitMs))
        << "frames again";
    // The connection lost: red until it is back.
    ASSERT_TRUE(srv().run({Close()}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return word->level() == QStringLiteral("down"); }, WaitMs));
    EXPECT_TRUE(word->text().startsWith(QStringLiteral("%1: connection closed").arg(srv().hostPort())));
    // The window reconnects by itself once the server accepts again.
    ASSERT_TRUE(srv().run({AwaitClient()}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return word->level() == QStringLiteral("up"); }, WaitMs));
    action(QStringLiteral("MenuFileStopListening"))->trigger();
    EXPECT_FALSE(word->isVisible());
}

// File > Open during a recording, cancelled: the recording goes on.
TEST_F(Form1LiveTest, ACancelledOpenLeavesTheRecordingRunning) {
    startServer();
    const QString live = dir.filePath(QStringLiteral("live.kss"));
    listen(live);
    ASSERT_TRUE(srv().run({AwaitClient(), Send(TestFrame(1))}));
    ASSERT_TRUE(framesArrive(1));
    // An empty file name counts as a cancelled Open.
    open(QString());
    EXPECT_TRUE(listening());
    ASSERT_TRUE(srv().run({Send(TestFrame(2))}));
    ASSERT_TRUE(framesArrive(2)) << "frames still arrive";
    // The frames came on the first connection, with no reconnect.
    EXPECT_EQ(srv().accepted(), 1) << "on the same connection";
}

} // namespace
} // namespace corvane::testing
