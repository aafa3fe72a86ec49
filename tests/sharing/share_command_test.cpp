// corvane-decode's sharing: --share-imported and --listen ... --share with the options that
// override the remembered station, their lines, summaries, exit statuses and usage errors.

#include "archive_kit.h"
#include "batch_decoder.h"
#include "calibration.h"
#include "kiss_tcp_server.h"
#include "share_kit.h"
#include "sids_server.h"
#include "signal_process.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace corvane {
namespace {

using testing::SidsServer;

// Fixture for the in-process runs and the QProcess runs alike: each test gets a fresh temporary
// folder and a listening SidsServer. archive names station.sqlite in that folder, but SetUp does
// not create it; StoreFrames or the decoder does, and ShareUsage checks that it stays absent.
class ShareCommand : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The server must be listening before station() or at() are used, since {url} expands to
        // server.url(); on failure the server's error text is printed.
        ASSERT_TRUE(server.listen()) << server.error().toStdString();
        archive = dir.filePath(QStringLiteral("station.sqlite"));
    }
    // Runs corvane-decode with the arguments, @ standing for the test's folder, {url} for the
    // server's and {url with password} for it with user:secret@.
    int run(const QStringList& args) {
        // Clearing first keeps a second run() in the same test from appending to the previous
        // run's text, which the tests compare whole.
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        // The first element is the program name, as in argv. RunDecodeCommand gets the expanded
        // arguments, the folder as working directory and the two streams behind out and err; its
        // return is the exit status the tests check against 0, 1 or 2.
        QStringList full{QStringLiteral("corvane-decode")};
        for (const QString& arg : args)
            full << at(arg);
        return RunDecodeCommand(full, dir.path(), o, e);
    }
    // '@' is replaced before the URL placeholders, so the '@' inside user:secret@ comes in
    // afterwards and is not turned into a folder path. "{url}" cannot match inside "{url with
    // password}" because it needs the closing brace right after "url".
    QString at(QString text) const {
        QString withPassword = server.url();
        withPassword.replace(QLatin1String("http://"), QLatin1String("http://user:secret@"));
        return text.replace(QLatin1Char('@'), dir.path())
            .replace(QLatin1String("{url}"), server.url())
            .replace(QLatin1String("{url with password}"), withPassword);
    }
    // --share-url is kept last so that tests can swap args.last() for the password URL; the call
    // sign is given in lower case and the bodies show it as DL1ABC.
    QStringList station() const {
        return {"--station", "dl1abc", "--position", "JN49fr", "--norad", "99999", "--share-url", "{url}"};
    }

    QTemporaryDir dir;
    QString archive;
    SidsServer server;
    // out and err hold what the latest run() wrote to standard output and standard error.
    QString out, err;
};

// Three frames are stored but one loses its reception time, so the run queues 2 and the server
// gets 2 requests.
TEST_F(ShareCommand, ShareImportedSendsEachFrameWithAReceptionTimeOnce) {
    auto frames = testing::Pass(3);
    frames[2].receivedMs = std::nullopt;
    testing::StoreFrames(archive, frames);
    EXPECT_EQ(run(QStringList{"--archive", "@/station.sqlite", "--share-imported"} + station()), 0);
    EXPECT_EQ(err.toStdString(), "");
    // at() expands '@' and {url} in the expected text so that it matches the real folder and
    // server.
    EXPECT_EQ(out.toStdString(), at("@/station.sqlite: 2 frames queued for sharing\n"
                                    "sharing: shared 2, waiting 0, refused 0; server {url}\n")
                                     .toStdString());
    ASSERT_EQ(server.requests().size(), 2u);
    QList<QByteArray> bodies = server.accepted();
    // Requests may arrive in any order, so the bodies are sorted and bodies[0] is the smallest by
    // byte order. The locator JN49fr is sent as the centre of its square: 8.45833E, 49.72917N.
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies[0].toStdString(),
              "noradID=99999&source=DL1ABC&timestamp=2009-09-28T08%3A00%3A00.042Z"
              "&frame=A8989A92404062A082868440406303F0006DC04A006400&locator=longLat&longitude=8.45833E"
              "&latitude=49.72917N");

    // Again: nothing new to queue, nothing sent.
    EXPECT_EQ(run(QStringList{"--archive", "@/station.sqlite", "--share-imported"} + station()), 0);
    // The second run queues nothing, yet the summary still says shared 2: the counts describe the
    // archive's whole queue, not just this run.
    EXPECT_EQ(out.toStdString(), at("@/station.sqlite: 0 frames queued for sharing\n"
                                    "sharing: shared 2, waiting 0, refused 0; server {url}\n")
                                     .toStdString());
    // Still 2 requests, so frames already shared are not sent again.
    EXPECT_EQ(server.requests().size(), 2u);
}

// A 400 is reported and counted as refused but leaves exit status 0. A 500 is reported as
// unreachable and retried, and the frame is then shared.
TEST_F(ShareCommand, SaysARefusalAndAServerThatFailsAndComesBack) {
    testing::StoreFrames(archive, testing::Pass(1));
    // The next answer the server gives is scripted as BadRequest; its JSON text reaches stderr as
    // is.
    server.script({SidsServer::BadRequest});
    EXPECT_EQ(run(QStringList{"--archive", "@/station.sqlite", "--share-imported"} + station()), 0);
    EXPECT_EQ(
        err.toStdString(),
        "sharing: the server refused the frame received 2009-09-28T08:00:00.042Z: HTTP 400: {\"frame\": "
        "[\"This "
        "field is required.\"], \"noradID\": [\"Invalid pk \\\"99999\\\" - object does not exist.\"]}\n");
    EXPECT_EQ(out.toStdString(), at("@/station.sqlite: 1 frames queued for sharing\n"
                                    "sharing: shared 0, waiting 0, refused 1; server {url}\n")
                                     .toStdString());

    // A further frame is stored with its reception time in milliseconds (1254130000 s × 1000), so
    // this run queues only that one; the earlier refusal stays in the counts.
    testing::StoreFrames(archive, {{testing::ArchivedFrame(1254130000u), 1254130000000}});
    // The scripted 500 produces the retry line; the next line shows the retry was taken, and
    // shared becomes 1.
    server.script({SidsServer::ServerError});
    EXPECT_EQ(run(QStringList{"--archive", "@/station.sqlite", "--share-imported"} + station()), 0);
    EXPECT_EQ(err.toStdString(),
              at("sharing: cannot reach {url}: HTTP 500: <h1>Server Error (500)</h1>; trying again "
                 "in 1 s and longer\n"
                 "sharing: {url} takes frames again\n")
                  .toStdString());
    EXPECT_EQ(out.toStdString(), at("@/station.sqlite: 1 frames queued for sharing\n"
                                    "sharing: shared 1, waiting 0, refused 1; server {url}\n")
                                     .toStdString());
}

// A server's text made to take over the terminal is shown as printable text on one line, and the
// password of the URL is never shown, nor kept with a refusal.
TEST_F(ShareCommand, ShowsNoEscapesNorTheUrlsPassword) {
    // The first answer is a 500; after the retry, a Hostile answer is refused, and its text is
    // expected flattened to one printable line.
    testing::StoreFrames(archive, testing::Pass(1));
    server.script({SidsServer::ServerError, SidsServer::Hostile});
    QStringList args{"--archive", "@/station.sqlite", "--share-imported"};
    args += station();
    // The password URL replaces {url}, while every expected line uses the plain {url}: the
    // password must appear in no output.
    args.last() = QStringLiteral("{url with password}");
    EXPECT_EQ(run(args), 0);
    EXPECT_EQ(
        err.toStdString(),
        at("sharing: cannot reach {url}: HTTP 500: <h1>Server Error (500)</h1>; trying again in 1 s and "
           "longer\n"
           "sharing: {url} takes frames again\n"
           "sharing: the server refused the frame received 2009-09-28T08:00:00.042Z: HTTP 400: bad frame "
           "ringnul evil over next line\n")
            .toStdString());
    EXPECT_EQ(out.toStdString(), at("@/station.sqlite: 1 frames queued for sharing\n"
                                    "sharing: shared 0, waiting 0, refused 1; server {url}\n")
                                     .toStdString());
    // A row holds frame number, state and stored message. State 2 with the flattened text, and no
    // password, is what this refusal leaves.
    EXPECT_EQ(testing::QueueRows(archive),
              (std::vector<testing::QueueRow>{{1, 2, "HTTP 400: bad frame ringnul evil over next line"}}));
}

// A server that says the URL is wrong stops the run with the frames waiting (status 1).
TEST_F(ShareCommand, StopsWhenTheUrlIsWrong) {
    testing::StoreFrames(archive, testing::Pass(2));
    // With no scripted answers, the requests get NotFound, which the expected message shows stops
    // the whole run.
    server.script({}, SidsServer::NotFound);
    QStringList args{"--archive", "@/station.sqlite", "--share-imported"};
    args += station();
    args.last() = QStringLiteral("{url with password}");
    // Status 1: the run stopped with frames still waiting.
    EXPECT_EQ(run(args), 1);
    EXPECT_EQ(err.toStdString(), at("Sharing stopped: {url} answered HTTP 404 Not Found: no telemetry server "
                                    "takes frames at this URL; check the server URL. The frames wait.\n")
                                     .toStdString());
    EXPECT_EQ(out.toStdString(), at("@/station.sqlite: 2 frames queued for sharing\n"
                                    "sharing: shared 0, waiting 2, refused 0; server {url}\n")
                                     .toStdString());
    // Both rows stay at state 0 with no message, so the next run sends them again.
    EXPECT_EQ(testing::QueueRows(archive), (std::vector<testing::QueueRow>{{1, 0, ""}, {2, 0, ""}}));
}

// SIGINT with requests under way: they are abandoned at once, and their frames wait even when
// the answers come right after.
TEST_F(ShareCommand, SigintAbandonsTheRequestsUnderWay) {
    // The real binary runs as a child process because the test must send it SIGINT.
    testing::StoreFrames(archive, testing::Pass(3));
    // Held answers stay unsent until release(), so requests stay under way while the signal
    // arrives.
    server.script({}, SidsServer::Held);
    QStringList args{"--archive", "@/station.sqlite", "--share-imported"};
    args += station();
    // The child's arguments are expanded here, since only run() expands them by itself.
    for (QString& arg : args)
        arg = at(arg);
    QProcess decode;
    decode.start(QStringLiteral(CORVANE_DECODE), args);
    // Three requests seen while none is answered shows that all three are under way together.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 3; }, 20000));
    ASSERT_TRUE(testing::SignalProcess(decode, SIGINT));
    QByteArray errors;
    // qWaitFor runs the event loop, which the in-process server needs; stderr is accumulated until
    // a whole line has come.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            errors += decode.readAllStandardError();
            return errors.contains('\n');
        },
        20000));
    EXPECT_EQ(errors.toStdString(), "sharing: stopped; the frames not answered wait for the next run\n");
    // The answers are released only after the stop line, so the test shows that answers coming
    // after SIGINT do not mark frames shared.
    server.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return decode.state() == QProcess::NotRunning; }, 20000));
    // Status 1 because frames still wait.
    EXPECT_EQ(decode.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(decode.readAllStandardOutput())
                    .endsWith(at("sharing: shared 0, waiting 3, refused 0; server {url}\n")));
    EXPECT_EQ(testing::QueueRows(archive),
              (std::vector<testing::QueueRow>{{1, 0, ""}, {2, 0, ""}, {3, 0, ""}}));
}

// Two runs on one archive at once: the second says another process shares its frames and leaves
// them to it (status 1: frames still wait); each frame is POSTed exactly once.
TEST_F(ShareCommand, OneProcessSharesAnArchiveAtATime) {
    constexpr int Frames = 40;
    testing::StoreFrames(archive, testing::Pass(Frames));
    // Only the first request is held; the later ones are answered Created, so the first process
    // keeps one frame under way.
    server.script({SidsServer::Held}, SidsServer::Created);
    QStringList args{"--archive", "@/station.sqlite", "--share-imported"};
    args += station();
    QStringList first = args;
    for (QString& arg : first)
        arg = at(arg);
    QProcess decode;
    decode.start(QStringLiteral(CORVANE_DECODE), first);
    // The first run shares: its first frame waits for the answer the server holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == std::size_t(Frames); }, 20000));
    // The in-process second run finds the archive already being shared, exits 1 and writes nothing
    // to stdout.
    EXPECT_EQ(run(args), 1);
    EXPECT_EQ(err.toStdString(), at("Another process shares the frames of @/station.sqlite (the window or "
                                    "corvane-decode): it sends them, this one does not.\n")
                                     .toStdString());
    EXPECT_EQ(out.toStdString(), "");
    // Releasing the held answer lets the first process finish with status 0.
    server.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return decode.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(decode.exitCode(), 0);
    // bodies() covers every POST. After sorting, adjacent_find finds any duplicate; Frames bodies
    // with no duplicate means each frame went out exactly once across both processes.
    QList<QByteArray> bodies = server.bodies();
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies.size(), Frames);
    EXPECT_EQ(std::adjacent_find(bodies.begin(), bodies.end()), bodies.end()) << "a frame POSTed twice";
    // Every row ends at state 1, the state a shared frame leaves.
    for (const auto& row : testing::QueueRows(archive))
        EXPECT_EQ(row.state, 1) << row.frame;
}

// The dry run writes what would be sent and leaves the queue waiting for a server.
TEST_F(ShareCommand, DryRunWritesTheBodiesAndKeepsTheQueue) {
    testing::StoreFrames(archive, testing::Pass(2));
    // The position is given in decimal degrees and appears unchanged in the bodies as 8.95564E and
    // 49.73145N.
    QStringList args{"--archive", "@/station.sqlite", "--share-imported",       "--station",
                     "DL1ABC",    "--position",       "49.73145,8.95564",       "--norad",
                     "99999",     "--share-url",      "file://@/would-send.txt"};
    EXPECT_EQ(run(args), 0);
    EXPECT_EQ(err.toStdString(), "");
    EXPECT_EQ(out.toStdString(),
              at("@/station.sqlite: 2 frames queued for sharing\n"
                 "sharing: dry run, 2 frames written to @/would-send.txt; shared 0, waiting 2, "
                 "refused 0\n")
                  .toStdString());
    EXPECT_EQ(testing::ReadFile(dir.filePath(QStringLiteral("would-send.txt"))).toStdString(),
              "noradID=99999&source=DL1ABC&timestamp=2009-09-28T08%3A00%3A00.042Z"
              "&frame=A8989A92404062A082868440406303F0006DC04A006400&locator=longLat&longitude=8.95564E"
              "&latitude=49.73145N\n"
              "noradID=99999&source=DL1ABC&timestamp=2009-09-28T08%3A00%3A01.042Z"
              "&frame=A8989A92404062A082868440406303F0016DC04A006500&locator=longLat&longitude=8.95564E"
              "&latitude=49.73145N\n");
    EXPECT_TRUE(server.requests().empty());

    // The real run afterwards sends both.
    args.last() = QStringLiteral("{url}");
    // With the real URL the queue kept by the dry run is sent. The run reports 0 queued because
    // the frames were queued earlier and were still waiting.
    EXPECT_EQ(run(args), 0);
    EXPECT_EQ(out.toStdString(), at("@/station.sqlite: 0 frames queued for sharing\n"
                                    "sharing: shared 2, waiting 0, refused 0; server {url}\n")
                                     .toStdString());
    EXPECT_EQ(server.accepted().size(), 2);
}

// name becomes the test-name suffix through the lambda in INSTANTIATE_TEST_SUITE_P; args and err
// go through at() like every other test's text.
struct UsageCase {
    const char* name;
    QStringList args;
    const char* err;
};

// Inherits the fixture, so each case has its own folder and listening server.
class ShareUsage : public ShareCommand, public ::testing::WithParamInterface<UsageCase> {};

// Status 2 with empty stdout, no request and no archive file: these usage errors are caught before
// the archive is created or anything is sent.
TEST_P(ShareUsage, IsRefusedBeforeAnythingIsSent) {
    EXPECT_EQ(run(GetParam().args), 2);
    EXPECT_EQ(err.toStdString(), at(QString::fromUtf8(GetParam().err)).toStdString());
    EXPECT_EQ(out.toStdString(), "");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(QFileInfo::exists(archive));
}

// Covers options given in the wrong combination, bad values for position, URL scheme, port and
// NORAD ID (a leading space is refused), and a share run with no station given or remembered.
INSTANTIATE_TEST_SUITE_P(
    Usage, ShareUsage,
    ::testing::Values(
        UsageCase{"ShareWithoutListen",
                  {"--share", "@/pass.kss"},
                  "--share goes with --listen; archived frames are shared with --share-imported.\n"},
        UsageCase{"StationAlone",
                  {"--station", "DL1ABC", "@/pass.kss"},
                  "--station, --position, --norad and --share-url go with --listen or --share-imported.\n"},
        UsageCase{"ShareImportedWithImport",
                  {"--archive", "@/station.sqlite", "--import", "@/pass.kss", "--share-imported"},
                  "--share-imported is a run of its own: [--archive FILE] --share-imported.\n"},
        UsageCase{"ShareImportedWithListen",
                  {"--listen", "127.0.0.1:9", "--share-imported", "@/pass.kss"},
                  "--share-imported is a run of its own: [--archive FILE] --share-imported.\n"},
        UsageCase{"BadPosition",
                  {"--archive", "@/station.sqlite", "--share-imported", "--station", "DL1ABC", "--position",
                   "91,0", "--norad", "99999", "--share-url", "{url}"},
                  "Bad --position 91,0: A latitude is -90 to 90 degrees.\n"},
        UsageCase{"BadUrl",
                  {"--archive", "@/station.sqlite", "--share-imported", "--share-url", "ftp://127.0.0.1/t/"},
                  "Bad --share-url ftp://127.0.0.1/t/: Only http, https and file URLs are used (not ftp).\n"},
        UsageCase{"NoradWithASpace",
                  {"--archive", "@/station.sqlite", "--share-imported", "--station", "DL1ABC", "--position",
                   "JN49fr", "--norad", " 5", "--share-url", "{url}"},
                  "Bad --norad  5: A NORAD ID is a whole number from 1 to 999999999.\n"},
        UsageCase{
            "PortZero",
            {"--archive", "@/station.sqlite", "--share-imported", "--share-url", "http://127.0.0.1:0/t/"},
            "Bad --share-url http://127.0.0.1:0/t/: Port 0 is no server's port.\n"},
        UsageCase{"NothingRemembered",
                  {"--archive", "@/station.sqlite", "--share-imported"},
                  "Cannot share frames: Give the station's call sign. (--station, --position, --norad, "
                  "--share-url, "
                  "or the window's Archive > Sharing...)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The program itself, recording from a TNC and sharing each frame, until SIGINT.
TEST_F(ShareCommand, ListenSharesEachFrameReceived) {
    using namespace testing;
    // One calibration line per channel, from 0 to ShownChannels − 1, written to the folder and
    // passed with --calibration for the listen run.
    QByteArray calibration;
    for (int c = 0; c < ShownChannels; ++c)
        calibration += QStringLiteral("C;%1;Ch%1;0.5;0.01;0;0;0;0;V;0;10;Channel %1\r\n").arg(c).toLatin1();
    WriteFile(dir.filePath(QStringLiteral("CorvaneCoef.csv")), calibration);
    // KissTcpServer stands in for the TNC; the decoder connects to its hostPort() given after
    // --listen.
    KissTcpServer tnc;
    ASSERT_TRUE(tnc.listen());
    QProcess decode;
    QStringList args{"--calibration", "@/CorvaneCoef.csv", "--listen", tnc.hostPort(),
                     "--archive",     "@/station.sqlite",  "--share"};
    args += station();
    args << "@/pass.kss";
    for (QString& arg : args)
        arg = at(arg);
    decode.start(QStringLiteral(CORVANE_DECODE), args);
    using namespace script;
    // The script waits for the decoder to connect, then sends three KISS frames in one write; only
    // two accepted bodies are awaited below.
    ASSERT_TRUE(tnc.run(
        {AwaitClient(), Send(Kiss(FullAt(Sep28, 1)) + Kiss(OtherFrame()) + Kiss(ShortAt(Sep28 + 60, 2)))}))
        << tnc.error().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.accepted().size() == 2; }, 20000));
    // SIGINT ends the listen run once both frames are accepted. Nothing waits, so the exit status
    // is 0, unlike the share-imported SIGINT test.
    ASSERT_TRUE(testing::SignalProcess(decode, SIGINT));
    ASSERT_TRUE(QTest::qWaitFor([&] { return decode.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(decode.exitCode(), 0);
    const QString errors = QString::fromUtf8(decode.readAllStandardError());
    EXPECT_TRUE(errors.startsWith(at("sharing frames received with {url} as DL1ABC\n")))
        << errors.toStdString();
    EXPECT_TRUE(QString::fromUtf8(decode.readAllStandardOutput())
                    .endsWith(at("sharing: shared 2, waiting 0, refused 0; server {url}\n")));
    // Two queue rows, both at state 1, so each frame received was queued and then shared.
    EXPECT_EQ(testing::QueueRows(archive), (std::vector<testing::QueueRow>{{1, 1, ""}, {2, 1, ""}}));
    for (const QByteArray& body : server.accepted())
        EXPECT_TRUE(body.startsWith("noradID=99999&source=DL1ABC&timestamp=")) << body.toStdString();
}

} // namespace
} // namespace corvane
