// The uploader against a real HTTP server on 127.0.0.1 that answers as the SatNOGS database
// does, with the queue in a real archive file.

#include "files.h"
#include "live_archive.h"
#include "share_kit.h"
#include "share_queue.h"
#include "sids_form.h"
#include "sids_server.h"
#include "uploader.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace corvane {
namespace {

using testing::QueueRow;
using testing::SidsServer;

constexpr int WaitMs = 10000;

class UploaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.listen()) << server.error().toStdString();
    }

    // Queues the frames of the archive for sharing, with a queue of the test's own.
    qint64 queueArchived() {
        Archive a;
        EXPECT_EQ(a.open(archive, Archive::ReadWrite), std::nullopt);
        ShareQueue queue(a);
        const auto n = queue.queueArchived();
        EXPECT_TRUE(n) << queue.failure().toStdString();
        return n.value_or(-1);
    }

    std::unique_ptr<Uploader> uploader(const QString& url, const UploaderOptions& options = {}) {
        auto u = std::make_unique<Uploader>(archive, testing::TestStation(url), options);
        const auto message = u->start();
        EXPECT_EQ(message, std::nullopt) << message->toStdString();
        return u;
    }

    QTemporaryDir dir;
    QString archive = dir.filePath(QStringLiteral("station.sqlite"));
    SidsServer server;
    // Quick retries and a short timeout: the server's late answer comes after 40 s.
    UploaderOptions quick{.maxInFlight = 4, .timeoutMs = 300, .firstRetryMs = 100, .lastRetryMs = 400};
};

struct AnswerCase {
    const char* name;
    std::vector<SidsServer::Answer> first; // the server's first answers
    QueueRow afterFirst;                   // the queue's row once the first answer came
    const char* unreachable;               // what the uploader said of the server, if anything
    int retryMs;                           // the wait it said before the next try
    const char* failed;                    // why sharing stopped ({url}, {host}: the server's)
    int requestsAtTheEnd;                  // the server got the frame this often in all
    QueueRow atTheEnd;                     // after the server answers 201 to every later request
};

class ServerAnswerTest : public UploaderTest, public ::testing::WithParamInterface<AnswerCase> {
protected:
    QString withServer(const char* text) const {
        return QString::fromUtf8(text)
            .replace(QLatin1String("{url}"), server.url())
            .replace(QLatin1String("{host}"), QStringLiteral("127.0.0.1:%1").arg(server.port()));
    }
};

TEST_P(ServerAnswerTest, QueueHoldsWhatTheServerAnswered) {
    const AnswerCase& c = GetParam();
    testing::StoreFrames(archive, testing::Pass(1));
    ASSERT_EQ(queueArchived(), 1);
    server.script(c.first, SidsServer::Created);
    UploaderOptions options = quick;
    // The server's Retry-After date is 07:28:02 UTC: half a second after this.
    options.clock = [] { return qint64(1445412481500); };
    auto u = uploader(server.url(), options);
    QSignalSpy unreachable(u.get(), &Uploader::unreachable);
    QSignalSpy back(u.get(), &Uploader::back);
    QSignalSpy refused(u.get(), &Uploader::refused);
    QSignalSpy failed(u.get(), &Uploader::failed);
    QSignalSpy drained(u.get(), &Uploader::drained);

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !server.requests().empty() &&
                   (u->idle() || u->serverUnreachable() || !u->error().isEmpty());
        },
        WaitMs));
    EXPECT_EQ(testing::QueueRows(archive), std::vector<QueueRow>{c.afterFirst});
    EXPECT_EQ(unreachable.size(), std::string(c.unreachable).empty() ? 0 : 1);
    if (!unreachable.isEmpty()) {
        EXPECT_EQ(unreachable.at(0).at(0).toString().toStdString(), c.unreachable);
        EXPECT_EQ(unreachable.at(0).at(1).toInt(), c.retryMs);
    }
    EXPECT_EQ(refused.size(), c.afterFirst.state == 2 ? 1 : 0);
    ASSERT_EQ(failed.size(), std::string(c.failed).empty() ? 0 : 1);
    if (!failed.isEmpty()) {
        EXPECT_EQ(failed.at(0).at(0).toString().toStdString(), withServer(c.failed).toStdString());
        // Sharing stopped with the frame waiting: the next start sends it.
        u.reset();
        u = uploader(server.url(), options);
        QSignalSpy drainedAgain(u.get(), &Uploader::drained);
        ASSERT_TRUE(drainedAgain.wait(WaitMs));
    } else if (c.retryMs >= WaitMs) {
        EXPECT_EQ(u->counts(), (ShareCounts{0, 1, 0})); // a wait too long for a test
    } else {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return testing::QueueRows(archive) == std::vector<QueueRow>{c.atTheEnd} && u->idle(); },
            WaitMs));
        EXPECT_EQ(back.size(), unreachable.size());
        // The queue read again: a frame answered, shared or refused, is never sent again.
        drained.clear();
        u->queueChanged();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !drained.isEmpty(); }, WaitMs));
    }
    EXPECT_EQ(int(server.requests().size()), c.requestsAtTheEnd);
    EXPECT_EQ(testing::QueueRows(archive), std::vector<QueueRow>{c.atTheEnd});
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/api/telemetry/");
        EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded");
    }
}

const QueueRow Shared{1, 1, ""};
const QueueRow Waiting{1, 0, ""};

const QueueRow BadRequestRefusal{
    1, 2,
    R"(HTTP 400: {"frame": ["This field is required."], "noradID": ["Invalid pk \"99999\" - )"
    R"(object does not exist."]})"};

INSTANTIATE_TEST_SUITE_P(
    Answers, ServerAnswerTest,
    ::testing::Values(
        AnswerCase{"Created", {SidsServer::Created}, Shared, "", 0, "", 1, Shared},
        AnswerCase{
            "BadRequest", {SidsServer::BadRequest}, BadRequestRefusal, "", 0, "", 1, BadRequestRefusal},
        AnswerCase{"ServerError",
                   {SidsServer::ServerError},
                   Waiting,
                   "HTTP 500: <h1>Server Error (500)</h1>",
                   100,
                   "",
                   2,
                   Shared},
        AnswerCase{"Late", {SidsServer::Late}, Waiting, "no answer within 0.3 s", 100, "", 2, Shared},
        // Qt's network access sends a request again at once when its connection is reset
        // before the answer: a reset alone is no failure of the server.
        AnswerCase{"Reset", {SidsServer::Reset}, Shared, "", 0, "", 2, Shared},
        AnswerCase{"ResetTwice",
                   {SidsServer::Reset, SidsServer::Reset},
                   Waiting,
                   "Connection closed",
                   100,
                   "",
                   3,
                   Shared},
        // Too many requests, or too slow a request: the frame is sent again, after the wait the
        // server asks for.
        AnswerCase{"TooMany", {SidsServer::TooMany}, Waiting, "HTTP 429: slow down", 1000, "", 2, Shared},
        AnswerCase{"TooManyUntilADate",
                   {SidsServer::TooManyUntil},
                   Waiting,
                   "HTTP 429: slow down",
                   500,
                   "",
                   2,
                   Shared},
        AnswerCase{"TooManyForADay",
                   {SidsServer::TooManyForADay},
                   Waiting,
                   "HTTP 429: come back tomorrow",
                   3600000,
                   "",
                   1,
                   Waiting},
        AnswerCase{"RequestTimeout",
                   {SidsServer::RequestTimeout},
                   Waiting,
                   "HTTP 408: too slow",
                   100,
                   "",
                   2,
                   Shared},
        // The URL or the station is wrong: sharing stops, the frame waits.
        AnswerCase{"NotFound",
                   {SidsServer::NotFound},
                   Waiting,
                   "",
                   0,
                   "Sharing stopped: {url} answered HTTP 404 Not Found: no telemetry server takes frames at "
                   "this URL; check the server URL. The frames wait.",
                   2,
                   Shared},
        AnswerCase{"NotAllowed",
                   {SidsServer::NotAllowed},
                   Waiting,
                   "",
                   0,
                   "Sharing stopped: {url} answered HTTP 405 Method Not Allowed: no telemetry server takes "
                   "frames at this URL; check the server URL. The frames wait.",
                   2,
                   Shared},
        AnswerCase{"Unauthorized",
                   {SidsServer::Unauthorized},
                   Waiting,
                   "",
                   0,
                   "Sharing stopped: {url} answered HTTP 401 Unauthorized: the server does not take frames "
                   "from this station; check the station's settings and its access to the server. The "
                   "frames wait.",
                   2,
                   Shared},
        AnswerCase{"Forbidden",
                   {SidsServer::Forbidden},
                   Waiting,
                   "",
                   0,
                   "Sharing stopped: {url} answered HTTP 403 Forbidden: the server does not take frames "
                   "from this station; check the station's settings and its access to the server. The "
                   "frames wait.",
                   2,
                   Shared},
        AnswerCase{"Moved",
                   {SidsServer::Moved},
                   Waiting,
                   "",
                   0,
                   "Sharing stopped: {url} answered HTTP 301 Moved Permanently: the server sends to "
                   "http://{host}/api/v2/telemetry/; give that URL if you trust it. The frames wait.",
                   2,
                   Shared},
        AnswerCase{"MovedNowhere",
                   {SidsServer::MovedNowhere},
                   Waiting,
                   "",
                   0,
                   "Sharing stopped: {url} answered HTTP 302 Found: the server sends elsewhere without "
                   "saying where. The frames wait.",
                   2,
                   Shared},
        // A body made to take over a terminal: printable text on one line is kept.
        AnswerCase{"Hostile",
                   {SidsServer::Hostile},
                   QueueRow{1, 2, "HTTP 400: bad frame ringnul evil over next line"},
                   "",
                   0,
                   "",
                   1,
                   QueueRow{1, 2, "HTTP 400: bad frame ringnul evil over next line"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames waiting when the program ends are sent by the next run, each once, in queue order.
TEST_F(UploaderTest, RestartSendsTheFramesWaitingOnce) {
    testing::StoreFrames(archive, testing::Pass(6));
    ASSERT_EQ(queueArchived(), 6);
    const quint16 port = server.port();
    server.shutDown(); // down: every connection refused
    {
        auto u = uploader(server.url(), quick);
        ASSERT_TRUE(QTest::qWaitFor([&] { return u->serverUnreachable(); }, WaitMs));
        EXPECT_EQ(u->counts(), (ShareCounts{0, 6, 0}));
    }
    EXPECT_EQ(testing::QueueRows(archive).size(), 6u);
    ASSERT_TRUE(server.listen(port)) << server.error().toStdString();
    {
        auto u = uploader(server.url(), quick);
        QSignalSpy drained(u.get(), &Uploader::drained);
        ASSERT_TRUE(drained.wait(WaitMs));
        EXPECT_EQ(u->counts(), (ShareCounts{6, 0, 0}));
    }
    {
        auto u = uploader(server.url(), quick);
        EXPECT_EQ(u->counts(), (ShareCounts{6, 0, 0}));
        QSignalSpy drained(u.get(), &Uploader::drained);
        ASSERT_TRUE(drained.wait(WaitMs)); // it read the queue and found nothing to send
    }
    QList<QByteArray> expected;
    for (const auto& frame : testing::Pass(6))
        expected << SidsFormBody(testing::TestStation(server.url()), frame.bytes.mid(1), *frame.receivedMs);
    QList<QByteArray> accepted = server.accepted();
    EXPECT_EQ(server.requests().size(), 6u);
    std::sort(accepted.begin(), accepted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(accepted, expected);
}

// Four requests at most are under way, and the connections are kept for the next ones.
TEST_F(UploaderTest, AtMostFourRequestsUnderWayOnConnectionsKeptAlive) {
    testing::StoreFrames(archive, testing::Pass(40));
    ASSERT_EQ(queueArchived(), 40);
    server.script(std::vector<SidsServer::Answer>(4, SidsServer::Late), SidsServer::Created);
    UploaderOptions slow = quick;
    slow.timeoutMs = 1500;
    auto u = uploader(server.url(), slow);
    // None more while four wait for their answer: the fifth comes after the first of them is
    // given up, which closes its connection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requestsAtCloses().empty(); }, WaitMs));
    EXPECT_EQ(server.requestsAtCloses().front(), 4);
    EXPECT_EQ(server.mostOpen(), 4);
    QSignalSpy drained(u.get(), &Uploader::drained);
    ASSERT_TRUE(drained.wait(WaitMs));
    EXPECT_EQ(u->counts(), (ShareCounts{40, 0, 0}));
    EXPECT_EQ(server.accepted().size(), 40);
    // 44 requests: the four abandoned ones went again, over the connections already open
    // (the four given up were closed).
    EXPECT_EQ(server.requests().size(), 44u);
    EXPECT_LE(server.connectionsTaken(), 8);
}

// The dry run writes each form body as a line, in queue order, sends nothing and leaves the
// queue as it was: the frames still wait for a server.
TEST_F(UploaderTest, DryRunAppendsTheFormBodiesToTheFile) {
    testing::StoreFrames(archive, testing::Pass(2));
    ASSERT_EQ(queueArchived(), 2);
    const QString out = dir.filePath(QStringLiteral("would-send.txt"));
    {
        auto u = uploader(QUrl::fromLocalFile(out).toString(), quick);
        QSignalSpy drained(u.get(), &Uploader::drained);
        ASSERT_TRUE(drained.wait(WaitMs));
        EXPECT_EQ(u->counts(), (ShareCounts{0, 2, 0}));
        EXPECT_EQ(u->written(), 2);
        u->queueChanged(); // the queue read again: nothing is written twice in a run
        ASSERT_TRUE(QTest::qWaitFor([&] { return drained.size() == 2; }, WaitMs));
        EXPECT_EQ(u->written(), 2);
    }
    EXPECT_EQ(testing::QueueRows(archive), (std::vector<QueueRow>{{1, 0, ""}, {2, 0, ""}}));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(),
              "noradID=99999&source=DL1ABC&timestamp=2009-09-28T08%3A00%3A00.042Z"
              "&frame=A8989A92404062A082868440406303F0006DC04A006400&locator=longLat&longitude=8.95564E"
              "&latitude=49.73145N\n"
              "noradID=99999&source=DL1ABC&timestamp=2009-09-28T08%3A00%3A01.042Z"
              "&frame=A8989A92404062A082868440406303F0016DC04A006500&locator=longLat&longitude=8.95564E"
              "&latitude=49.73145N\n");
    EXPECT_TRUE(server.requests().empty());
}

// A dry run into a folder that does not exist stops at once with the reason, and the frames
// wait; no retry writes into the same void.
TEST_F(UploaderTest, DryRunIntoAMissingFolderStops) {
    testing::StoreFrames(archive, testing::Pass(2));
    ASSERT_EQ(queueArchived(), 2);
    const QString out = dir.filePath(QStringLiteral("missing/would-send.txt"));
    auto u = uploader(QUrl::fromLocalFile(out).toString(), quick);
    QSignalSpy failed(u.get(), &Uploader::failed);
    QSignalSpy unreachable(u.get(), &Uploader::unreachable);
    ASSERT_TRUE(failed.wait(WaitMs));
    EXPECT_EQ(
        failed.at(0).at(0).toString().toStdString(),
        QStringLiteral("Sharing stopped, the dry run failed: Cannot write %1: No such file or directory. The "
                       "frames wait.")
            .arg(out)
            .toStdString());
    EXPECT_TRUE(unreachable.isEmpty());
    EXPECT_EQ(u->written(), 0);
    EXPECT_EQ(u->counts(), (ShareCounts{0, 2, 0}));
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_EQ(testing::QueueRows(archive), (std::vector<QueueRow>{{1, 0, ""}, {2, 0, ""}}));
}

// One uploader shares an archive's queue at a time; the claim goes with stop().
TEST_F(UploaderTest, OneUploaderAtATimeSharesAnArchive) {
    testing::StoreFrames(archive, testing::Pass(1));
    ASSERT_EQ(queueArchived(), 1);
    server.script({SidsServer::Held});
    auto first = uploader(server.url(), quick);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, WaitMs));
    Uploader second(archive, testing::TestStation(server.url()), quick);
    EXPECT_EQ(second.start().value_or(QString()),
              QStringLiteral("Another process shares the frames of %1 (the window or corvane-decode): it "
                             "sends them, this one does not.")
                  .arg(archive));
    EXPECT_TRUE(second.sharedElsewhere());
    first->stop();
    EXPECT_EQ(second.start(), std::nullopt);
    EXPECT_FALSE(second.sharedElsewhere());
    QSignalSpy drained(&second, &Uploader::drained);
    ASSERT_TRUE(drained.wait(WaitMs));
    EXPECT_EQ(server.requests().size(), 2u); // the frame abandoned by the first, once more
    EXPECT_EQ(testing::QueueRows(archive), std::vector<QueueRow>{Shared});
}

// Frames without a reception time never join the queue; a frame joins it once however often
// the archive's frames are queued.
TEST_F(UploaderTest, OnlyFramesWithAReceptionTimeAreQueuedAndOnce) {
    auto frames = testing::Pass(3);
    frames[1].receivedMs = std::nullopt;
    testing::StoreFrames(archive, frames);
    ASSERT_EQ(queueArchived(), 2);
    ASSERT_EQ(queueArchived(), 0);
    auto u = uploader(server.url(), quick);
    QSignalSpy drained(u.get(), &Uploader::drained);
    ASSERT_TRUE(drained.wait(WaitMs));
    EXPECT_EQ(u->queueArchived(), 0);
    EXPECT_EQ(testing::QueueRows(archive), (std::vector<QueueRow>{{1, 1, ""}, {3, 1, ""}}));
    EXPECT_EQ(server.accepted().size(), 2);
}

// A URL of another kind or a host of no valid form is refused before anything is looked up
// or sent, and the queue stays as it was.
TEST_F(UploaderTest, BadSettingsAreRefusedAtStart) {
    testing::StoreFrames(archive, testing::Pass(1));
    ASSERT_EQ(queueArchived(), 1);
    for (const auto& [url, message] :
         {std::pair{"ftp://127.0.0.1/t",
                    "Cannot share frames: Only http, https and file URLs are used (not ftp)."},
          std::pair{"http://bad_host.invalid/t",
                    "Cannot share frames: bad_host.invalid is neither a host name nor an address."},
          std::pair{"http://127.0.0.1:0/t", "Cannot share frames: Port 0 is no server's port."}}) {
        Uploader u(archive, testing::TestStation(QString::fromLatin1(url)), quick);
        EXPECT_EQ(u.start().value_or(QString()).toStdString(), message);
    }
    StationSettings noCall = testing::TestStation(server.url());
    noCall.callSign.clear();
    Uploader u(archive, noCall, quick);
    EXPECT_EQ(u.start().value_or(QString()).toStdString(),
              "Cannot share frames: Give the station's call sign.");
    EXPECT_EQ(testing::QueueRows(archive), std::vector<QueueRow>{Waiting});
    // A sound uploader afterwards: its request is the server's first.
    auto sound = uploader(server.url(), quick);
    QSignalSpy drained(sound.get(), &Uploader::drained);
    ASSERT_TRUE(drained.wait(WaitMs));
    EXPECT_EQ(server.requests().size(), 1u);
}

// TLS certificates are verified: a server whose certificate no authority vouches for is not
// sent to (the failure is retried like a network error), and the frame keeps waiting.
TEST_F(UploaderTest, AServerWithAnUntrustedCertificateGetsNothing) {
    const QString key = dir.filePath(QStringLiteral("key.pem")),
                  cert = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days",
                   "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0)
        << openssl.readAllStandardError().toStdString();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate::fromPath(cert).value(0));
    config.setPrivateKey(QSslKey(testing::ReadFile(key), QSsl::Rsa));
    QSslServer tls;
    tls.setSslConfiguration(config);
    ASSERT_TRUE(tls.listen(QHostAddress(QHostAddress::LocalHost))) << tls.errorString().toStdString();
    int handshakes = 0;      // the client came
    qint64 requestBytes = 0; // what arrived through TLS: a request, had the client trusted the server
    QObject::connect(&tls, &QSslServer::startedEncryptionHandshake, [&] { ++handshakes; });
    QObject::connect(&tls, &QSslServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket* socket = tls.nextPendingConnection())
            QObject::connect(socket, &QTcpSocket::readyRead,
                             [&, socket] { requestBytes += socket->readAll().size(); });
    });
    testing::StoreFrames(archive, testing::Pass(1));
    ASSERT_EQ(queueArchived(), 1);
    auto u = uploader(QStringLiteral("https://127.0.0.1:%1/api/telemetry/").arg(tls.serverPort()), quick);
    QSignalSpy unreachable(u.get(), &Uploader::unreachable);
    ASSERT_TRUE(unreachable.wait(WaitMs));
    EXPECT_EQ(unreachable.at(0).at(0).toString().toStdString(),
              "SSL handshake failed: The certificate is self-signed, and untrusted");
    ASSERT_TRUE(QTest::qWaitFor([&] { return handshakes >= 2; }, WaitMs)); // tried again

    EXPECT_EQ(requestBytes, 0);
    EXPECT_EQ(testing::QueueRows(archive), std::vector<QueueRow>{Waiting});
    EXPECT_EQ(u->counts(), (ShareCounts{0, 1, 0}));
}

// A proxy named by http_proxy carries the requests.
TEST_F(UploaderTest, ProxyFromTheEnvironmentIsUsed) {
    testing::StoreFrames(archive, testing::Pass(1));
    ASSERT_EQ(queueArchived(), 1);
    SidsServer closed; // a port where nothing listens: reached only through the proxy
    ASSERT_TRUE(closed.listen());
    const QString url = closed.url();
    closed.shutDown();
    qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(server.port()).toLatin1());
    auto u = uploader(url, quick);
    QSignalSpy drained(u.get(), &Uploader::drained);
    const bool done = drained.wait(WaitMs);
    qunsetenv("http_proxy");
    ASSERT_TRUE(done);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target.toStdString(), url.toStdString());
    EXPECT_EQ(u->counts(), (ShareCounts{1, 0, 0}));
}

// Frames received live while sharing join the queue with the batch that stores them, and go out.
TEST_F(UploaderTest, LiveFramesAreQueuedAndSent) {
    LiveArchiveOptions options;
    options.hook = QueueStoredFrames();
    options.flushMs = 20;
    LiveArchive live(archive, QStringLiteral("127.0.0.1:8001"), options);
    ASSERT_EQ(live.start(), std::nullopt);
    auto u = uploader(server.url(), quick);
    QObject::connect(&live, &LiveArchive::queuedToShare, u.get(), &Uploader::queueChanged);
    // Batches join the queue while the frames before them are sent and answered.
    for (int i = 0; i < 60; ++i) {
        QByteArray frame = testing::ArchivedFrame(1254124800u + std::uint32_t(i), 100 + i) + char(0xC0);
        live.frameStored(std::size_t(i) + 1, {reinterpret_cast<const std::uint8_t*>(frame.constData()),
                                              int(frame.size()), 1254124800042 + qint64(i) * 1000});
        if (i % 20 == 19) { // the next batch once this one is being sent
            live.flush();
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return server.requests().size() > std::size_t(i - 19); }, WaitMs));
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.accepted().size() == 60 && u->idle(); }, WaitMs));
    EXPECT_EQ(u->counts(), (ShareCounts{60, 0, 0}));
    const std::vector<QueueRow> rows = testing::QueueRows(archive);
    ASSERT_EQ(rows.size(), 60u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], (QueueRow{qint64(i) + 1, 1, ""}));
}

} // namespace
} // namespace corvane
