// corvane-decode --listen against the scripted KISS TCP server: the log, the CSV, the state lines
// and the summary for streams cut anywhere, connections that close, reset or are refused, line
// noise, IPv6 and a log that is continued; the command line's errors; and the program itself
// ended by SIGINT and SIGTERM.

#include "batch_csv.h"
#include "batch_decoder.h"
#include "files.h"
#include "frame_builder.h"
#include "full_disk.h"
#include "golden.h"
#include "kiss_deframer.h"
#include "kiss_tcp_server.h"
#include "listen_command.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane {
namespace {

using namespace corvane::testing;
using namespace corvane::testing::script;

constexpr int WaitMs = 20000;
constexpr LinkTiming Quick{20, 80, 5000, 64 * 1024};
constexpr std::uint32_t Oct5 = 1254730530; // 2009-10-05 08:15:30

QByteArray Full(int k) {
    return Kiss(Frame(Triples(78), Oct5 + 60u * std::uint32_t(k)));
}
QByteArray Short(int k) {
    return Kiss(Frame(Triples(55), Oct5 + 60u * std::uint32_t(k)));
}
QByteArray Other() {
    return Kiss(Frame(Triples(4), Oct5, 0, "APRS", 0, "N0CALL", 0));
}
QByteArray Copies(const QByteArray& bytes, qsizetype count) {
    return bytes.repeated(count);
}
// Every frame in a stream, as the log records it: deframed and framed again by the test tools.
QByteArray Reframed(const QByteArray& stream) {
    QByteArray log;
    for (const QByteArray& frame : radiotools::KissFrames(stream))
        log += samplelog::KissFrame(frame);
    return log;
}

QByteArray CalibrationFile() {
    QByteArray text;
    for (int c = 0; c < ShownChannels; ++c)
        text += "C;" + QByteArray::number(c) + ";Ch" + QByteArray::number(c) + ";0;1;0;0;0;0;V;0;10;d\r\n";
    return text + "NOTES\r\n";
}

// The lines of a text, each run of equal lines as one: a wait that is repeated until a server
// comes back says the same thing each time.
QStringList DistinctLines(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (lines.isEmpty() || lines.last() != line) lines << line;
    return lines;
}

class ListenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        WriteFile(dir.filePath("CorvaneCoef.csv"), CalibrationFile());
        for (int c = 0; c < ChannelSlots; ++c)
            calib[std::size_t(c)].A1 = 1;
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    std::unique_ptr<ListenSession> session(const QString& hostPort, const QString& log) {
        const auto address = ParseTncAddress(hostPort, nullptr);
        EXPECT_TRUE(address.has_value()) << hostPort.toStdString();
        return std::make_unique<ListenSession>(
            forms, ListenSetup{*address, log, NumberedChannelNames(), Calibrator(calib), Quick}, out, err);
    }
    bool errSays(const QString& line) {
        return QTest::qWaitFor([&] { return errText.contains(line + QLatin1Char('\n')); }, WaitMs);
    }
    QByteArray batchCsv(const QString& log) const { return BatchCsv(calib, forms, log); }

    QTemporaryDir dir;
    CalibTable calib;
    const TextForms forms{QLocale::c()};
    QString outText, errText;
    QTextStream out{&outText}, err{&errText};
};

struct Phase {
    ServerScript steps;
    QByteArray log;        // the log once the client has taken in what the steps sent
    bool midFrame = false; // and has begun a frame it has not seen the end of
};

struct ListenCase {
    const char* name;
    QHostAddress::SpecialAddress address;
    bool refusedFirst; // the server refuses until the client has waited three times
    QByteArray before; // the log before; empty: there is none
    std::function<std::vector<Phase>()> phases;
    QStringList errLines; // %1: the server's HOST:PORT
    LogStats total;       // in the summary at the stop
};

class ListenCommand : public ListenTest, public ::testing::WithParamInterface<ListenCase> {};

TEST_P(ListenCommand, RecordsTheLogAndTheCsvAndSaysEachChange) {
    const ListenCase& c = GetParam();
    KissTcpServer server{QHostAddress(c.address)};
    server.setPace(1);
    ASSERT_TRUE(server.listen()) << server.error().toStdString();
    if (c.refusedFirst) {
        ASSERT_TRUE(server.run({Refuse()}));
    }
    const QString log = path("pass.kss");
    if (!c.before.isEmpty()) WriteFile(log, c.before);

    auto listening = session(server.hostPort(), log);
    ASSERT_TRUE(listening->start()) << errText.toStdString();
    if (c.refusedFirst) {
        ASSERT_TRUE(errSays(QStringLiteral("connection refused, retrying in 80 ms")))
            << errText.toStdString();
        ASSERT_TRUE(server.run({Restart()})) << server.error().toStdString();
    }
    for (const Phase& phase : c.phases()) {
        ASSERT_TRUE(server.run(phase.steps)) << server.error().toStdString();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return ReadFile(log) == phase.log && (!phase.midFrame || listening->recording().midFrame());
            },
            WaitMs))
            << ReadFile(log).size() << " bytes in the log, " << phase.log.size() << " expected";
    }
    EXPECT_EQ(listening->stop(), 0);

    QStringList expected;
    for (const QString& line : c.errLines)
        expected << (line.contains(QLatin1String("%1")) ? line.arg(server.hostPort()) : line);
    EXPECT_EQ(DistinctLines(errText).join(QLatin1Char('\n')).toStdString(),
              expected.join(QLatin1Char('\n')).toStdString());
    const QString csv = path("pass.csv");
    EXPECT_EQ(outText.toStdString(),
              QStringLiteral("%1: %2 telemetry frames stored, %3 other frames ignored, %4 dropped as "
                             "malformed; CSV %5\n")
                  .arg(log)
                  .arg(c.total.stored)
                  .arg(c.total.ignored)
                  .arg(c.total.dropped)
                  .arg(csv)
                  .toStdString());
    EXPECT_EQ(ReadFile(csv).count('\n'), c.total.stored + 1);
    EXPECT_TRUE(SameLines(batchCsv(log), ReadFile(csv))) << "the same bytes as the batch decoder's";
}

const QStringList Connected = {"connecting to %1", "connected to %1"};

INSTANTIATE_TEST_SUITE_P(
    Streams, ListenCommand,
    ::testing::Values(
        ListenCase{"Whole",
                   QHostAddress::LocalHost,
                   false,
                   {},
                   [] {
                       const QByteArray stream = Full(1) + Other() + Short(2);
                       return std::vector<Phase>{{{AwaitClient(), Send(stream)}, stream}};
                   },
                   Connected,
                   {2, 1, 0}},
        // The stream cut in two at each place in turn, and sent again each time.
        ListenCase{"EverySplit",
                   QHostAddress::LocalHost,
                   false,
                   {},
                   [] {
                       const QByteArray stream = Short(1) + Other();
                       return std::vector<Phase>{{{AwaitClient(), SendPieces(EverySplit(stream))},
                                                  Copies(stream, stream.size() - 1)}};
                   },
                   Connected,
                   {Short(1).size() + Other().size() - 1, Short(1).size() + Other().size() - 1, 0}},
        ListenCase{"Bytewise",
                   QHostAddress::LocalHost,
                   false,
                   {},
                   [] {
                       const QByteArray stream = Full(1) + Short(2);
                       return std::vector<Phase>{{{AwaitClient(), SendPieces(Bytewise(stream))}, stream}};
                   },
                   Connected,
                   {2, 0, 0}},
        // The frame cut off by the close is dropped; the next connection brings it whole, once.
        ListenCase{"CloseMidFrame",
                   QHostAddress::LocalHost,
                   false,
                   {},
                   [] {
                       return std::vector<Phase>{
                           {{AwaitClient(), Send(Full(1) + Short(2).left(100))}, Full(1), true},
                           {{Close(), AwaitClient(), Send(Short(2))}, Full(1) + Short(2)}};
                   },
                   {"connecting to %1", "connected to %1", "connection closed, retrying in 20 ms",
                    "connected to %1"},
                   {2, 0, 1}},
        ListenCase{"ResetMidFrame",
                   QHostAddress::LocalHost,
                   false,
                   {},
                   [] {
                       return std::vector<Phase>{
                           {{AwaitClient(), Send(Full(1) + Short(2).left(100))}, Full(1), true},
                           {{Reset(), AwaitClient(), Send(Short(2))}, Full(1) + Short(2)}};
                   },
                   {"connecting to %1", "connected to %1", "connection closed, retrying in 20 ms",
                    "connected to %1"},
                   {2, 0, 1}},
        // Stopped with a frame begun: it is dropped and counted, and never written.
        ListenCase{"StopMidFrame",
                   QHostAddress::LocalHost,
                   false,
                   {},
                   [] {
                       return std::vector<Phase>{
                           {{AwaitClient(), Send(Full(1) + Short(2).left(100))}, Full(1), true}};
                   },
                   Connected,
                   {1, 0, 1}},
        ListenCase{"RefusedThenRestarted",
                   QHostAddress::LocalHost,
                   true,
                   {},
                   [] {
                       return std::vector<Phase>{{{AwaitClient(), Send(Full(1))}, Full(1)}};
                   },
                   {"connecting to %1", "connection refused, retrying in 20 ms",
                    "connection refused, retrying in 40 ms", "connection refused, retrying in 80 ms",
                    "connected to %1"},
                   {1, 0, 0}},
        // Noise with FEND and FESC in it around the frames: every frame in it, noise included,
        // goes to the log as the test tools' own deframer finds it.
        ListenCase{"Garbage",
                   QHostAddress::LocalHost,
                   false,
                   {},
                   [] {
                       const QByteArray stream =
                           Garbage(300, 7) + Full(1) + Garbage(100, 3) + Short(2) + "\xC0";
                       return std::vector<Phase>{{{AwaitClient(), Send(stream)}, Reframed(stream)}};
                   },
                   Connected,
                   {2, 2, 0}},
        ListenCase{"Ipv6",
                   QHostAddress::LocalHostIPv6,
                   false,
                   {},
                   [] {
                       return std::vector<Phase>{{{AwaitClient(), Send(Full(1))}, Full(1)}};
                   },
                   Connected,
                   {1, 0, 0}},
        ListenCase{
            "LogContinued",
            QHostAddress::LocalHost,
            false,
            Full(1) + Other(),
            [] {
                return std::vector<Phase>{{{AwaitClient(), Send(Short(2))}, Full(1) + Other() + Short(2)}};
            },
            Connected,
            {2, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct UsageCase {
    const char* name;
    QStringList args; // after the program's name; %1: a log in the test's folder
    const char* err;
};

class ListenUsage : public ListenTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(ListenUsage, IsAnErrorThatWritesNothing) {
    QStringList args{QStringLiteral("corvane-decode")};
    for (const QString& a : GetParam().args)
        args << (a.contains(QLatin1String("%1")) ? a.arg(dir.path()) : a);
    EXPECT_EQ(RunDecodeCommand(args, dir.path(), out, err), 2);
    EXPECT_TRUE(errText.startsWith(QLatin1String(GetParam().err))) << errText.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"CorvaneCoef.csv"});
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ListenUsage,
    ::testing::Values(UsageCase{"NoLog", {"--listen", "127.0.0.1:8001"}, "No log given.\n"},
                      UsageCase{"TwoLogs",
                                {"--listen", "127.0.0.1:8001", "%1/a.kss", "%1/b.kss"},
                                "--listen records into exactly one LOG.\n"},
                      UsageCase{"NoPort",
                                {"--listen", "127.0.0.1", "%1/a.kss"},
                                "Bad --listen 127.0.0.1: give HOST:PORT, e.g. 127.0.0.1:8001\n"},
                      UsageCase{"NoAddress", {"%1/a.kss", "--listen"}, "Missing value after '--listen'."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListenTest, LogThatIsALinkIsRefusedBeforeAnyConnection) {
    KissTcpServer server;
    ASSERT_TRUE(server.listen());
    WriteFile(path("target.kss"), "kept");
    ASSERT_TRUE(QFile::link(path("target.kss"), path("pass.kss")));
    EXPECT_EQ(RunDecodeCommand({"corvane-decode", "--listen", server.hostPort(), path("pass.kss")},
                               dir.path(), out, err),
              1);
    EXPECT_EQ(errText, QStringLiteral("Cannot write %1: it is a symbolic link\n").arg(path("pass.kss")));
    EXPECT_EQ(outText, QString());
    EXPECT_EQ(ReadFile(path("target.kss")), "kept");
    EXPECT_FALSE(QFileInfo::exists(path("pass.csv")));
    EXPECT_EQ(server.accepted(), 0);
}

// A full disk, made with a file-size limit in a child process: the session stops taking frames,
// says why and ends with status 1; the files end in a whole frame and a whole line.
TEST_F(ListenTest, FailedWriteEndsTheSessionWithStatusOne) {
    const QString log = path("pass.kss");
    const int status = ExitStatusOnAFullDisk(4000, [&] {
        KissTcpServer server;
        bool failed = false;
        if (!server.listen()) return 2;
        auto listening = session(server.hostPort(), log);
        QObject::connect(listening.get(), &ListenSession::failed, [&] { failed = true; });
        if (!listening->start()) return 3;
        QByteArray frames;
        for (int k = 1; k <= 20; ++k)
            frames += Full(k);
        server.run(
            {AwaitClient(), SendPieces({frames.left(1000), frames.mid(1000, 1000), frames.mid(2000)})});
        if (!QTest::qWaitFor([&] { return failed; }, WaitMs)) return 4;
        const int stopped = listening->stop();
        const bool said =
            errText.contains(QStringLiteral("Cannot write ")) && errText.contains("File too large");
        if (!said) fprintf(stderr, "%s\n", qPrintable(errText));
        return stopped == 1 && said && outText.isEmpty() ? 0 : 5;
    });
    ASSERT_NE(status, -1) << "the child ended by a signal";
    EXPECT_EQ(status, 0) << "status 1, the reason on standard error, no summary";
    const QByteArray recorded = ReadFile(log);
    EXPECT_TRUE(recorded.endsWith('\xC0'));
    EXPECT_EQ(recorded.size() % Full(1).size(), 0) << "whole frames only";
    EXPECT_TRUE(ReadFile(path("pass.csv")).endsWith("\r\n"));
}

class ListenSignal : public ListenTest, public ::testing::WithParamInterface<int> {};

// The program itself: a signal ends it with everything received written and the summary.
TEST_P(ListenSignal, EndsWithTheSummaryAndStatusZero) {
    KissTcpServer server;
    ASSERT_TRUE(server.listen());
    QProcess decode;
    decode.start(QStringLiteral(CORVANE_DECODE), {"--calibration", path("CorvaneCoef.csv"), "--locale", "C",
                                                  "--listen", server.hostPort(), path("pass.kss")});
    ASSERT_TRUE(server.run({AwaitClient(), Send(Full(1) + Other() + Short(2))}))
        << server.error().toStdString();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ReadFile(path("pass.kss")) == Full(1) + Other() + Short(2); }, WaitMs));
    ASSERT_EQ(::kill(pid_t(decode.processId()), GetParam()), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return decode.state() == QProcess::NotRunning; }, WaitMs));
    EXPECT_EQ(decode.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(decode.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(decode.readAllStandardOutput()),
              QStringLiteral(
                  "%1: 2 telemetry frames stored, 1 other frames ignored, 0 dropped as malformed; CSV %2\n")
                  .arg(path("pass.kss"), path("pass.csv")));
    EXPECT_EQ(QString::fromUtf8(decode.readAllStandardError()),
              QStringLiteral("connecting to %1\nconnected to %1\n").arg(server.hostPort()));
    EXPECT_TRUE(SameLines(batchCsv(path("pass.kss")), ReadFile(path("pass.csv"))));
    EXPECT_TRUE(server.run({AwaitClose()})) << "the connection is closed";
}

INSTANTIATE_TEST_SUITE_P(Signals, ListenSignal, ::testing::Values(SIGINT, SIGTERM), [](const auto& info) {
    return std::string(info.param == SIGINT ? "Sigint" : "Sigterm");
});

} // namespace
} // namespace corvane
