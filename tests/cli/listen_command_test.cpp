// corvane-decode --listen against the scripted KISS TCP server: the log (each frame after a
// timestamp frame of the test's clock), the CSV, the state lines and the summary for streams cut
// anywhere, connections that close, reset or are refused, line noise, IPv6 and a log that is
// continued; the command line's errors and refusals; and the program itself ended by SIGINT and
// SIGTERM, also while it reads the log, and going on when its standard error goes away.

#include "batch_csv.h"
#include "batch_decoder.h"
#include "file_names.h"
#include "files.h"
#include "frame_builder.h"
#include "full_disk.h"
#include "golden.h"
#include "kiss_deframer.h"
#include "kiss_tcp_server.h"
#include "listen_command.h"
#include "signal_process.h"
#include "timestamps.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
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
constexpr qint64 Arrived = 1254730531250;  // the test's clock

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
// Every frame in a stream, as the log records it: deframed and framed again by the test tools,
// each after the timestamp frame of its arrival.
QByteArray Logged(const QByteArray& stream) {
    QByteArray log;
    for (const QByteArray& frame : radiotools::KissFrames(stream))
        log += Timestamp(Arrived) + samplelog::KissFrame(frame);
    return log;
}

QByteArray CalibrationFile() {
    QByteArray text;
    for (int c = 0; c < ShownChannels; ++c)
        text += "C;" + QByteArray::number(c) + ";Ch" + QByteArray::number(c) + ";0;1;0;0;0;0;V;0;10;d\r\n";
    return text + "NOTES\r\n";
}

class ListenTest : public ::testing::Test {
protected:
    void TearDown() override { RemoveContents(dir.path()); } // names that are not UTF-8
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
            forms,
            ListenSetup{
                *address, log, NumberedChannelNames(), Calibrator(calib), Quick, {}, [] { return Arrived; }},
            out, err);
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
    bool refusedFirst; // the server refuses until the client has failed five times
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
    ASSERT_EQ(listening->start(), ListenSession::Started) << errText.toStdString();
    if (c.refusedFirst) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return listening->link().status().failures >= 5; }, WaitMs));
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

    // One line a change of the link: a refusal repeated until the server comes back is one.
    QStringList expected;
    for (const QString& line : c.errLines)
        expected << (line.contains(QLatin1String("%1")) ? line.arg(server.hostPort()) : line);
    EXPECT_EQ(errText.toStdString(), (expected.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString());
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
    const BatchConversion later = ConvertCopy(calib, forms, log);
    EXPECT_TRUE(SameLines(later.csv, ReadFile(csv))) << "the same bytes as the batch decoder's";
    EXPECT_TRUE(SameCounts(later.stats, listening->recording().total())) << "the counts of the log";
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
                       return std::vector<Phase>{{{AwaitClient(), Send(stream)}, Logged(stream)}};
                   },
                   Connected,
                   {2, 1, 0, 3}},
        // The stream cut in two at each place in turn, and sent again each time.
        ListenCase{"EverySplit",
                   QHostAddress::LocalHost,
                   false,
                   {},
                   [] {
                       const QByteArray stream = Short(1) + Other();
                       return std::vector<Phase>{{{AwaitClient(), SendPieces(EverySplit(stream))},
                                                  Logged(Copies(stream, stream.size() - 1))}};
                   },
                   Connected,
                   {Short(1).size() + Other().size() - 1, Short(1).size() + Other().size() - 1, 0,
                    2 * (Short(1).size() + Other().size() - 1)}},
        ListenCase{
            "Bytewise",
            QHostAddress::LocalHost,
            false,
            {},
            [] {
                const QByteArray stream = Full(1) + Short(2);
                return std::vector<Phase>{{{AwaitClient(), SendPieces(Bytewise(stream))}, Logged(stream)}};
            },
            Connected,
            {2, 0, 0, 2}},
        // The frame cut off by the close is neither written nor counted; the next connection
        // brings it whole, once.
        ListenCase{"CloseMidFrame",
                   QHostAddress::LocalHost,
                   false,
                   {},
                   [] {
                       return std::vector<Phase>{
                           {{AwaitClient(), Send(Full(1) + Short(2).left(100))}, Logged(Full(1)), true},
                           {{Close(), AwaitClient(), Send(Short(2))}, Logged(Full(1) + Short(2))}};
                   },
                   {"connecting to %1", "connected to %1", "connection closed, retrying in 20 ms",
                    "connected to %1"},
                   {2, 0, 0, 2}},
        ListenCase{"ResetMidFrame",
                   QHostAddress::LocalHost,
                   false,
                   {},
                   [] {
                       return std::vector<Phase>{
                           {{AwaitClient(), Send(Full(1) + Short(2).left(100))}, Logged(Full(1)), true},
                           {{Reset(), AwaitClient(), Send(Short(2))}, Logged(Full(1) + Short(2))}};
                   },
                   {"connecting to %1", "connected to %1", "connection closed, retrying in 20 ms",
                    "connected to %1"},
                   {2, 0, 0, 2}},
        // Stopped with a frame begun: it is neither written nor counted.
        ListenCase{"StopMidFrame",
                   QHostAddress::LocalHost,
                   false,
                   {},
                   [] {
                       return std::vector<Phase>{
                           {{AwaitClient(), Send(Full(1) + Short(2).left(100))}, Logged(Full(1)), true}};
                   },
                   Connected,
                   {1, 0, 0, 1}},
        // Five refusals and more, said once.
        ListenCase{"RefusedThenRestarted",
                   QHostAddress::LocalHost,
                   true,
                   {},
                   [] {
                       return std::vector<Phase>{{{AwaitClient(), Send(Full(1))}, Logged(Full(1))}};
                   },
                   {"connecting to %1", "connection refused, retrying in 20 ms", "connected to %1"},
                   {1, 0, 0, 1}},
        // A frame too long to decode goes to the log all the same, and is counted as the log
        // will count it.
        ListenCase{"OverlongFrame",
                   QHostAddress::LocalHost,
                   false,
                   {},
                   [] {
                       const QByteArray stream = "\xC0" + QByteArray(3000, 'x') + "\xC0" + Full(1);
                       return std::vector<Phase>{{{AwaitClient(), Send(stream)}, Logged(stream)}};
                   },
                   Connected,
                   {1, 0, 1, 2}},
        // Noise with FEND and FESC in it around the frames: every frame in it, noise included,
        // goes to the log as the test tools' own deframer finds it.
        ListenCase{"Garbage",
                   QHostAddress::LocalHost,
                   false,
                   {},
                   [] {
                       const QByteArray stream =
                           Garbage(300, 7) + Full(1) + Garbage(100, 3) + Short(2) + "\xC0";
                       return std::vector<Phase>{{{AwaitClient(), Send(stream)}, Logged(stream)}};
                   },
                   Connected,
                   {2, 2, 0, 4}},
        ListenCase{"Ipv6",
                   QHostAddress::LocalHostIPv6,
                   false,
                   {},
                   [] {
                       return std::vector<Phase>{{{AwaitClient(), Send(Full(1))}, Logged(Full(1))}};
                   },
                   Connected,
                   {1, 0, 0, 1}},
        ListenCase{"LogContinued",
                   QHostAddress::LocalHost,
                   false,
                   Full(1) + Other(),
                   [] {
                       return std::vector<Phase>{
                           {{AwaitClient(), Send(Short(2))}, Full(1) + Other() + Logged(Short(2))}};
                   },
                   Connected,
                   {2, 1, 0, 1}}),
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
    ::testing::Values(
        UsageCase{"NoLog", {"--listen", "127.0.0.1:8001"}, "No log given.\n"},
        UsageCase{"TwoLogs",
                  {"--listen", "127.0.0.1:8001", "%1/a.kss", "%1/b.kss"},
                  "--listen records into exactly one LOG.\n"},
        UsageCase{"NoPort",
                  {"--listen", "127.0.0.1", "%1/a.kss"},
                  "Bad --listen 127.0.0.1: give HOST:PORT, e.g. 127.0.0.1:8001\n"},
        UsageCase{"NoAddress", {"%1/a.kss", "--listen"}, "Missing value after '--listen'."},
        // Addresses that are none are refused before any lookup.
        UsageCase{"Ipv4OfThreeParts",
                  {"--listen", "1.2.3:8001", "%1/a.kss"},
                  "Bad --listen 1.2.3:8001: 1.2.3 is not an IPv4 address: four numbers from 0 to "
                  "255, e.g. 127.0.0.1\n"},
        UsageCase{"Ipv4PartAbove255",
                  {"--listen", "999.1.1.1:8001", "%1/a.kss"},
                  "Bad --listen 999.1.1.1:8001: 999.1.1.1 is not an IPv4 address: four numbers from "
                  "0 to 255, e.g. 127.0.0.1\n"},
        UsageCase{"PortWithPlus",
                  {"--listen", "radio:+8001", "%1/a.kss"},
                  "Bad --listen radio:+8001: the port must be a number from 1 to 65535\n"},
        UsageCase{"TrailingBlank",
                  {"--listen", "127.0.0.1:8001 ", "%1/a.kss"},
                  "Bad --listen 127.0.0.1:8001 : the port must be a number from 1 to 65535\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    QStringList args;    // after the program's name: "@" the test folder, "HOST" the server
    bool recordingFirst; // this process records into @/pass.kss already
    const char* err;     // "@" the test folder, "%1" this process as a lock names it
};

class ListenRefusal : public ListenTest, public ::testing::WithParamInterface<RefusalCase> {};

// A LOG or a CSV that must not be written is refused before any connection, and every file is
// kept: the file a link points to, the calibration file in use, the CSV of a recording under way.
TEST_P(ListenRefusal, BeforeAnyConnectionAndEveryFileKept) {
    const RefusalCase& c = GetParam();
    KissTcpServer server;
    ASSERT_TRUE(server.listen());
    WriteFile(path("target.kss"), "kept");
    ASSERT_TRUE(QFile::link(path("target.kss"), path("pass-link.kss")));
    WriteFile(path("mycal.csv"), CalibrationFile());
    LiveRecording first(forms);
    if (c.recordingFirst) {
        ASSERT_EQ(first.open({path("pass.kss"), NumberedChannelNames(), Calibrator(calib)}).status,
                  LoadResult::Done);
    }
    const QByteArray csvBefore = ReadFile(path("pass.csv"));
    QStringList args{QStringLiteral("corvane-decode")};
    for (const QString& a : c.args)
        args << QString(a).replace('@', dir.path()).replace(QLatin1String("HOST"), server.hostPort());
    EXPECT_EQ(RunDecodeCommand(args, dir.path(), out, err), 1);
    const QString process = QStringLiteral("corvane_core_tests, process %1 on %2")
                                .arg(QCoreApplication::applicationPid())
                                .arg(QSysInfo::machineHostName());
    EXPECT_EQ(errText.toStdString(),
              QString::fromLatin1(c.err).replace('@', dir.path()).arg(process).toStdString());
    EXPECT_EQ(outText, QString());
    EXPECT_EQ(ReadFile(path("target.kss")), "kept");
    EXPECT_EQ(ReadFile(path("mycal.csv")), CalibrationFile());
    EXPECT_EQ(ReadFile(path("pass.csv")), csvBefore);
    EXPECT_EQ(server.accepted(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ListenRefusal,
    ::testing::Values(
        RefusalCase{
            "LogIsALink",
            {"--listen", "HOST", "@/pass-link.kss"},
            false,
            "Cannot write @/pass-link.kss: it is a symbolic link (to @/target.kss); an output is never "
            "written through a link\n"},
        RefusalCase{"CsvIsTheCalibrationInUse",
                    {"--calibration", "@/mycal.csv", "--listen", "HOST", "@/mycal.kss"},
                    false,
                    "Cannot write @/mycal.csv: it is the calibration file in use (@/mycal.csv)\n"},
        RefusalCase{"LogIsTheCalibrationInUse",
                    {"--calibration", "@/mycal.csv", "--listen", "HOST", "@/mycal.csv"},
                    false,
                    "Cannot write @/mycal.csv: it is the calibration file in use (@/mycal.csv)\n"},
        RefusalCase{"SecondRecorderOfTheLog",
                    {"--listen", "HOST", "@/pass.kss"},
                    true,
                    "Cannot write @/pass.kss: %1 is recording into it or writing its CSV (its lock: "
                    "@/pass.csv.lock)\n"},
        // corvane-decode LOG while LOG is recorded: its CSV is the recording's.
        RefusalCase{
            "ConvertingTheLogBeingRecorded",
            {"@/pass.kss"},
            true,
            "Cannot write @/pass.csv: %1 is recording into it or writing it (its lock: @/pass.csv.lock)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
    const char* name;
    QByteArray log; // the bytes of its name in the test folder
};

class ListenNames : public ListenTest, public ::testing::WithParamInterface<NameCase> {};

// File names are bytes: a LOG whose name is not UTF-8, or is as long as a name can be, is recorded
// into under that very name, and shown with replacement characters.
TEST_P(ListenNames, AreRecordedIntoAsGiven) {
    KissTcpServer server;
    ASSERT_TRUE(server.listen());
    const QByteArray native = NativePath(dir.path()) + '/' + GetParam().log;
    const QString log = PathFromNative(native);
    auto listening = session(server.hostPort(), log);
    ASSERT_EQ(listening->start(), ListenSession::Started) << errText.toStdString();
    ASSERT_TRUE(server.run({AwaitClient(), Send(Full(1))})) << server.error().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listening->recording().total().stored == 1; }, WaitMs));
    EXPECT_EQ(listening->stop(), 0);
    QFile written;
    const int fd = ::open(native.constData(), O_RDONLY);
    ASSERT_GE(fd, 0) << "the log is at its own name";
    ASSERT_TRUE(written.open(fd, QIODevice::ReadOnly, QFile::AutoCloseHandle));
    EXPECT_EQ(written.readAll(), Logged(Full(1)));
    const QByteArray csv = native.chopped(4) + ".csv";
    EXPECT_EQ(::access(csv.constData(), F_OK), 0) << "the CSV is beside it";
    EXPECT_EQ(outText,
              QStringLiteral("%1: 1 telemetry frames stored, 0 other frames ignored, 0 dropped as malformed; "
                             "CSV %2\n")
                  .arg(ShownPath(log), ShownPath(PathFromNative(csv))));
}

INSTANTIATE_TEST_SUITE_P(Names, ListenNames,
                         ::testing::Values(NameCase{"NotUtf8", "st\xe4tion\xff.kss"},
                                           NameCase{"Longest", QByteArray(251, 'l') + ".kss"}),
                         [](const auto& info) { return std::string(info.param.name); });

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
        if (listening->start() != ListenSession::Started) return 3;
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
    const Unstamped frames = SplitTimestamps(recorded);
    EXPECT_TRUE(frames.everyFrameStamped);
    EXPECT_EQ(frames.frames.size() % Full(1).size(), 0) << "whole frames only";
    EXPECT_TRUE(ReadFile(path("pass.csv")).endsWith("\r\n"));
}

struct SignalCase {
    const char* name;
    int signal;
    // Whatever reads the program's standard error goes away first (... 2>&1 | head -2): the
    // connection then closes, the line that says so goes to a closed pipe, and the recording must
    // go on to take the next connection's frame.
    bool standardErrorClosed;
};

class ListenSignal : public ListenTest, public ::testing::WithParamInterface<SignalCase> {};

// The program itself: a signal ends it with everything received written and the summary; each
// frame is dated by the time it arrived.
TEST_P(ListenSignal, EndsWithTheSummaryAndStatusZero) {
    const SignalCase& c = GetParam();
    KissTcpServer server;
    ASSERT_TRUE(server.listen());
    QProcess decode;
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    decode.start(QStringLiteral(CORVANE_DECODE), {"--calibration", path("CorvaneCoef.csv"), "--locale", "C",
                                                  "--listen", server.hostPort(), path("pass.kss")});
    const auto logged = [&](const QByteArray& frames) {
        return QTest::qWaitFor([&] { return SplitTimestamps(ReadFile(path("pass.kss"))).frames == frames; },
                               WaitMs);
    };
    ASSERT_TRUE(server.run({AwaitClient(), Send(Full(1) + Other() + Short(2))}))
        << server.error().toStdString();
    ASSERT_TRUE(logged(Full(1) + Other() + Short(2)));
    QByteArray frames = Full(1) + Other() + Short(2);
    if (c.standardErrorClosed) {
        decode.closeReadChannel(QProcess::StandardError);
        ASSERT_TRUE(server.run({Close(), AwaitClient(), Send(Full(3))})) << server.error().toStdString();
        frames += Full(3);
        ASSERT_TRUE(logged(frames)) << "the recording goes on";
    }
    const Unstamped split = SplitTimestamps(ReadFile(path("pass.kss")));
    EXPECT_TRUE(split.everyFrameStamped);
    for (const qint64 ms : split.times)
        EXPECT_TRUE(ms >= started && ms <= QDateTime::currentMSecsSinceEpoch()) << ms;
    ASSERT_TRUE(testing::SignalProcess(decode, c.signal));
    ASSERT_TRUE(QTest::qWaitFor([&] { return decode.state() == QProcess::NotRunning; }, WaitMs));
    EXPECT_EQ(decode.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(decode.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(decode.readAllStandardOutput()),
              QStringLiteral(
                  "%1: %2 telemetry frames stored, 1 other frames ignored, 0 dropped as malformed; CSV %3\n")
                  .arg(path("pass.kss"))
                  .arg(c.standardErrorClosed ? 3 : 2)
                  .arg(path("pass.csv")));
    if (!c.standardErrorClosed) {
        EXPECT_EQ(QString::fromUtf8(decode.readAllStandardError()),
                  QStringLiteral("connecting to %1\nconnected to %1\n").arg(server.hostPort()));
    }
    EXPECT_TRUE(SameLines(batchCsv(path("pass.kss")), ReadFile(path("pass.csv"))));
    EXPECT_TRUE(server.run({AwaitClose()})) << "the connection is closed";
}

INSTANTIATE_TEST_SUITE_P(Signals, ListenSignal,
                         ::testing::Values(SignalCase{"Sigint", SIGINT, false},
                                           SignalCase{"Sigterm", SIGTERM, false},
                                           SignalCase{"SigtermAfterStandardErrorClosed", SIGTERM, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program replaces the CSV while the recording runs (the lock keeps this program's own
// writers away, not others): the end says so, and how to make the CSV again.
TEST_F(ListenTest, CsvReplacedMeanwhileIsSaidAtTheEnd) {
    KissTcpServer server;
    ASSERT_TRUE(server.listen());
    auto listening = session(server.hostPort(), path("pass.kss"));
    ASSERT_EQ(listening->start(), ListenSession::Started) << errText.toStdString();
    ASSERT_TRUE(server.run({AwaitClient(), Send(Full(1))})) << server.error().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listening->recording().total().stored == 1; }, WaitMs));
    ASSERT_TRUE(QFile::remove(path("pass.csv")));
    WriteFile(path("pass.csv"), "another program's\r\n");
    EXPECT_EQ(listening->stop(), 1);
    EXPECT_TRUE(
        errText.endsWith(QStringLiteral("Cannot keep %1: another program replaced or removed it while it was "
                                        "recorded into; rebuild it with corvane-decode %2\n")
                             .arg(path("pass.csv"), path("pass.kss"))))
        << errText.toStdString();
    EXPECT_EQ(outText, QString()) << "no summary names a CSV that is not the recording's";
}

class ListenSignalWhileReading : public ListenTest, public ::testing::WithParamInterface<int> {};

// A log of a terabyte (sparse: no disk is used) takes minutes to read: a signal meanwhile ends the
// program at once, with the log, its CSV and its folder as they were.
TEST_P(ListenSignalWhileReading, EndsAtOnceAndChangesNothing) {
    KissTcpServer server;
    ASSERT_TRUE(server.listen());
    {
        QFile big(path("big.kss"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(qint64(1) << 40));
    }
    QProcess decode;
    decode.start(QStringLiteral(CORVANE_DECODE), {"--calibration", path("CorvaneCoef.csv"), "--locale", "C",
                                                  "--listen", server.hostPort(), path("big.kss")});
    // The CSV being written, header first, shows that the log is being read.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !QDir(dir.path()).entryList({"big.csv.*"}, QDir::Files).isEmpty(); }, WaitMs));
    ASSERT_TRUE(testing::SignalProcess(decode, GetParam()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return decode.state() == QProcess::NotRunning; }, 10000))
        << "the signal is honoured while the log is read";
    EXPECT_EQ(decode.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(decode.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(decode.readAllStandardError()),
              QStringLiteral("stopped while reading %1; nothing was recorded\n").arg(path("big.kss")));
    EXPECT_EQ(QFileInfo(path("big.kss")).size(), qint64(1) << 40);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"CorvaneCoef.csv", "big.kss"}));
    EXPECT_EQ(server.accepted(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, ListenSignalWhileReading, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) {
                             return std::string(info.param == SIGINT ? "Sigint" : "Sigterm");
                         });

} // namespace
} // namespace corvane
