/*
 * Tests of the batch decode command: each case writes a calibration table and KISS logs into a
 * temporary folder, calls RunDecodeCommand with that folder as the program's own folder and with
 * captured output and error streams, then checks the exit status, the exact messages and the CSV
 * files left on disk. The fixture's pass() supplies one log whose summary is always 2 stored, 1
 * other and 1 malformed, so the expected summary text is the same in every test. Parameterised
 * suites reuse the fixture for refused targets, byte file names and channel values that overflow a
 * double.
 */
#include "batch_decoder.h"
#include "csv_writer.h"
#include "file_names.h"
#include "files.h"
#include "frame_builder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {
namespace {

using namespace corvane::testing;

class BatchDecoderTest : public ::testing::Test {
protected:
    void TearDown() override { RemoveContents(dir.path()); } // names that are not UTF-8
    // The default calibration goes into the test folder because run() names that folder as the
    // program's folder, which is where the command looks when no --calibration is given. Each
    // channel line has offset 0.5 and factor 0.01, so a raw reading of 100 is written as 1.50.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QByteArray calibration;
        for (int c = 0; c < ShownChannels; ++c)
            calibration +=
                QStringLiteral("C;%1;Ch%1;0.5;0.01;0;0;0;0;V;0;10;Channel %1\r\n").arg(c).toLatin1();
        write("CorvaneCoef.csv", calibration + "NOTES\r\n");
    }
    // Returns the full path of the written file, so a test can pass it straight to run().
    QString write(const char* name, const QByteArray& bytes) {
        return WriteFile(dir.filePath(QLatin1String(name)), bytes);
    }
    QByteArray read(const QString& path) { return ReadFile(path); }
    // Both streams are cleared on every call, so each call's messages can be compared exactly even
    // when a test calls run several times.
    int run(QStringList args) {
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        // The program name goes first, as argv[0] would, so the options and logs follow it.
        args.prepend(QStringLiteral("corvane-decode"));
        return RunDecodeCommand(args, dir.path(), o, e);
    }
    // The leading noise bytes and the three extra frames exercise the skipped, ignored and
    // malformed paths. The two telemetry frames carry timestamps 30 seconds apart, which gives two
    // CSV rows.
    QByteArray pass() {
        return "noise" + Kiss(Frame(Triples(78), 1254730530)) + Kiss(Frame(Triples(55), 1254730560)) +
               Kiss(Frame(Triples(4), 0, 0, "APRS", 0, "N0CALL", 0)) + Kiss(QByteArray::fromHex("00c0"));
    }
    QTemporaryDir dir;
    QString out, err;
};

// Logs named .kss and .log both get a .csv beside them. The same bytes give the same CSV, which
// checks that the extension does not change the decoding.
TEST_F(BatchDecoderTest, WritesTheCsvBesideEachLogAndSummarises) {
    const QString a = write("a.kss", pass());
    const QString b = write("b.log", pass());
    // With de_DE the CSV uses a comma as the decimal separator and a day-first date.
    EXPECT_EQ(run({"--locale", "de_DE", a, b}), 0) << err.toStdString();
    EXPECT_EQ(out,
              QStringLiteral("%1: 2 telemetry frames stored, 1 other frames ignored, 1 dropped as malformed; "
                             "CSV %2\n%3: 2 telemetry frames stored, 1 other frames ignored, 1 dropped as "
                             "malformed; CSV %4\n")
                  .arg(a, dir.filePath("a.csv"), b, dir.filePath("b.csv")));
    const QByteArray csv = read(dir.filePath("a.csv"));
    EXPECT_TRUE(csv.startsWith("Time;Ch0;Ch1;"));
    EXPECT_TRUE(csv.contains("\r\n05.10.2009 08:15:30;1,50;1,51;")); // 0.5 + 0.01 x raw 100
    // Both logs hold the same bytes, so their CSVs must be equal byte for byte.
    EXPECT_EQ(csv, read(dir.filePath("b.csv")));
}

// The second calibration line has a word where a number belongs. The whole run fails with the
// numbered error, and no CSV is written even for a good log.
TEST_F(BatchDecoderTest, CalibrationFailureWritesNothing) {
    const QString log = write("a.kss", pass());
    write("bad.csv", "C;1;A;0;1;0;0;0;0;V;0;1;d\r\nC;2;B;0;zero;0;0;0;0;V;0;1;d\r\n");
    EXPECT_NE(run({"--calibration", dir.filePath("bad.csv"), log}), 0);
    EXPECT_EQ(err, "Open Error: The following error with CORVANECOEF.CSV occured: \nError # 5\n"
                   "line 2: field 4 is not a number\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("a.csv")));
}

// Without the default table the run fails with error 1, and the message names the path it tried in
// the program's folder.
TEST_F(BatchDecoderTest, MissingDefaultCalibrationIsReported) {
    QFile::remove(dir.filePath("CorvaneCoef.csv"));
    const QString log = write("a.kss", pass());
    EXPECT_NE(run({log}), 0);
    EXPECT_TRUE(err.contains("Error # 1")) << err.toStdString();
    // An empty --calibration means the file beside the program too.
    EXPECT_EQ(run({"--calibration", "", log}), 2);
    EXPECT_TRUE(err.contains("Error # 1\ncannot open " + dir.filePath("CorvaneCoef.csv")))
        << err.toStdString();
}

// One missing log and one log whose CSV name is the log itself. Both are reported, the run ends
// with status 1, and the remaining log is still converted.
TEST_F(BatchDecoderTest, BadLogsAreReportedAndTheOthersStillConverted) {
    const QString good = write("good.kss", pass());
    const QString selfCsv = write("self.csv", pass());
    const QString missing = dir.filePath("missing.kss");
    EXPECT_EQ(run({missing, selfCsv, good}), 1);
    EXPECT_TRUE(err.contains("Cannot read " + missing)) << err.toStdString();
    EXPECT_TRUE(err.contains("Cannot write " + selfCsv + ": it is the log being read")) << err.toStdString();
    // The refused log keeps its exact bytes, so nothing was written over it.
    EXPECT_EQ(read(selfCsv), pass());
    EXPECT_TRUE(out.startsWith(good + ": 2 telemetry frames stored"));
    EXPECT_TRUE(QFile::exists(dir.filePath("good.csv")));
}

// Files a run must never replace with a CSV: the calibration table in use, and the CSV an
// earlier log of the same run wrote. The log is reported (exit status 1), the others go on.
struct KeptCase {
    const char* name;
    std::vector<const char*> arguments; // "@" stands for the test folder
    // Expected exit status: 1 when a log is refused, 0 when every log converted.
    int status;
    const char* error;   // "@" for the test folder
    const char* kept;    // a file whose bytes stay as they were before the run
    int csvLinesWritten; // summary lines on standard output
};

// Reuses the batch fixture, so each case starts with the default calibration in the folder.
class BatchDecoderKeeps : public BatchDecoderTest, public ::testing::WithParamInterface<KeptCase> {};

// a.txt has one more frame than a.kss, so a CSV from it would differ from a.kss's. cal.kss would
// map onto cal.csv, and CorvaneCoef.kss onto the default calibration.
TEST_P(BatchDecoderKeeps, FilesTheRunReliesOn) {
    const KeptCase& c = GetParam();
    write("a.kss", pass());
    write("a.txt", pass() + Kiss(Frame(Triples(78), 1254730590)));
    write("cal.kss", pass());
    const QByteArray calibration = read(dir.filePath("CorvaneCoef.csv"));
    write("cal.csv", calibration);
    write("CorvaneCoef.kss", pass());
    QStringList args;
    for (const char* a : c.arguments)
        args << QString::fromLatin1(a).replace('@', dir.path());
    const QString kept = dir.filePath(QLatin1String(c.kept));
    const QByteArray before = read(kept);
    EXPECT_EQ(run(args), c.status);
    EXPECT_EQ(err.toStdString(), QString::fromLatin1(c.error).replace('@', dir.path()).toStdString());
    // The protected file must be byte-for-byte what it was before the run.
    EXPECT_EQ(read(kept), before);
    // Each converted log prints one summary line, so the newline count is the number of CSVs
    // written.
    EXPECT_EQ(out.count(QLatin1Char('\n')), c.csvLinesWritten);
}

// CalibrationGiven refuses cal.kss because its CSV is the table given with --calibration.
// CalibrationBesideTheProgram refuses CorvaneCoef.kss but still converts a.kss, hence one line.
// TheSameLogTwice converts the same log twice with status 0, since both runs write the same CSV.
INSTANTIATE_TEST_SUITE_P(
    Runs, BatchDecoderKeeps,
    ::testing::Values(
        KeptCase{"CalibrationGiven",
                 {"--calibration", "@/cal.csv", "@/cal.kss"},
                 1,
                 "Cannot write @/cal.csv: it is the calibration file in use (@/cal.csv)\n",
                 "cal.csv",
                 0},
        KeptCase{"CalibrationBesideTheProgram",
                 {"@/CorvaneCoef.kss", "@/a.kss"},
                 1,
                 "Cannot write @/CorvaneCoef.csv: it is the calibration file in use (@/CorvaneCoef.csv)\n",
                 "CorvaneCoef.csv",
                 1},
        KeptCase{"TheSameLogTwice", {"@/a.kss", "@/a.kss"}, 0, "", "a.kss", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// a.kss and a.txt both map to a.csv: the second is refused, naming both, and the first stays.
TEST_F(BatchDecoderTest, SecondLogOfARunWithTheSameCsvIsRefused) {
    // Both logs map to a.csv. The first writes it, and the second is refused with a message that
    // names both logs.
    const QString a = write("a.kss", pass());
    const QString txt = write("a.txt", pass() + Kiss(Frame(Triples(78), 1254730590)));
    EXPECT_EQ(run({a, txt}), 1);
    EXPECT_EQ(err.toStdString(),
              QStringLiteral("Cannot write %1: %2 wrote it earlier in this run, and %3 maps to the "
                             "same file\n")
                  .arg(dir.filePath("a.csv"), a, txt)
                  .toStdString());
    // Three line ends means a.txt's extra frame never reached the CSV.
    EXPECT_EQ(read(dir.filePath("a.csv")).count("\r\n"), 3); // the header and a.kss's two frames
    EXPECT_TRUE(out.startsWith(a + ": 2 telemetry frames stored"));
}

TEST_F(BatchDecoderTest, UsageErrorsAndHelp) {
    EXPECT_EQ(run({}), 2);
    EXPECT_TRUE(err.contains("No log given"));
    EXPECT_EQ(run({"--bogus", "x"}), 2);
    EXPECT_EQ(run({"--locale", "xx_YY", write("a.kss", pass())}), 2);
    EXPECT_EQ(err, "Unknown locale: xx_YY\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("a.csv")));
    EXPECT_EQ(run({"--locale", "C", write("a.kss", pass())}), 0);
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_TRUE(out.contains("--calibration <FILE>"));
    EXPECT_TRUE(out.contains("--locale <NAME>"));
    EXPECT_TRUE(out.contains("--version"));
}

struct NameCase {
    const char* name;
    QByteArray folder; // in the test folder; empty: the test folder itself
    // The raw bytes of the log's name, used as they are by the POSIX calls below.
    QByteArray log;
    QByteArray csv;
};

class BatchNames : public BatchDecoderTest, public ::testing::WithParamInterface<NameCase> {};

// File names are bytes: a log whose name (or folder) is not UTF-8, or is as long as a name can be,
// is read under that very name and its CSV written beside it; messages show replacement
// characters.
TEST_P(BatchNames, AreReadAndWrittenAsGiven) {
    const NameCase& c = GetParam();
    // Works in native bytes throughout, so a name that is not UTF-8 reaches the file system
    // unchanged.
    QByteArray folder = NativePath(dir.path());
    if (!c.folder.isEmpty()) {
        folder += '/' + c.folder;
        // mkdir with the raw bytes creates the folder whose name is not UTF-8.
        ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    }
    const QByteArray log = folder + '/' + c.log, csv = folder + '/' + c.csv;
    // O_EXCL makes creation fail if the name already exists, so each case writes a fresh log.
    const int fd = ::open(log.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray bytes = pass();
    ASSERT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
    // PathFromNative turns the bytes into the QString form that the command maps back to the same
    // bytes.
    EXPECT_EQ(run({PathFromNative(log)}), 0) << err.toStdString();
    EXPECT_EQ(out,
              QStringLiteral("%1: 2 telemetry frames stored, 1 other frames ignored, 1 dropped as malformed; "
                             "CSV %2\n")
                  .arg(ShownPath(PathFromNative(log)), ShownPath(PathFromNative(csv))));
    struct stat st {};
    ASSERT_EQ(::stat(csv.constData(), &st), 0) << "the CSV beside the log, under the log's own name";
    EXPECT_GT(st.st_size, 0);
    // The CSV is written under a lock file named after it. That lock must be gone once the run
    // ends.
    EXPECT_EQ(::access((csv + ".lock").constData(), F_OK), -1) << "no lock left";
}

// 251 bytes plus ".kss" is 255, as is 250 bytes plus one byte 0xff and ".kss". The CSV name has
// the same length, because only the extension changes.
INSTANTIATE_TEST_SUITE_P(Names, BatchNames,
                         ::testing::Values(NameCase{"NotUtf8", "", "bad\xff.kss", "bad\xff.csv"},
                                           NameCase{"FolderNotUtf8", "st\xe4tion", "pass.kss", "pass.csv"},
                                           NameCase{"Longest", "", QByteArray(251, 'l') + ".kss",
                                                    QByteArray(251, 'l') + ".csv"},
                                           NameCase{"LongestNotUtf8", "", QByteArray(250, 'l') + "\xff.kss",
                                                    QByteArray(250, 'l') + "\xff.csv"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A name that is not UTF-8 and names no file: the message names it, with a replacement character.
TEST_F(BatchDecoderTest, MissingLogWithAByteNameIsShownWithAReplacementCharacter) {
    // The missing name ends in byte 0xff. The message shows it as U+FFFD, followed by the system's
    // error text.
    EXPECT_EQ(run({PathFromNative(NativePath(dir.path()) + "/gone\xff.kss")}), 1);
    EXPECT_EQ(err,
              QStringLiteral("Cannot read %1/gone\uFFFD.kss: No such file or directory\n").arg(dir.path()));
}

struct BeyondCase {
    const char* name;
    std::map<int, std::pair<const char*, const char*>> huge; // channel: its A4 and A5
    const char* err;                                         // "@" for the log
    // A run of CSV fields that must appear: the channel before, the affected channel and the
    // channel after.
    const char* inCsv;
};

class ValuesBeyondANumber : public BatchDecoderTest, public ::testing::WithParamInterface<BeyondCase> {};

// Coefficients that take a channel beyond what a number holds (raw readings of 100 and more to the
// fourth and fifth power): the CSV is written as it always was, and each such channel is said once
// on standard error, with the first frame and the value written.
TEST_P(ValuesBeyondANumber, AreSaidOnceAChannel) {
    const BeyondCase& c = GetParam();
    QByteArray calibration;
    for (int ch = 0; ch < ShownChannels; ++ch) {
        const auto huge = c.huge.find(ch);
        const bool isHuge = huge != c.huge.end();
        // Only the channels named in the case get the huge A4 and A5. For every other channel both
        // are 0, so its values stay those of the default table.
        calibration += QStringLiteral("C;%1;Ch%1;0.5;0.01;0;0;%2;%3;V;0;10;Channel %1\r\n")
                           .arg(ch)
                           .arg(QLatin1String(isHuge ? huge->second.first : "0"))
                           .arg(QLatin1String(isHuge ? huge->second.second : "0"))
                           .toLatin1();
    }
    write("huge.csv", calibration);
    const QString log = write("a.kss", pass());
    // From the expected CSV, channel 7 reads 107 raw, since its neighbours give 1.56 and 1.58. 107
    // to the fifth power is about 1.4e10, so an A5 of 1e300 gives about 1.4e310, beyond a double's
    // largest value, and the channel is written as inf. With an A4 of 1e305 and an A5 of -1e300,
    // the two terms become inf and -inf, and their sum is nan.
    EXPECT_EQ(run({"--calibration", dir.filePath("huge.csv"), log}), 0);
    // '@' is replaced by the log's path, because every message starts with the log it concerns.
    EXPECT_EQ(err.toStdString(), QString::fromLatin1(c.err).replace('@', log).toStdString());
    EXPECT_TRUE(read(dir.filePath("a.csv")).contains(c.inCsv)) << "written as the CSV always wrote it";
}

INSTANTIATE_TEST_SUITE_P(
    Coefficients, ValuesBeyondANumber,
    ::testing::Values(
        BeyondCase{"Overflow",
                   {{7, {"0", "1e300"}}},
                   "@: channel 7 (Ch7) is beyond what a number holds from frame 1 on (written as inf): "
                   "check its coefficients in the calibration file\n",
                   ";1.56;inf;1.58;"},
        BeyondCase{"NegativeOverflow",
                   {{7, {"0", "-1e300"}}},
                   "@: channel 7 (Ch7) is beyond what a number holds from frame 1 on (written as -inf): "
                   "check its coefficients in the calibration file\n",
                   ";1.56;-inf;1.58;"},
        BeyondCase{"InfinitiesThatCancel",
                   {{7, {"1e305", "-1e300"}}},
                   "@: channel 7 (Ch7) is beyond what a number holds from frame 1 on (written as nan): "
                   "check its coefficients in the calibration file\n",
                   ";1.56;nan;1.58;"},
        BeyondCase{"TwoChannels",
                   {{3, {"0", "1e300"}}, {60, {"0", "1e300"}}},
                   "@: channel 3 (Ch3) is beyond what a number holds from frame 1 on (written as inf): "
                   "check its coefficients in the calibration file\n@: channel 60 (Ch60) is beyond "
                   "what a number holds from frame 1 on (written as inf): check its coefficients in "
                   "the calibration file\n",
                   ";1.52;inf;1.54;"},
        // Only the full frame carries channel 60: the short one (frame 2) does not.
        BeyondCase{"OnlyInTheFullFrame",
                   {{60, {"0", "1e300"}}},
                   "@: channel 60 (Ch60) is beyond what a number holds from frame 1 on (written as inf): "
                   "check its coefficients in the calibration file\n",
                   ";2.09;inf;2.11;"}),
    [](const auto& info) { return std::string(info.param.name); });

// The program sets its version (from the build's one version) before it runs the command.
TEST_F(BatchDecoderTest, VersionIsTheApplicationVersion) {
    // The process-wide version is saved first and put back after the run, so tests that run later
    // see the original version.
    const QString before = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
    EXPECT_EQ(run({"--version"}), 0);
    QCoreApplication::setApplicationVersion(before);
    EXPECT_EQ(out, "corvane-decode 9.8.7\n");
    EXPECT_EQ(err, "");
}

} // namespace
} // namespace corvane
