// kill -9 of a program that shares: the queue in the archive resumes where it stood. A helper
// process shares the archive's queue with the test's server and is killed from here.

#include "share_kit.h"
#include "share_queue.h"
#include "sids_form.h"
#include "sids_server.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace corvane {
namespace {

using testing::SidsServer;

constexpr int WaitMs = 20000;

class Helper {
public:
    Helper(const QString& archive, const QString& url, int maxInFlight, bool untilDrained) {
        QStringList args{archive, url, QString::number(maxInFlight)};
        if (untilDrained) args << QStringLiteral("--until-drained");
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(CORVANE_SHARE_HELPER), args);
    }
    ~Helper() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // Waits, running the event loop (the server lives on it), for a line the helper printed.
    // A "shared N" line with N at least count: answers recorded together may skip a count.
    bool awaitShared(int count) {
        return QTest::qWaitFor(
            [&] {
                lines_ += process_.readAllStandardOutput();
                for (const QByteArray& line : lines_.split('\n'))
                    if (line.startsWith("shared ") && line.mid(7).toInt() >= count) return true;
                return false;
            },
            WaitMs);
    }
    bool awaitLine(const QByteArray& line) {
        return QTest::qWaitFor(
            [&] {
                lines_ += process_.readAllStandardOutput();
                return lines_.split('\n').contains(line);
            },
            WaitMs);
    }
    // SIGKILL; returns once the server saw every connection of the helper close, and so read
    // what the helper sent before it died.
    void kill9(const SidsServer& server) {
        process_.kill();
        EXPECT_TRUE(QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, WaitMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.connectionsOpen() == 0; }, WaitMs));
    }
    bool awaitExit() {
        return QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, WaitMs) &&
               process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }

private:
    QProcess process_;
    QByteArray lines_;
};

class ShareKillTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.listen()) << server.error().toStdString();
        testing::StoreFrames(archive, testing::Pass(Frames));
        Archive a;
        ASSERT_EQ(a.open(archive, Archive::ReadWrite), std::nullopt);
        ASSERT_EQ(ShareQueue(a).queueArchived(), Frames);
        for (const auto& frame : testing::Pass(Frames))
            bodies << SidsFormBody(testing::TestStation(server.url()), frame.bytes.mid(1), *frame.receivedMs);
    }

    // Where each body arrived among those the server took (-1: never); every body taken once.
    std::vector<int> arrivals() {
        const QList<QByteArray> accepted = server.accepted();
        std::vector<int> at;
        for (const QByteArray& body : bodies) {
            EXPECT_LE(accepted.count(body), 1);
            at.push_back(int(accepted.indexOf(body)));
        }
        return at;
    }

    static constexpr int Frames = 60;
    QTemporaryDir dir;
    QString archive = dir.filePath(QStringLiteral("station.sqlite"));
    SidsServer server;
    QList<QByteArray> bodies;
};

// Killed while the server is down; the next run, with the server up, sends each frame exactly
// once and in queue order: a frame goes out only after every frame maxInFlight places before it
// was answered.
TEST_P(ShareKillTest, KilledWhileTheServerIsDownEachFrameArrivesOnceInOrder) {
    const int inFlight = GetParam();
    const quint16 port = server.port();
    server.shutDown();
    {
        Helper helper(archive, server.url(), inFlight, false);
        ASSERT_TRUE(helper.awaitLine("unreachable"));
        helper.kill9(server);
    }
    ASSERT_EQ(testing::QueueRows(archive).size(), std::size_t(Frames));
    ASSERT_TRUE(server.listen(port)) << server.error().toStdString();
    Helper helper(archive, server.url(), inFlight, true);
    ASSERT_TRUE(helper.awaitExit());
    EXPECT_EQ(server.requests().size(), std::size_t(Frames));
    const std::vector<int> at = arrivals();
    for (int i = 0; i < Frames; ++i) {
        ASSERT_GE(at[std::size_t(i)], 0) << "frame " << i << " never arrived";
        if (i >= inFlight) {
            EXPECT_GT(at[std::size_t(i)], at[std::size_t(i - inFlight)]) << "frame " << i;
        }
    }
    for (const auto& row : testing::QueueRows(archive))
        EXPECT_EQ(row.state, 1) << row.frame;
}

// Killed while sending: the next run sends what was not answered, and again only frames whose
// answer came but was not recorded yet (at most those under way at the kill).
TEST_P(ShareKillTest, KilledWhileSendingResendsOnlyWhatWasUnderWay) {
    const int inFlight = GetParam();
    {
        Helper helper(archive, server.url(), inFlight, false);
        ASSERT_TRUE(helper.awaitShared(20));
        helper.kill9(server);
    }
    const qint64 takenBefore = server.accepted().size();
    qint64 recorded = 0;
    for (const auto& row : testing::QueueRows(archive))
        recorded += row.state == 1 ? 1 : 0;
    EXPECT_GE(recorded, 20);
    EXPECT_LE(takenBefore - recorded, inFlight);

    Helper helper(archive, server.url(), inFlight, true);
    ASSERT_TRUE(helper.awaitExit());
    std::map<QByteArray, int> times;
    for (const QByteArray& body : server.accepted())
        ++times[body];
    int twice = 0;
    for (const QByteArray& body : bodies) {
        EXPECT_GE(times[body], 1);
        EXPECT_LE(times[body], 2);
        twice += times[body] == 2 ? 1 : 0;
    }
    EXPECT_EQ(twice, takenBefore - recorded);
    for (const auto& row : testing::QueueRows(archive))
        EXPECT_EQ(row.state, 1) << row.frame;
}

INSTANTIATE_TEST_SUITE_P(InFlight, ShareKillTest, ::testing::Values(1, 4),
                         [](const auto& info) { return "AtMost" + std::to_string(info.param); });

} // namespace
} // namespace corvane
