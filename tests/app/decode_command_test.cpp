// End to end: the corvane-decode program on a generated log, against committed CSV files; its
// arguments as bytes; signals while it converts; inputs whose reads would wait.

#include "files.h"
#include "golden.h"
#include "sample_log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane {
namespace {

using namespace corvane::testing;

struct E2eCase {
    const char* name;
    const char* locale;
    const char* expected; // in tests/data
};

class DecodeCommand : public ::testing::TestWithParam<E2eCase> {};

TEST_P(DecodeCommand, WritesTheExpectedCsv) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile log(dir.filePath("pass.kss"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    samplelog::Options options;
    options.frames = 60;
    options.seed = 2009;
    const samplelog::Summary written = samplelog::WriteSampleLog(log, options);
    log.close();

    QProcess decode;
    decode.setProgram(QStringLiteral(CORVANE_DECODE));
    decode.setArguments({QStringLiteral("--locale"), QLatin1String(GetParam().locale), log.fileName()});
    decode.start();
    ASSERT_TRUE(decode.waitForFinished(60000));
    EXPECT_EQ(decode.exitCode(), 0) << decode.readAllStandardError().toStdString();
    EXPECT_EQ(
        QString::fromUtf8(decode.readAllStandardOutput()),
        QStringLiteral("%1: %2 telemetry frames stored, %3 other frames ignored, %4 dropped as malformed; "
                       "CSV %5\n")
            .arg(log.fileName())
            .arg(written.telemetryFrames)
            .arg(written.otherFrames - written.garbageFrames)
            .arg(written.garbageFrames + written.noiseRuns)
            .arg(dir.filePath("pass.csv")));

    QFile csv(dir.filePath("pass.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(MatchesGolden(GetParam().expected, csv.readAll()));
}

INSTANTIATE_TEST_SUITE_P(Locales, DecodeCommand,
                         ::testing::Values(E2eCase{"German", "de_DE", "pass-de_DE.csv"},
                                           E2eCase{"English", "en_US", "pass-en_US.csv"}),
                         [](const auto& info) { return std::string(info.param.name); });

// corvane-decode run with arguments given as bytes, as a shell gives them, in folder; its
// standard output and error go to files there.
class Program {
public:
    Program(const QString& folder, const std::vector<QByteArray>& arguments) : folder_(folder) {
        std::vector<QByteArray> args{CORVANE_DECODE};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (QByteArray& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, qPrintable(folder + "/out.txt"), O_WRONLY | O_CREAT,
                                         0600);
        posix_spawn_file_actions_addopen(&files, 2, qPrintable(folder + "/err.txt"), O_WRONLY | O_CREAT,
                                         0600);
        if (posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    ~Program() {
        if (running()) ::kill(pid_, SIGKILL);
        if (pid_ > 0 && !ended_) ::waitpid(pid_, &status_, 0);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    // Waits up to ms for the program to end; false when it still runs.
    bool ended(int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!ended_ && clock.elapsed() < ms) {
            ended_ = ::waitpid(pid_, &status_, WNOHANG) == pid_;
            if (!ended_) QThread::msleep(5);
        }
        return ended_;
    }
    bool running() { return pid_ > 0 && !ended(0); }
    int status() const { return status_; }
    QByteArray out() const { return ReadFile(folder_ + "/out.txt"); }
    QByteArray err() const { return ReadFile(folder_ + "/err.txt"); }

private:
    QString folder_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

// The arguments reach the file system as the bytes they are: a log named in Latin-1 is converted,
// its CSV written under its own name, and the summary shows the name with a replacement
// character.
TEST(DecodeProgram, TakesItsArgumentsAsBytes) {
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray log = folder + "/p\xe4ss.kss";
    QFile sample(QStringLiteral(CORVANE_SOURCE_DIR "/data/samples/pass.kss"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray bytes = sample.readAll();
    const int fd = ::open(log.constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
    Program decode(dir.path(), {"--locale", "C", log});
    ASSERT_TRUE(decode.ended(60000));
    EXPECT_TRUE(WIFEXITED(decode.status()) && WEXITSTATUS(decode.status()) == 0)
        << decode.err().toStdString();
    EXPECT_EQ(::access((folder + "/p\xe4ss.csv").constData(), F_OK), 0) << "the CSV under the log's own name";
    EXPECT_TRUE(decode.out().startsWith(folder + "/p\xef\xbf\xbdss.kss: 150 telemetry frames stored"))
        << decode.out().toStdString();
    RemoveContents(dir.path()); // names that are not UTF-8
}

class SignalWhileConverting : public ::testing::TestWithParam<int> {};

// SIGINT or SIGTERM while a log is converted: the program ends as the signal says, and leaves
// neither its temporary file nor the CSV's lock (a log of a terabyte, sparse, keeps it busy).
TEST_P(SignalWhileConverting, LeavesNoTemporaryFile) {
    QTemporaryDir dir;
    {
        QFile big(dir.filePath("big.kss"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(qint64(1) << 40));
    }
    WriteFile(dir.filePath("big.csv"), "the old CSV\r\n");
    Program decode(dir.path(), {"--locale", "C", QFile::encodeName(dir.filePath("big.kss"))});
    QElapsedTimer clock;
    clock.start();
    // The CSV's temporary file, beside its lock.
    const auto writing = [&] { return QDir(dir.path()).entryList({"big.csv.*"}, QDir::Files).size() == 2; };
    while (!writing() && clock.elapsed() < 20000)
        QThread::msleep(2);
    ASSERT_TRUE(decode.running()) << decode.err().toStdString();
    ASSERT_EQ(::kill(decode.pid(), GetParam()), 0);
    ASSERT_TRUE(decode.ended(20000));
    EXPECT_TRUE(WIFSIGNALED(decode.status()) && WTERMSIG(decode.status()) == GetParam());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"big.csv", "big.kss", "err.txt", "out.txt"}));
    EXPECT_EQ(ReadFile(dir.filePath("big.csv")), "the old CSV\r\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileConverting, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) {
                             return std::string(info.param == SIGINT ? "Sigint" : "Sigterm");
                         });

struct BlockingCase {
    const char* name;
    std::vector<QByteArray> arguments; // "@" for the test folder
    int status;
    const char* err; // the start of standard error; "@" for the test folder
};

class InputsThatWouldWait : public ::testing::TestWithParam<BlockingCase> {};

// /proc/kmsg is a regular file to the system, whose reads wait for the kernel's next message: a
// link to it, as a log or as the calibration table, fails at once instead of holding the program.
TEST_P(InputsThatWouldWait, FailAtOnce) {
    const int kmsg = ::open("/proc/kmsg", O_RDONLY | O_NONBLOCK);
    if (kmsg < 0) GTEST_SKIP() << "/proc/kmsg cannot be read here: " << qt_error_string(errno).toStdString();
    ::close(kmsg);
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::link("/proc/kmsg", dir.filePath("kmsg.kss")));
    ASSERT_TRUE(QFile::link("/proc/kmsg", dir.filePath("kmsg.csv.cal")));
    WriteFile(dir.filePath("pass.kss"), QByteArray());
    std::vector<QByteArray> arguments;
    for (const QByteArray& a : GetParam().arguments)
        arguments.push_back(QByteArray(a).replace('@', QFile::encodeName(dir.path())));
    Program decode(dir.path(), arguments);
    ASSERT_TRUE(decode.ended(20000)) << "it waits on the link's target";
    EXPECT_TRUE(WIFEXITED(decode.status()) && WEXITSTATUS(decode.status()) == GetParam().status);
    EXPECT_TRUE(
        decode.err().startsWith(QByteArray(GetParam().err).replace('@', QFile::encodeName(dir.path()))))
        << decode.err().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Links, InputsThatWouldWait,
    ::testing::Values(
        BlockingCase{"Log", {"@/kmsg.kss"}, 1, "Cannot read @/kmsg.kss: Resource temporarily unavailable\n"},
        // What it reads first (messages the kernel has waiting) is no table: either way
        // it fails.
        BlockingCase{"Calibration",
                     {"--calibration", "@/kmsg.csv.cal", "@/pass.kss"},
                     2,
                     "Open Error: The following error with CORVANECOEF.CSV occured: \nError # "}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane
