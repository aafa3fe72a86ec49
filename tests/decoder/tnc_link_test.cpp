// The link to a TNC's KISS TCP port: where it connects, what it hands on, and how it waits and
// tries again, against the scripted server.

#include "kiss_tcp_server.h"
#include "tnc_link.h"

#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane {
namespace {

using namespace corvane::testing;
using namespace corvane::testing::script;

// The upper bound for every wait on a condition; each wait returns as soon as its condition holds,
// so this only limits how long a failing test hangs.
constexpr int WaitMs = 10000;
// Short waits, so that a test sees several of them: 20, 40, 80, 80 ... ms.
constexpr LinkTiming Quick{20, 80, 5000, 64 * 1024};

// One address text: a null host means ParseTncAddress refuses it, and the error it writes must be
// exactly the given text.
struct AddressCase {
    const char* name;
    const char* text;
    const char* host; // nullptr: refused
    quint16 port;
    const char* error;
};

class TncAddressParse : public ::testing::TestWithParam<AddressCase> {};

TEST_P(TncAddressParse, ReadsHostAndPortOrSaysWhatIsWrong) {
    const AddressCase& c = GetParam();
    QString error;
    const auto address = ParseTncAddress(QLatin1String(c.text), &error);
    if (!c.host) {
        EXPECT_FALSE(address.has_value());
        EXPECT_EQ(error, QLatin1String(c.error));
        return;
    }
    ASSERT_TRUE(address.has_value()) << error.toStdString();
    EXPECT_EQ(address->host, QLatin1String(c.host));
    EXPECT_EQ(address->port, c.port);
    // text() puts an IPv6 host back in brackets, so every accepted text comes back unchanged.
    EXPECT_EQ(address->text(), QLatin1String(c.text)) << "written back as it was given";
}

// Only four dotted decimal parts from 0 to 255 without leading zeros pass as IPv4; the port is one
// to five plain digits, so a sign, a blank or "008001" is refused even though its value fits.
INSTANTIATE_TEST_SUITE_P(
    Texts, TncAddressParse,
    ::testing::Values(
        AddressCase{"Ipv4", "127.0.0.1:8001", "127.0.0.1", 8001, ""},
        AddressCase{"Ipv6", "[::1]:8001", "::1", 8001, ""},
        AddressCase{"HostName", "radio-shack.local:65535", "radio-shack.local", 65535, ""},
        AddressCase{"NoPort", "127.0.0.1", nullptr, 0, "give HOST:PORT, e.g. 127.0.0.1:8001"},
        AddressCase{"Ipv6WithoutBrackets", "::1:8001", nullptr, 0,
                    "write an IPv6 address in brackets, e.g. [::1]:8001"},
        AddressCase{"BracketsWithoutPort", "[::1]8001", nullptr, 0,
                    "write an IPv6 address as [ADDRESS]:PORT, e.g. [::1]:8001"},
        AddressCase{"Ipv4InBrackets", "[127.0.0.1]:8001", nullptr, 0, "127.0.0.1 is not an IPv6 address"},
        AddressCase{"NoHost", ":8001", nullptr, 0, "no host before the port"},
        AddressCase{"PortZero", "localhost:0", nullptr, 0, "the port must be a number from 1 to 65535"},
        AddressCase{"PortTooLarge", "localhost:65536", nullptr, 0,
                    "the port must be a number from 1 to 65535"},
        AddressCase{"PortNotANumber", "localhost:kiss", nullptr, 0,
                    "the port must be a number from 1 to 65535"},
        AddressCase{"BlankInHost", "my radio:8001", nullptr, 0,
                    "my radio is neither a host name nor an address"},
        AddressCase{"OptionAsHost", "-x:8001", nullptr, 0, "-x is neither a host name nor an address"},
        AddressCase{"HostNameWithDigits", "n0call-2.example:8001", "n0call-2.example", 8001, ""},
        AddressCase{"Ipv6Full", "[fe80::1:2]:1", "fe80::1:2", 1, ""},
        // Nothing that is neither an address nor an RFC 1123 name is looked up.
        AddressCase{"Ipv4OfThreeParts", "1.2.3:8001", nullptr, 0,
                    "1.2.3 is not an IPv4 address: four numbers from 0 to 255, e.g. 127.0.0.1"},
        AddressCase{"Ipv4PartAbove255", "999.1.1.1:8001", nullptr, 0,
                    "999.1.1.1 is not an IPv4 address: four numbers from 0 to 255, e.g. 127.0.0.1"},
        AddressCase{"Ipv4WithLeadingZero", "127.0.0.01:8001", nullptr, 0,
                    "127.0.0.01 is not an IPv4 address: four numbers from 0 to 255, e.g. 127.0.0.1"},
        AddressCase{"Ipv4OfFiveParts", "1.2.3.4.5:8001", nullptr, 0,
                    "1.2.3.4.5 is not an IPv4 address: four numbers from 0 to 255, e.g. 127.0.0.1"},
        // The system's other forms of an IPv4 address: hexadecimal, octal, fewer parts.
        AddressCase{"HexParts", "0x7f.1:8001", nullptr, 0,
                    "0x7f.1 is not an IPv4 address: four numbers from 0 to 255, e.g. 127.0.0.1"},
        AddressCase{"HexWhole", "0x7f000001:8001", nullptr, 0,
                    "0x7f000001 is not an IPv4 address: four numbers from 0 to 255, e.g. 127.0.0.1"},
        AddressCase{"HexUpperCase", "0X7F.0.0.1:8001", nullptr, 0,
                    "0X7F.0.0.1 is not an IPv4 address: four numbers from 0 to 255, e.g. 127.0.0.1"},
        AddressCase{"OctalPart", "0177.0.0.1:8001", nullptr, 0,
                    "0177.0.0.1 is not an IPv4 address: four numbers from 0 to 255, e.g. 127.0.0.1"},
        AddressCase{"ShortForm", "127.1:8001", nullptr, 0,
                    "127.1 is not an IPv4 address: four numbers from 0 to 255, e.g. 127.0.0.1"},
        AddressCase{"HexAndDecimal", "0x7f.0.1:8001", nullptr, 0,
                    "0x7f.0.1 is not an IPv4 address: four numbers from 0 to 255, e.g. 127.0.0.1"},
        // Names that merely start like such a number are names.
        AddressCase{"NameStartingWithHex", "0xcafe.example:8001", "0xcafe.example", 8001, ""},
        AddressCase{"NameOfHexLetters", "cafe:8001", "cafe", 8001, ""},
        AddressCase{"UnderscoreInName", "radio_shack:8001", nullptr, 0,
                    "radio_shack is neither a host name nor an address"},
        AddressCase{"LabelEndsInHyphen", "radio-.local:8001", nullptr, 0,
                    "radio-.local is neither a host name nor an address"},
        AddressCase{"EmptyLabel", "radio..local:8001", nullptr, 0,
                    "radio..local is neither a host name nor an address"},
        AddressCase{"PortWithPlus", "localhost:+8001", nullptr, 0,
                    "the port must be a number from 1 to 65535"},
        AddressCase{"BlankBeforePort", "localhost: 8001", nullptr, 0,
                    "the port must be a number from 1 to 65535"},
        AddressCase{"TrailingBlank", "127.0.0.1:8001 ", nullptr, 0,
                    "the port must be a number from 1 to 65535"},
        AddressCase{"PortOfSixDigits", "localhost:008001", nullptr, 0,
                    "the port must be a number from 1 to 65535"}),
    [](const auto& info) { return std::string(info.param.name); });

// The host is a QString so that long names can be built from repeated letters.
struct HostCase {
    const char* name;
    QString host;
    bool valid;
};

class TncHost : public ::testing::TestWithParam<HostCase> {};

// The window's Listen dialog asks for the host and the port apart.
TEST_P(TncHost, IsAnAddressOrAnRfc1123Name) {
    EXPECT_EQ(IsTncHost(GetParam().host), GetParam().valid);
}

// A label may have 63 letters but not 64, and 126 + 1 + 127 = 254 characters is too long for a
// name; IsTncHost refuses brackets around an IPv6 address, which only the combined HOST:PORT text
// uses.
INSTANTIATE_TEST_SUITE_P(
    Hosts, TncHost,
    ::testing::Values(HostCase{"Ipv4", "127.0.0.1", true}, HostCase{"Ipv6", "::1", true},
                      HostCase{"Ipv6InBrackets", "[::1]", false}, HostCase{"Name", "radio.local", true},
                      HostCase{"SingleLabel", "localhost", true},
                      HostCase{"Ipv4OfThreeParts", "1.2.3", false},
                      HostCase{"Ipv4PartAbove255", "256.0.0.1", false}, HostCase{"Empty", "", false},
                      HostCase{"Blank", "radio local", false},
                      HostCase{"LabelOf63", QString(63, 'a') + ".net", true},
                      HostCase{"LabelOf64", QString(64, 'a') + ".net", false},
                      HostCase{"NameOf254", QString(126, 'a') + "." + QString(127, 'b'), false},
                      HostCase{"NonAsciiLetter", QStringLiteral("r\u00e4dio"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TncPort, IsOneTo65535InPlainDigits) {
    EXPECT_EQ(ParseTncPort(u"8001"), quint16(8001));
    EXPECT_EQ(ParseTncPort(u"1"), quint16(1));
    EXPECT_EQ(ParseTncPort(u"65535"), quint16(65535));
    // Each bad port fails on its own account: out of range, a sign, a blank, empty, a decimal
    // point or a hexadecimal prefix.
    for (const char16_t* bad : {u"0", u"65536", u"+8001", u" 8001", u"8001 ", u"-1", u"", u"80.1", u"0x1f"})
        EXPECT_FALSE(ParseTncPort(bad).has_value()) << QString::fromUtf16(bad).toStdString();
}

TEST(LinkStatusText, SaysTheStateAndTheWait) {
    EXPECT_EQ(LinkStatusText({LinkStatus::Connecting}), QStringLiteral("connecting"));
    EXPECT_EQ(LinkStatusText({LinkStatus::Connected}), QStringLiteral("connected"));
    // A LinkStatus is given as state, reason and wait in milliseconds: 4000 is written as "4 s",
    // while 250 stays in milliseconds.
    EXPECT_EQ(LinkStatusText({LinkStatus::Waiting, QStringLiteral("connection closed"), 4000}),
              QStringLiteral("connection closed, retrying in 4 s"));
    EXPECT_EQ(LinkStatusText({LinkStatus::Waiting, QStringLiteral("connection refused"), 250}),
              QStringLiteral("connection refused, retrying in 250 ms"));
    EXPECT_EQ(LinkStatusText({LinkStatus::Stopped}), QStringLiteral("stopped"));
}

// Records what the link hands on, one entry a call: "start", the bytes, "end".
class RecordingSink final : public StreamSink {
public:
    void streamStarted() override { calls.emplace_back("start"); }
    // Bytes gather in one buffer until the stream ends; returning keep tells the link whether the
    // sink took them, and false makes it give up.
    bool streamData(const std::uint8_t* data, std::size_t size) override {
        bytes.append(reinterpret_cast<const char*>(data), qsizetype(size));
        return keep;
    }
    void streamEnded() override {
        // The end entry carries all bytes of that stream, so one string shows what a single
        // connection brought; clearing starts the next stream empty.
        calls.emplace_back("end:" + bytes.toStdString());
        bytes.clear();
    }

    std::vector<std::string> calls;
    QByteArray bytes; // of the stream that is open
    bool keep = true;
};

// Before each test the scripted server listens on its own port, and every status the link reports
// is kept as its text in states.
class TncLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen()) << server.error().toStdString();
        QObject::connect(&link, &TncLink::statusChanged,
                         [this](const LinkStatus& s) { states.push_back(LinkStatusText(s).toStdString()); });
    }
    void start() { link.start({QStringLiteral("127.0.0.1"), server.port()}); }
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, WaitMs); }
    // The text may appear anywhere in states, not only as the latest entry.
    bool stateSeen(const std::string& state) {
        return waitFor([&] { return std::find(states.begin(), states.end(), state) != states.end(); });
    }

    KissTcpServer server;
    RecordingSink sink;
    // Members are built in order and destroyed in reverse, so sink is built before the link that
    // is given it and outlives it.
    TncLink link{sink, Quick};
    std::vector<std::string> states;
};

// A stream a connection: what a connection brought is ended before the next one starts.
TEST_F(TncLinkTest, HandsOnEveryByteOneStreamAConnection) {
    start();
    // The two pieces come in one stream, "abc", which ends when the server closes; 20 ms is the
    // first wait of Quick.
    ASSERT_TRUE(server.run({AwaitClient(), SendPieces({"ab", "c"}), Close()}))
        << server.error().toStdString();
    ASSERT_TRUE(stateSeen("connection closed, retrying in 20 ms"));
    ASSERT_TRUE(server.run({AwaitClient(), Send("de")})) << server.error().toStdString();
    // The second connection stays open, so its stream "de" is ended only by stop.
    ASSERT_TRUE(waitFor([&] { return sink.bytes == "de"; }));
    link.stop();
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"start", "end:abc", "start", "end:de"}));
    EXPECT_EQ(states,
              (std::vector<std::string>{"connecting", "connected", "connection closed, retrying in 20 ms",
                                        "connecting", "connected", "stopped"}));
    EXPECT_TRUE(server.run({AwaitClose()})) << "stop closes the connection";
}

// Refused attempts wait 20, 40, 80, 80 ... ms; a connection made starts the waits over.
TEST_F(TncLinkTest, WaitsLongerAfterEachFailureAndStartsOverOnceConnected) {
    // While the server refuses, each failed attempt doubles the wait from 20 ms until it reaches
    // the 80 ms limit of Quick.
    ASSERT_TRUE(server.run({Refuse()}));
    start();
    ASSERT_TRUE(stateSeen("connection refused, retrying in 80 ms"));
    ASSERT_TRUE(server.run({Restart(), AwaitClient()})) << server.error().toStdString();
    ASSERT_TRUE(stateSeen("connected"));
    ASSERT_TRUE(server.run({Close()}));
    ASSERT_TRUE(stateSeen("connection closed, retrying in 20 ms"));

    // Dropping the "connecting" entries leaves one entry for each outcome of an attempt.
    std::vector<std::string> waits; // every state but the attempts
    for (const std::string& s : states)
        if (s != "connecting") waits.push_back(s);
    const std::vector<std::string> first = {"connection refused, retrying in 20 ms",
                                            "connection refused, retrying in 40 ms",
                                            "connection refused, retrying in 80 ms"};
    // At least three refused waits, the connection and its close.
    ASSERT_GE(waits.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(waits.begin(), waits.begin() + 3), first);
    // Until the server listens again, every wait is the longest.
    for (std::size_t i = 3; i + 2 < waits.size(); ++i)
        EXPECT_EQ(waits[i], "connection refused, retrying in 80 ms");
    // A close after a connection waits 20 ms again, so the connection reset the doubling.
    EXPECT_EQ(waits[waits.size() - 2], "connected");
    EXPECT_EQ(waits.back(), "connection closed, retrying in 20 ms");
    // The one connection brought no bytes, so its stream ends empty.
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"start", "end:"}));
}

// A window counts the failures of a refusing TNC; a connection starts the count over.
TEST_F(TncLinkTest, CountsTheFailuresInARow) {
    std::vector<int> failures;
    QObject::connect(&link, &TncLink::statusChanged, [&](const LinkStatus& s) {
        // Only Waiting statuses carry a failure count.
        if (s.state == LinkStatus::Waiting) failures.push_back(s.failures);
    });
    ASSERT_TRUE(server.run({Refuse()}));
    start();
    ASSERT_TRUE(waitFor([&] { return failures.size() >= 3; }));
    ASSERT_TRUE(server.run({Restart(), AwaitClient(), Close()})) << server.error().toStdString();
    ASSERT_TRUE(stateSeen("connection closed, retrying in 20 ms"));
    ASSERT_GE(failures.size(), 4u);
    for (std::size_t i = 0; i + 1 < failures.size(); ++i)
        EXPECT_EQ(failures[i], int(i) + 1);
    EXPECT_EQ(failures.back(), 1) << "after a connection";
}

TEST_F(TncLinkTest, StopTakesInWhatCameAndTriesNoMore) {
    start();
    // The bytes include 0xC0 and a NUL; the link hands them on as they came, undecoded.
    ASSERT_TRUE(server.run({AwaitClient(), Send(QByteArray("\xC0\x00xyz", 5))}));
    ASSERT_TRUE(waitFor([&] { return sink.bytes.size() == 5; }));
    link.stop();
    EXPECT_FALSE(link.isRunning());
    // The explicit length 9 ("end:" and five bytes) keeps the embedded NUL from cutting the string
    // short.
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"start", std::string("end:\xC0\x00xyz", 9)}));
    // The 100 ms pause gives the link time to try again if it would; one accepted connection shows
    // it did not.
    ASSERT_TRUE(server.run({AwaitClose(), Pause(100)}));
    EXPECT_EQ(server.accepted(), 1) << "no new attempt after a stop";
    EXPECT_EQ(states.back(), "stopped");
}

// A sink that cannot keep the bytes (a full disk) stops the link for good.
TEST_F(TncLinkTest, SinkThatCannotKeepTheBytesStopsTheLink) {
    bool failed = false;
    QObject::connect(&link, &TncLink::sinkFailed, [&] { failed = true; });
    // The sink's first streamData returns false.
    sink.keep = false;
    start();
    ASSERT_TRUE(server.run({AwaitClient(), Send("abc")}));
    ASSERT_TRUE(waitFor([&] { return failed; }));
    EXPECT_FALSE(link.isRunning());
    EXPECT_EQ(states.back(), "stopped");
    // After the sink gives up, no streamEnded follows, not even at the stop.
    EXPECT_EQ(sink.calls, std::vector<std::string>{"start"}) << "nothing more is said to a sink that gave up";
    ASSERT_TRUE(server.run({AwaitClose(), Pause(100)}));
    EXPECT_EQ(server.accepted(), 1);
}

// A port whose queue of connections is full drops new ones without an answer: the link gives
// up on the attempt after its timeout and tries again later.
TEST(TncLink, HostThatDoesNotAnswerCountsAsAFailure) {
    // A plain socket on loopback; binding to port 0 lets the system choose the port, which
    // getsockname reads back.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // The test relies on this one unaccepted connection filling the queue of backlog 0, so that
    // the link's attempt gets no answer.
    QTcpSocket filler; // never accepted: it fills the queue
    filler.connectToHost(QHostAddress::LocalHost, ntohs(address.sin_port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return filler.state() == QAbstractSocket::ConnectedState; }, WaitMs));
    RecordingSink sink;
    TncLink link(sink, {20, 80, 300, 1024});
    std::vector<std::string> states;
    QObject::connect(&link, &TncLink::statusChanged,
                     [&](const LinkStatus& s) { states.push_back(LinkStatusText(s).toStdString()); });
    link.start({QStringLiteral("127.0.0.1"), ntohs(address.sin_port)});
    const std::string noAnswer =
        "no answer from 127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + ", retrying in 20 ms";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::find(states.begin(), states.end(), noAnswer) != states.end(); }, WaitMs));
    EXPECT_TRUE(sink.calls.empty());
    link.stop();
    ::close(listener);
}

TEST(TncLink, ReachesAServerOnIpv6) {
    // The scripted server listens on the IPv6 loopback address only, so bytes can arrive only over
    // IPv6.
    KissTcpServer server{QHostAddress(QHostAddress::LocalHostIPv6)};
    ASSERT_TRUE(server.listen()) << server.error().toStdString();
    RecordingSink sink;
    TncLink link(sink, Quick);
    link.start({QStringLiteral("::1"), server.port()});
    ASSERT_TRUE(server.run({AwaitClient(), Send("v6")})) << server.error().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sink.bytes == "v6"; }, WaitMs));
    // The address the link keeps is written back with the IPv6 host in brackets.
    EXPECT_EQ(link.address().text(), QStringLiteral("[::1]:%1").arg(server.port()));
}

} // namespace
} // namespace corvane
