// Archive > Sharing...: what the dialog's controls make of what the user types, its test frame
// against a server on 127.0.0.1, and the window's sharing with its status word.

#include "form1_fixture.h"
#include "share_kit.h"
#include "sharing_dialog.h"
#include "sids_server.h"
#include "sql_connections.h"
#include "test_frame_sender.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

namespace corvane::testing {
namespace {

// One row of the controls table: the text typed into each field and what the dialog must show in
// answer. An empty problem means the Ok button is enabled and settings() yields a value.
struct Typed {
    const char* name;
    bool sharing;
    const char* call;
    const char* position;
    const char* norad;
    const char* url;
    const char* problem; // empty: the settings are taken
    // The text expected under the position field. In these rows an empty position gives an empty
    // note, and a locator or a latitude,longitude pair gives the degrees it stands for.
    const char* positionNote;
};

// Each row builds a dialog of its own, so nothing typed in one row carries into the next.
class SharingDialogControls : public ::testing::TestWithParam<Typed> {};

TEST_P(SharingDialogControls, CheckAsTheUserTypes) {
    const Typed& t = GetParam();
    // Starts from default station settings and no refusals, so only the fields typed below decide
    // what the labels say.
    SharingDialogBox box(StationSettings{}, {});
    Find<QCheckBox>(&box, QStringLiteral("SharingEnabled"))->setChecked(t.sharing);
    Find<QLineEdit>(&box, QStringLiteral("SharingCallSign"))->setText(QLatin1String(t.call));
    Find<QLineEdit>(&box, QStringLiteral("SharingPosition"))->setText(QLatin1String(t.position));
    Find<QLineEdit>(&box, QStringLiteral("SharingNorad"))->setText(QLatin1String(t.norad));
    Find<QLineEdit>(&box, QStringLiteral("SharingUrl"))->setText(QLatin1String(t.url));
    // Read right after the setText calls with no event processing in between, so the dialog is
    // expected to check the fields as they change. Comparing as std::string prints both texts on a
    // mismatch.
    EXPECT_EQ(Find<QLabel>(&box, QStringLiteral("SharingProblem"))->text().toStdString(), t.problem);
    EXPECT_EQ(Find<QLabel>(&box, QStringLiteral("SharingPositionNote"))->text().toStdString(),
              t.positionNote);
    // Complete and OffAndEmpty have an empty problem, so for them the button must be enabled and
    // settings() must give a value. For the other four rows both must be off.
    const bool taken = std::string(t.problem).empty();
    EXPECT_EQ(Find<QDialogButtonBox>(&box, QStringLiteral("SharingButtons"))
                  ->button(QDialogButtonBox::Ok)
                  ->isEnabled(),
              taken);
    // settings() and the Ok button agree: a value exactly when no problem is shown.
    EXPECT_EQ(box.settings().has_value(), taken);
}

// OffButAPositionPastThePole shows that a latitude of 95 is refused even with sharing off, so a
// field that is filled in is checked either way. OffAndEmpty shows that empty fields pass while
// sharing is off. The position notes are worked numbers: JN49 gives 49.50000, 9.00000 and JN49fr
// gives 49.72917, 8.45833.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SharingDialogControls,
    ::testing::Values(Typed{"Complete", true, "dl1abc", "JN49fr", "43017", "http://127.0.0.1:9/t/", "",
                            "Latitude 49.72917, longitude 8.45833 degrees"},
                      Typed{"OffAndEmpty", false, "", "", "", "", "", ""},
                      Typed{"OnWithoutCallSign", true, "", "49.5,9", "43017", "http://127.0.0.1:9/t/",
                            "Give the station's call sign.", "Latitude 49.50000, longitude 9.00000 degrees"},
                      Typed{"OffButAPositionPastThePole", false, "", "95,9", "", "",
                            "A latitude is -90 to 90 degrees.", ""},
                      Typed{"OnWithAnFtpUrl", true, "DL1ABC", "JN49", "43017", "ftp://127.0.0.1/t/",
                            "Only http, https and file URLs are used (not ftp).",
                            "Latitude 49.50000, longitude 9.00000 degrees"},
                      Typed{"OnWithoutNorad", true, "DL1ABC", "JN49", "", "file:///tmp/out.txt",
                            "A NORAD ID is a whole number from 1 to 999999999.",
                            "Latitude 49.50000, longitude 9.00000 degrees"}),
    [](const auto& info) { return std::string(info.param.name); });

// Send Test Frame sends one frame marked as a test, only when pressed, and shows the answer.
TEST(SharingDialogBox, SendsATestFrameAndShowsTheAnswer) {
    // A local server that records each request. If it cannot listen, the test stops and prints the
    // server's error text.
    SidsServer server;
    ASSERT_TRUE(server.listen()) << server.error().toStdString();
    StationSettings station = TestStation(server.url());
    // The second argument is a list of earlier refusals. Here it has one entry, made of an id, two
    // millisecond times and the server's answer.
    SharingDialogBox box(
        station, {{7, 1254124800042, 1254124801000, QStringLiteral("HTTP 400: {\"frame\": [\"bad\"]}")}});
    // Each refusal is listed as "Received", a time in ISO form with milliseconds, then the
    // server's answer word for word.
    EXPECT_EQ(Find<QListWidget>(&box, QStringLiteral("SharingRefusals"))->item(0)->text().toStdString(),
              "Received 2009-09-28T08:00:00.042Z: HTTP 400: {\"frame\": [\"bad\"]}");
    auto* result = Find<QLabel>(&box, QStringLiteral("SharingTestResult"));
    auto* send = Find<QPushButton>(&box, QStringLiteral("SharingTestButton"));
    EXPECT_EQ(send->text(), QStringLiteral("Send &Test Frame"));
    // Nothing before the button is pressed: no send under way, none arrived.
    auto* sender = box.findChild<TestFrameSender*>();
    // The sender is a child of the dialog. Before any click it is idle and the server has seen no
    // request, so opening the dialog alone sends nothing.
    ASSERT_NE(sender, nullptr);
    EXPECT_FALSE(sender->busy());
    EXPECT_TRUE(server.requests().empty());

    send->click();
    // Busy right after the click, so the send runs without blocking the click. The result label is
    // then polled until an answer arrives.
    EXPECT_TRUE(sender->busy());
    // Waits on "The server", which the success text starts with.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return result->text().startsWith(QStringLiteral("The server")); }, 10000));
    EXPECT_EQ(result->text().toStdString(), "The server took the test frame (HTTP 201).");
    ASSERT_EQ(server.requests().size(), 1u);
    const QByteArray body = server.requests()[0].body;
    // The request body is form-encoded. Its timestamp changes from send to send, so only the part
    // before it and the fixed part after it are compared.
    EXPECT_TRUE(body.startsWith("noradID=99999&source=DL1ABC&timestamp=")) << body.toStdString();
    EXPECT_TRUE(
        body.contains("&frame=A88AA6A840406088986282848661"
                      "03F0"
                      "54455354204652414D45206F6620436F7276616E652054656C656D65747279204465636F646572202D"
                      "206E6F2074656C656D65747279&locator=longLat&longitude=8.95564E&latitude=49.73145N"))
        << body.toStdString();

    // Scripts the next answer as a Bad Request. The first send has already shown its result, so
    // the sender is free for this second click.
    server.script({SidsServer::BadRequest});
    send->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->text().contains(QStringLiteral("refused")); }, 10000));
    // The refusal text quotes the server's body verbatim after "HTTP 400: ".
    EXPECT_EQ(result->text().toStdString(), "The server refused the test frame: HTTP 400: {\"frame\": "
                                            "[\"This field is required.\"], \"noradID\": "
                                            "[\"Invalid pk \\\"99999\\\" - object does not exist.\"]}");
}

// With sharing switched on in the dialog, the window shares the archive's frames on request and
// shows the counts in its status bar.
TEST_F(Form1Test, SharingShowsTheCountsAndSharesImportedFrames) {
    SidsServer server;
    ASSERT_TRUE(server.listen()) << server.error().toStdString();
    StoreFrames(dir.filePath(QStringLiteral("archive.sqlite")), Pass(2));
    auto* status = find<QLabel>(QStringLiteral("SharingStatus"));
    // The status word stays hidden while sharing is off.
    EXPECT_FALSE(status->isVisible()); // sharing is off

    action(QStringLiteral("MenuArchiveShareImported"))->trigger();
    // With sharing off, Share Imported gives a single message that says how to switch sharing on.
    // No request reaches the server.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(
        messages.shown[0].text.toStdString(),
        "Sharing is off. Switch it on in Archive > Sharing... first, with the station's call sign, position "
        "and the satellite's NORAD ID.");
    EXPECT_TRUE(server.requests().empty());

    sharingDialog.answer = TestStation(server.url());
    action(QStringLiteral("MenuArchiveSharing"))->trigger();
    EXPECT_EQ(sharingDialog.calls, 1);
    EXPECT_FALSE(sharingDialog.offered.sharing);
    // The counts are made on another thread, so the label becomes visible only after a wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->isVisible(); }, 10000)) << "counted on its thread";
    EXPECT_EQ(status->text().toStdString(), "shared 0, waiting 0, refused 0");

    // The fixture's question box answers yes to the next question.
    messages.yes = true;
    action(QStringLiteral("MenuArchiveShareImported"))->trigger();
    // Counting and queueing happen on the worker. The question comes first, then the second
    // message once the frames are queued.
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.shown.size() == 2u; }, 10000))
        << "queued on the worker";
    ASSERT_EQ(messages.asked.size(), 1u);
    EXPECT_EQ(messages.asked[0].toStdString(),
              QStringLiteral("Send 2 archived frames that were not shared before to %1?")
                  .arg(server.url())
                  .toStdString());
    EXPECT_EQ(messages.shown[1].text.toStdString(),
              QStringLiteral(
                  "2 archived frames with a reception time were not shared before and now wait to be sent "
                  "to %1.")
                  .arg(server.url())
                  .toStdString());
    // The status text follows the uploads. It reaches "shared 2" once the server has accepted both
    // frames, as the check of accepted() below confirms.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return status->text() == QStringLiteral("shared 2, waiting 0, refused 0"); }, 10000))
        << status->text().toStdString();
    EXPECT_EQ(server.accepted().size(), 2);

    // Remembered for the next run, beside the window's settings.
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    // The sharing settings are written under sharing/ keys in the settings.ini of the test folder.
    EXPECT_EQ(settings.value(QStringLiteral("sharing/callSign")).toString(), "DL1ABC");
    EXPECT_EQ(settings.value(QStringLiteral("sharing/serverUrl")).toString(), server.url());
    EXPECT_TRUE(settings.value(QStringLiteral("sharing/enabled")).toBool());
}

// Share Imported Frames... says how many frames go to which server and which are left out, and
// sends nothing unless the user says Yes.
TEST_F(Form1Test, ShareImportedFramesAsksFirst) {
    SidsServer server;
    ASSERT_TRUE(server.listen()) << server.error().toStdString();
    const QString path = dir.filePath(QStringLiteral("archive.sqlite"));
    // Two frames with a time are sent. One frame without a time and one with a time of 0 are both
    // counted as left out, which gives the 2 and 2 in the question.
    std::vector<FrameIn> frames = Pass(2);
    frames.push_back({ArchivedFrame(1254124900u), std::nullopt});
    frames.push_back({ArchivedFrame(1254124901u), 0}); // a clock not set
    StoreFrames(path, frames);
    sharingDialog.answer = TestStation(server.url());
    action(QStringLiteral("MenuArchiveSharing"))->trigger();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return find<QLabel>(QStringLiteral("SharingStatus"))->isVisible(); }, 10000));
    const std::string question =
        QStringLiteral(
            "Send 2 archived frames that were not shared before to %1?\n\n2 archived frames are left "
            "out: they have no reception time (or one that cannot be right), and the server files each "
            "frame by the time it was received.")
            .arg(server.url())
            .toStdString();

    // Answering No: the question is asked, but nothing is shown and nothing is queued.
    messages.yes = false;
    action(QStringLiteral("MenuArchiveShareImported"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.asked.size() == 1u; }, 10000))
        << "counted on the worker";
    EXPECT_EQ(messages.asked[0].toStdString(), question);
    EXPECT_TRUE(messages.shown.empty());

    // Asked again, the same two frames: No queued none of them.
    messages.yes = true;
    action(QStringLiteral("MenuArchiveShareImported"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.shown.size() == 1u; }, 10000));
    ASSERT_EQ(messages.asked.size(), 2u);
    EXPECT_EQ(messages.asked[1].toStdString(), question);
    EXPECT_EQ(messages.shown[0].text.toStdString(),
              QStringLiteral(
                  "2 archived frames with a reception time were not shared before and now wait to be sent "
                  "to %1.")
                  .arg(server.url())
                  .toStdString());
    // Waits until both frames have arrived, so the next request finds nothing left to send.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.accepted().size() == 2; }, 10000));

    // Nothing left to send: said, not asked.
    action(QStringLiteral("MenuArchiveShareImported"))->trigger();
    // The message appears without a question, and the note on the left-out frames is still added
    // to it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.shown.size() == 2u; }, 10000));
    EXPECT_EQ(messages.asked.size(), 2u);
    EXPECT_EQ(messages.shown[1].text.toStdString(),
              QStringLiteral(
                  "Every archived frame with a reception time was shared or waits to be sent to %1.\n\n2 "
                  "archived frames are left out: they have no reception time (or one that cannot be "
                  "right), and the server files each frame by the time it was received.")
                  .arg(server.url())
                  .toStdString());
}

// One frame each way is counted in the singular.
TEST_F(Form1Test, ShareImportedFramesSaysOneFrame) {
    SidsServer server;
    ASSERT_TRUE(server.listen()) << server.error().toStdString();
    const QString path = dir.filePath(QStringLiteral("archive.sqlite"));
    // One frame to send and one left out, so both the question and the message use the singular
    // wording.
    std::vector<FrameIn> frames = Pass(1);
    frames.push_back({ArchivedFrame(1254124900u), std::nullopt});
    StoreFrames(path, frames);
    sharingDialog.answer = TestStation(server.url());
    action(QStringLiteral("MenuArchiveSharing"))->trigger();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return find<QLabel>(QStringLiteral("SharingStatus"))->isVisible(); }, 10000));

    messages.yes = true;
    action(QStringLiteral("MenuArchiveShareImported"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.shown.size() == 1u; }, 10000));
    ASSERT_EQ(messages.asked.size(), 1u);
    EXPECT_EQ(
        messages.asked[0].toStdString(),
        QStringLiteral("Send 1 archived frame that was not shared before to %1?\n\n1 archived frame is "
                       "left out: it has no reception time (or one that cannot be right), and the server "
                       "files each frame by the time it was received.")
            .arg(server.url())
            .toStdString());
    EXPECT_EQ(
        messages.shown[0].text.toStdString(),
        QStringLiteral("1 archived frame with a reception time was not shared before and now waits to be "
                       "sent to %1.")
            .arg(server.url())
            .toStdString());
}

struct Answering {
    const char* name;
    int key; // 0: the Yes button clicked
    // What question() must return for this way of answering.
    bool yes;
};

class QuestionBoxTest : public ::testing::TestWithParam<Answering> {};

// The toolkit's question: No is the default (Enter) and what Escape gives.
TEST_P(QuestionBoxTest, AnswersAsTheUserDid) {
    const Answering& a = GetParam();
    bool answered = false;
    // question() blocks in its own modal loop. A zero-delay timer runs this lambda inside that
    // loop, where it waits for the box and then answers it. An ASSERT failing here leaves only the
    // lambda, and answered then stays false.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 10000));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Send 2 frames?"));
        answered = true;
        if (a.key == 0)
            box->button(QMessageBox::Yes)->click();
        else
            QTest::keyClick(box, Qt::Key(a.key));
    });
    QtCriticalMessageBox messages;
    // Enter returns false because No is the default button, and Escape also gives No.
    EXPECT_EQ(messages.question(nullptr, QStringLiteral("Sharing"), QStringLiteral("Send 2 frames?")), a.yes);
    EXPECT_TRUE(answered);
}

INSTANTIATE_TEST_SUITE_P(Keys, QuestionBoxTest,
                         ::testing::Values(Answering{"Escape", Qt::Key_Escape, false},
                                           Answering{"Enter", Qt::Key_Return, false},
                                           Answering{"Yes", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program holds the archive (no other connection may read or write it) when sharing is
// switched on: the window goes on at once, without a word, and sharing starts once it is let go.
TEST_F(Form1Test, SharingStartsWithoutTheWindowWaitingForAHeldArchive) {
    SidsServer server;
    ASSERT_TRUE(server.listen()) << server.error().toStdString();
    const QString path = dir.filePath(QStringLiteral("archive.sqlite"));
    StoreFrames(path, Pass(2));
    auto* status = find<QLabel>(QStringLiteral("SharingStatus"));
    // Builds the window before the lock is taken, so only the switch to sharing runs into the held
    // archive.
    form();
    {
        QSqlDatabase holder = AddSqliteConnection(QStringLiteral("holder"));
        holder.setDatabaseName(path);
        ASSERT_TRUE(holder.open());
        QSqlQuery hold(holder);
        // With exclusive locking mode, SQLite keeps the lock once it is taken. The SELECT takes
        // it, so no other connection can read or write the archive.
        ASSERT_TRUE(hold.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")));
        ASSERT_TRUE(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        ASSERT_TRUE(hold.exec(QStringLiteral("SELECT count(*) FROM frame"))) << "the lock is taken";

        sharingDialog.answer = TestStation(server.url());
        // The trigger must return while the lock is held: no message and no status yet.
        action(QStringLiteral("MenuArchiveSharing"))->trigger();
        // Back before the uploader could open the archive: nothing said, nothing shown yet.
        EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text.toStdString();
        EXPECT_FALSE(status->isVisible());
        // Finishing the query and closing the connection let the lock go.
        hold.finish();
        holder.close();
    }
    // The connection is removed only after the QSqlDatabase handle has left its scope.
    RemoveSqlConnection(QStringLiteral("holder"));
    // The status appears once the uploader gets to open the archive after the lock is gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->isVisible(); }, 10000));
    EXPECT_EQ(status->text().toStdString(), "shared 0, waiting 0, refused 0");
    // Even after the wait, no message is shown about the archive having been held.
    EXPECT_TRUE(messages.shown.empty());
}

} // namespace
} // namespace corvane::testing
