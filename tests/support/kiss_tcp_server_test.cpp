// The scripted KISS TCP server against a plain QTcpSocket client: the client must get exactly the
// bytes of the script, in the pieces the script cut them into, and see the connection end, be
// refused and come back the way the script says.

#include "kiss_tcp_server.h"
#include "recording_kiss_client.h"
#include "sample_log.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace corvane::testing {
namespace {

using namespace script;

// Checks the scripted server from the client side. Each ScriptedServer case pairs a script with
// the reads, frames and closed state that a RecordingKissClient must end with. The client connects
// before run(), so AwaitClient finds it already queued. The test then waits until the client holds
// as many bytes as the expected reads add up to. The plain tests cover refusing and restarting, a
// second client after a close, waiting for the client to close, the failure messages and the piece
// helpers; WaitMs bounds each wait on the client side.
constexpr int WaitMs = 5000;

const QByteArray FrameA = QByteArray::fromHex("00c0db41");
const QByteArray FrameB = QByteArray::fromHex("004243");
// KissA is 8 bytes against FrameA's 4: two FENDs, plus one added byte for each of the two bytes
// that need escaping.
const QByteArray KissA = samplelog::KissFrame(FrameA); // c0 00 db dc db dd 41 c0
const QByteArray KissB = samplelog::KissFrame(FrameB); // c0 00 42 43 c0

struct Case {
    const char* name;
    QHostAddress::SpecialAddress address;
    std::function<ServerScript()> script;
    // One entry per readyRead; the server's pace between pieces is what keeps each piece its own
    // read.
    std::vector<QByteArray> reads; // as the client got them
    std::vector<QByteArray> frames;
    // Whether the client's socket must end unconnected; a script without a Close or Reset step
    // leaves it open.
    bool closedByServer;
};

std::vector<QByteArray> Copies(const QByteArray& frame, int count) {
    return std::vector<QByteArray>(std::size_t(count), frame);
}

class ScriptedServer : public ::testing::TestWithParam<Case> {};

TEST_P(ScriptedServer, ClientGetsWhatTheScriptSends) {
    const Case& c = GetParam();
    KissTcpServer server{QHostAddress(c.address)};
    ASSERT_TRUE(server.listen()) << server.error().toStdString();
    RecordingKissClient client;
    client.connectTo(server.address(), server.port());

    ASSERT_TRUE(server.run(c.script())) << server.error().toStdString();
    // Sum of the expected reads: the wait below ends once the client holds that many bytes and its
    // closed state matches, so a missing byte times out after WaitMs.
    qsizetype total = 0;
    for (const QByteArray& r : c.reads)
        total += r.size();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return client.bytes.size() >= total && client.closed() == c.closedByServer; }, WaitMs));

    EXPECT_EQ(client.reads, c.reads);
    EXPECT_EQ(client.frames, c.frames);
    EXPECT_EQ(client.closed(), c.closedByServer);
    // One connection in every case, so the client never reconnected.
    EXPECT_EQ(server.accepted(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptedServer,
    ::testing::Values(
        Case{"Whole",
             QHostAddress::LocalHost,
             [] {
                 // One write, so one read that holds both frames; without a Close step the
                 // connection stays open.
                 return ServerScript{AwaitClient(), Send(KissA + KissB)};
             },
             {KissA + KissB},
             {FrameA, FrameB},
             false},
        Case{"OnIpv6",
             QHostAddress::LocalHostIPv6,
             [] {
                 return ServerScript{AwaitClient(), Send(KissA), Close()};
             },
             {KissA},
             {FrameA},
             true},
        Case{"SplitAtGivenPlaces",
             QHostAddress::LocalHost,
             [] {
                 // KissA + KissB cut after bytes 1, 3 and 8 gives four pieces: the FEND, the type
                 // byte with the first FESC, the rest of KissA, then KissB whole.
                 return ServerScript{AwaitClient(), SendPieces(SplitAt(KissA + KissB, {1, 3, 8}))};
             },
             {QByteArray::fromHex("c0"), QByteArray::fromHex("00db"), QByteArray::fromHex("dcdbdd41c0"),
              KissB},
             {FrameA, FrameB},
             false},
        Case{"Bytewise",
             QHostAddress::LocalHost,
             [] {
                 return ServerScript{AwaitClient(), SendPieces(Bytewise(KissB))};
             },
             {QByteArray::fromHex("c0"), QByteArray::fromHex("00"), QByteArray::fromHex("42"),
              QByteArray::fromHex("43"), QByteArray::fromHex("c0")},
             {FrameB},
             false},
        // c0 00 42 43 c0 cut after 1, 2, 3 and 4 bytes: four copies of the frame.
        Case{"EverySplit",
             QHostAddress::LocalHost,
             [] {
                 // Each pair ends on a FEND and the next pair starts with one; the expected frames
                 // hold no extra frame for the two FENDs in a row.
                 return ServerScript{AwaitClient(), SendPieces(EverySplit(KissB))};
             },
             {QByteArray::fromHex("c0"),
              QByteArray::fromHex("00"
                                  "4243c0"),
              QByteArray::fromHex("c000"), QByteArray::fromHex("4243c0"), QByteArray::fromHex("c00042"),
              QByteArray::fromHex("43c0"), QByteArray::fromHex("c0004243"), QByteArray::fromHex("c0")},
             Copies(FrameB, 4),
             false},
        Case{"CloseMidFrame",
             QHostAddress::LocalHost,
             [] {
                 // The first four bytes of KissA open a frame that never gets its closing FEND, so
                 // only FrameB is deframed before the FIN.
                 return ServerScript{AwaitClient(), Send(KissB + KissA.left(4)), Close()};
             },
             {KissB + KissA.left(4)},
             {FrameB},
             true},
        Case{"ResetMidFrame",
             QHostAddress::LocalHost,
             [] {
                 // Pause(50) lets the client read the bytes before the reset drops the connection.
                 return ServerScript{AwaitClient(), Send(KissB + KissA.left(4)), Pause(50), Reset()};
             },
             {KissB + KissA.left(4)},
             {FrameB},
             true},
        // Garbage(6, 1): 3c 5e 81 b4 0c 5e, no FEND in it: skipped before the first frame.
        Case{"GarbageFirst",
             QHostAddress::LocalHost,
             [] {
                 return ServerScript{AwaitClient(), Send(Garbage(6, 1) + KissB)};
             },
             {QByteArray::fromHex("3c5e81b40c5e") + KissB},
             {FrameB},
             false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KissTcpServer, RefusesThenListensAgainOnTheSamePort) {
    KissTcpServer server;
    ASSERT_TRUE(server.listen()) << server.error().toStdString();
    const quint16 port = server.port();
    // Refuse closes the listener but leaves port() unchanged.
    ASSERT_TRUE(server.run({Refuse()}));

    RecordingKissClient refused;
    refused.connectTo(server.address(), port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !refused.errors.empty(); }, WaitMs));
    EXPECT_EQ(refused.errors.front(), QAbstractSocket::ConnectionRefusedError);

    ASSERT_TRUE(server.run({Restart()})) << server.error().toStdString();
    EXPECT_EQ(server.port(), port);
    RecordingKissClient client;
    client.connectTo(server.address(), port);
    ASSERT_TRUE(server.run({AwaitClient(), Send(KissB)})) << server.error().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.frames.size() == 1; }, WaitMs));
    // The refused attempt never reached the server, so only the client after the restart is
    // counted.
    EXPECT_EQ(server.accepted(), 1);
}

TEST(KissTcpServer, TakesTheNextClientAfterAClose) {
    KissTcpServer server;
    ASSERT_TRUE(server.listen());
    RecordingKissClient first, second;
    first.connectTo(server.address(), server.port());
    // The first client is taken and closed before the second connects, so AwaitClient in the next
    // run takes the second.
    ASSERT_TRUE(server.run({AwaitClient(), Send(KissA), Close()})) << server.error().toStdString();
    second.connectTo(server.address(), server.port());
    ASSERT_TRUE(server.run({AwaitClient(), Send(KissB)})) << server.error().toStdString();

    ASSERT_TRUE(QTest::qWaitFor([&] { return second.frames.size() == 1; }, WaitMs));
    EXPECT_EQ(first.frames, std::vector<QByteArray>{FrameA});
    EXPECT_EQ(second.frames, std::vector<QByteArray>{FrameB});
    EXPECT_TRUE(first.closed());
    EXPECT_TRUE(second.connected());
    // Both connections are counted: the first, closed by the script, and the second, still open.
    EXPECT_EQ(server.accepted(), 2);
}

TEST(KissTcpServer, WaitsForTheClientToClose) {
    KissTcpServer server;
    ASSERT_TRUE(server.listen());
    RecordingKissClient client;
    client.connectTo(server.address(), server.port());
    ASSERT_TRUE(server.run({AwaitClient()}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.connected(); }, WaitMs));
    // The client sends a frame itself; the server keeps those bytes through its readyRead handler,
    // although no step reads them.
    client.socket.write("\xC0\x0F\xC0");
    client.socket.disconnectFromHost();
    // The close comes from the client's side; AwaitClose returns once the server's socket reaches
    // UnconnectedState.
    ASSERT_TRUE(server.run({AwaitClose()})) << server.error().toStdString();
    EXPECT_EQ(server.received(), QByteArray("\xC0\x0F\xC0"));
    EXPECT_FALSE(server.clientConnected());
}

struct FailureCase {
    const char* name;
    ServerScript script;
    // A prefix of the expected error(), since the full messages carry ports and timeouts.
    const char* error;
};

class ScriptFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ScriptFailure, SaysWhichStepFailed) {
    KissTcpServer server;
    ASSERT_TRUE(server.listen());
    // 200 ms instead of the default 10 s, so the case with no client fails quickly.
    server.setTimeout(200);
    EXPECT_FALSE(server.run(GetParam().script));
    EXPECT_TRUE(server.error().startsWith(QLatin1String(GetParam().error))) << server.error().toStdString();
}

// Only the first script takes a client, and no client ever connects to it; the other three act on
// a client_ that was never set.
INSTANTIATE_TEST_SUITE_P(
    Steps, ScriptFailure,
    ::testing::Values(FailureCase{"NoClientComes", {AwaitClient()}, "no client connected to 127.0.0.1:"},
                      FailureCase{"SendWithoutClient", {Send(KissA)}, "no client connection to send to"},
                      FailureCase{"CloseWithoutClient", {Close()}, "no client connection to close"},
                      FailureCase{
                          "AwaitCloseWithoutClient", {AwaitClose()}, "no client connection to wait on"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KissTcpServer, ListenFailsOnAPortInUse) {
    KissTcpServer first, second;
    ASSERT_TRUE(first.listen());
    // The port is already held by first, so listen fails and error() names the address and port.
    EXPECT_FALSE(second.listen(first.port()));
    EXPECT_TRUE(
        second.error().startsWith(QStringLiteral("cannot listen on 127.0.0.1 port %1").arg(first.port())))
        << second.error().toStdString();
}

TEST(KissTcpServer, HostPortForBothAddressFamilies) {
    KissTcpServer v4, v6{QHostAddress(QHostAddress::LocalHostIPv6)};
    ASSERT_TRUE(v4.listen());
    ASSERT_TRUE(v6.listen());
    EXPECT_EQ(v4.hostPort(), QStringLiteral("127.0.0.1:%1").arg(v4.port()));
    EXPECT_EQ(v6.hostPort(), QStringLiteral("[::1]:%1").arg(v6.port()));
}

TEST(ServerPieces, CutsAsAsked) {
    const QByteArray bytes("abcd");
    EXPECT_EQ(SplitAt(bytes, {}), Pieces{"abcd"});
    EXPECT_EQ(SplitAt(bytes, {1, 3}), (Pieces{"a", "bc", "d"}));
    EXPECT_EQ(Bytewise(bytes), (Pieces{"a", "b", "c", "d"}));
    // Each pair joins back to "abcd", cut after 1, 2 and 3 bytes.
    EXPECT_EQ(EverySplit(bytes), (Pieces{"a", "bcd", "ab", "cd", "abc", "d"}));
    EXPECT_EQ(Garbage(6, 1).toHex(), "3c5e81b40c5e");
    // Same seed, same bytes; another seed gives other bytes.
    EXPECT_EQ(Garbage(6, 1), Garbage(6, 1));
    EXPECT_NE(Garbage(6, 2), Garbage(6, 1));
}

} // namespace
} // namespace corvane::testing
