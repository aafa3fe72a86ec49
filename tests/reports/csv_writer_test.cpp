/*
 * Tests CsvPathFor, which derives a CSV path from a log path, and WriteCsv, which writes a header
 * and one line per frame in a locale's date and number forms. The fixture names every shown
 * channel "Ch<n>" and adds frames that set channels 0, 77 and 100. It writes the CSV beside a log
 * in a temporary folder. Each progress call is recorded and answered with keepWriting, so a test
 * can stop a write partway. Failing and stopped writes are checked for their message, for leaving
 * no partial or temporary file, and for keeping an earlier CSV byte for byte.
 */
#include "csv_writer.h"
#include "files.h"
#include "value_table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

using namespace corvane::testing;

// One case: name becomes the test's suffix, log is the input path and csv the path expected for
// it.
struct PathCase {
    const char* name;
    const char* log;
    const char* csv;
};

class CsvPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(CsvPath, ReplacesTheExtensionOfTheFileName) {
    EXPECT_EQ(CsvPathFor(QLatin1String(GetParam().log)), QLatin1String(GetParam().csv));
}

// Only the extension of the last path component is replaced. A dot in a folder name is ignored,
// and a name with no dot gets ".csv" appended. With two dots only the part after the last dot
// goes, and "KSS" becomes lowercase "csv". ".kss" counts as an extension, and a .csv log maps onto
// itself, which the writer must then refuse.
INSTANTIATE_TEST_SUITE_P(Paths, CsvPath,
                         ::testing::Values(PathCase{"Kss", "logs/pass.kss", "logs/pass.csv"},
                                           PathCase{"DotInFolder", "archive.old/pass.kss",
                                                    "archive.old/pass.csv"},
                                           PathCase{"NoDot", "archive.old/pass", "archive.old/pass.csv"},
                                           PathCase{"TwoDots", "/a/pass.2009.kss", "/a/pass.2009.csv"},
                                           PathCase{"UpperCase", "PASS.KSS", "PASS.csv"},
                                           PathCase{"HiddenFile", "/a/.kss", "/a/.csv"},
                                           PathCase{"AlreadyCsv", "/a/pass.csv", "/a/pass.csv"}),
                         [](const auto& info) { return std::string(info.param.name); });

class WriteCsvTest : public ::testing::Test {
protected:
    // An ASSERT in SetUp ends the test before any write if the temporary folder could not be made.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (int c = 0; c < ShownChannels; ++c)
            names << QStringLiteral("Ch%1").arg(c);
        logPath = dir.filePath("pass.kss");
    }
    void addFrame(std::uint32_t time, double value0, double value77 = 0) {
        ValueTable::Frame& f = frames.append();
        f.time = time;
        f.values[0] = value0;
        f.values[77] = value77;
        // Channel 100 lies beyond the shown channels, so the expected lines and separator counts
        // show it is not written.
        f.values[100] = 99; // not a shown channel: never written
    }
    // The CSV beside the log, as a load writes it.
    WriteResult write(const TextForms& forms, int eventIntervalMs = DefaultProgressIntervalMs) {
        CsvOptions options;
        options.logPath = logPath;
        options.progressIntervalMs = eventIntervalMs;
        // The callback is the only thing that fills progress; returning false asks the writer to
        // stop.
        options.progress = [this](qint64 done, qint64 total) {
            progress.push_back({done, total});
            return keepWriting;
        };
        return WriteCsv(CsvPathFor(logPath), frames, names, forms, options);
    }
    QByteArray read(const QString& path) { return ReadFile(path); }
    QTemporaryDir dir;
    QStringList names;
    QString logPath;
    ValueTable frames;
    std::vector<std::pair<qint64, qint64>> progress;
    bool keepWriting = true;
};

TEST_F(WriteCsvTest, HeaderAndOneLineAFrame) {
    // 1254730530 is 08:15:30 on 5 Oct 2009, and 1254700800 is 29730 s earlier, midnight of that
    // day. The second line therefore carries the date without a time.
    addFrame(1254730530, 4.12, -0.625);
    addFrame(1254700800, 0.004);
    const WriteResult r = write(TextForms(QLocale(QLocale::German, QLocale::Germany)));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.path, dir.filePath("pass.csv"));
    const QList<QByteArray> lines = read(r.path).split('\n');
    ASSERT_EQ(lines.size(), 4); // three lines and nothing after the last CR LF
    EXPECT_TRUE(lines[0].startsWith("Time;Ch0;Ch1;"));
    EXPECT_TRUE(lines[0].endsWith("Ch77;\r"));
    // German forms use a decimal comma and two decimals: 4.12 gives "4,12", an unset channel gives
    // "0,00", and -0.625 gives "-0,63".
    EXPECT_TRUE(lines[1].startsWith("05.10.2009 08:15:30;4,12;0,00;"));
    EXPECT_TRUE(lines[1].endsWith(";-0,63;\r"));
    EXPECT_TRUE(lines[2].startsWith("05.10.2009;0,00;"));
    EXPECT_TRUE(lines[3].isEmpty());
    // 79 separators per line: one after the time and one after each of the 78 columns Ch0 to Ch77,
    // the last included.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i].count(';'), 79) << "line " << i + 1;
}

// An Arabic locale: the time and every value in Arabic-Indic digits with the Arabic decimal
// sign, and no direction mark anywhere, so a spreadsheet in the locale reads them all.
TEST_F(WriteCsvTest, ArabicLocaleWritesOneDigitSet) {
    addFrame(1254730530, 4.12, -0.625);
    const WriteResult r = write(TextForms(QLocale(QLocale::Arabic, QLocale::Egypt)));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString line = QString::fromUtf8(read(r.path).split('\n').value(1));
    EXPECT_TRUE(
        line.startsWith(QStringLiteral("\u0665/\u0661\u0660/\u0662\u0660\u0660\u0669 "
                                       "\u0668:\u0661\u0665:\u0663\u0660 \u0635;\u0664\u066b\u0661\u0662;"
                                       "\u0660\u066b\u0660\u0660;")))
        << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral(";-\u0660\u066b\u0666\u0663;\r"))) << line.toStdString();
    // Every character is checked, not just the expected prefix and suffix.
    for (const QChar c : line) {
        EXPECT_FALSE(c >= u'0' && c <= u'9') << "an ASCII digit in " << line.toStdString();
        EXPECT_FALSE(c == u'\u200f' || c == u'\u200e' || c == u'\u061c') << "a direction mark";
    }
}

// Coefficients that take a value beyond what a double holds: the CSV has it as it always wrote
// it, and the first frame of each channel is noted for a warning.
TEST_F(WriteCsvTest, ValuesBeyondANumberAreWrittenAndNotedOnceAChannel) {
    const double inf = std::numeric_limits<double>::infinity();
    // Frames are numbered from 1. Channel 0 first goes beyond a number in frame 2 (inf), and its
    // -inf in frame 3 is not noted again. Channel 77 first does so in frame 3 (nan).
    addFrame(10, 1);
    addFrame(20, inf);
    addFrame(30, -inf, std::nan(""));
    NonFiniteValues noted;
    CsvOptions options;
    options.logPath = logPath;
    options.nonFinite = &noted;
    // No progress callback is set here; the write goes through the options alone.
    ASSERT_TRUE(WriteCsv(CsvPathFor(logPath), frames, names, TextForms(QLocale::c()), options).ok);
    const QList<QByteArray> lines = read(CsvPathFor(logPath)).split('\n');
    EXPECT_TRUE(lines[2].contains(";inf;0.00;")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].contains(";-inf;0.00;")) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].endsWith(";nan;\r")) << lines[3].toStdString();
    EXPECT_EQ(NonFiniteWarnings(noted, names, logPath),
              (QStringList{
                  QStringLiteral("%1: channel 0 (Ch0) is beyond what a number holds from frame 2 on (written "
                                 "as inf): check its coefficients in the calibration file")
                      .arg(logPath),
                  QStringLiteral("%1: channel 77 (Ch77) is beyond what a number holds from frame 3 on "
                                 "(written as nan): check its coefficients in the calibration file")
                      .arg(logPath)}));
}

TEST_F(WriteCsvTest, NoFramesGivesTheHeaderOnly) {
    const WriteResult r = write(TextForms(QLocale::c()));
    ASSERT_TRUE(r.ok);
    const QByteArray csv = read(r.path);
    EXPECT_TRUE(csv.startsWith("Time;Ch0;"));
    // The header's CR LF is the only one, so no frame line is written.
    EXPECT_EQ(csv.count("\r\n"), 1);
}

TEST_F(WriteCsvTest, NamesWrittenAsTheyStandInUtf8) {
    // The name's semicolon is written as it stands, with no quoting. The degree sign becomes the
    // two UTF-8 bytes C2 B0.
    names[3] = QStringLiteral("T;emp \u00b0C");
    const WriteResult r = write(TextForms(QLocale::c()));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(read(r.path).contains("Ch2;T;emp \xc2\xb0"
                                      "C;Ch4;"));
}

TEST_F(WriteCsvTest, OverwritesAnEarlierCsv) {
    addFrame(0, 1);
    ASSERT_TRUE(write(TextForms(QLocale::c())).ok);
    // The second write has no frames, so a single CR LF proves the file was replaced rather than
    // appended to.
    frames.clear();
    const WriteResult r = write(TextForms(QLocale::c()));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(read(r.path).count("\r\n"), 1);
}

TEST_F(WriteCsvTest, NeverOverwritesTheLogItself) {
    // A log ending in ".csv" has itself as its CSV path, so the write is refused and the log's
    // bytes must stay unchanged.
    logPath = dir.filePath("log.csv");
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("\xC0 log bytes \xC0");
    log.close();
    addFrame(0, 1);
    const WriteResult r = write(TextForms(QLocale::c()));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("it is the log being read")) << r.error.toStdString();
    EXPECT_EQ(read(logPath), "\xC0 log bytes \xC0");
}

struct FailCase {
    const char* name;
    const char* input; // relative to the test folder, or absolute
    const char* reason;
};

// Reuses the WriteCsvTest fixture with a FailCase parameter.
class CsvWriteFailures : public WriteCsvTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(CsvWriteFailures, ReportedAndNothingHalfWritten) {
    const FailCase& c = GetParam();
    logPath = QDir(dir.path()).filePath(QLatin1String(c.input));
    // The FolderInTheWay case maps "taken.kss" to this folder. The other cases never reach it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.csv"));
    addFrame(0, 1);
    const WriteResult r = write(TextForms(QLocale::c()));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith("Cannot write " + CsvPathFor(logPath))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QLatin1String(c.reason), Qt::CaseInsensitive)) << r.error.toStdString();
    // Only files are counted, so the taken.csv folder is excluded and zero means no partial or
    // temporary file remains.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0); // no temporary file left behind
}

// Each reason is matched case-insensitively as a substring of the error.
INSTANTIATE_TEST_SUITE_P(
    Targets, CsvWriteFailures,
    ::testing::Values(FailCase{"MissingFolder", "no/such/folder/pass.kss", "No such file"},
                      FailCase{"FolderInTheWay", "taken.kss", "folder"},
                      // /sys takes no new file, even from root.
                      FailCase{"FolderNotWritable", "/sys/pass.kss", "the folder /sys is not writable"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriteCsvTest, ReadOnlyFolderLeavesThePreviousCsv) {
    // Folder permissions do not stop root, so the failure could not happen.
    if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    addFrame(0, 1);
    ASSERT_TRUE(write(TextForms(QLocale::c())).ok);
    const QByteArray before = read(CsvPathFor(logPath));
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    addFrame(1, 2);
    const WriteResult r = write(TextForms(QLocale::c()));
    // Write permission is restored before the checks so the temporary folder can still be removed.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(r.ok);
    // Unchanged bytes show the existing CSV was not truncated before the failed write.
    EXPECT_EQ(read(CsvPathFor(logPath)), before);
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

// A separate fixture name groups the progress tests under their own suite.
class WriteCsvProgress : public WriteCsvTest {};

TEST_F(WriteCsvProgress, ManyBlocksStayInFileOrder) {
    // 10000 frames a day apart; the value i must be written as "i.00" in the C locale.
    for (std::uint32_t i = 0; i < 10000; ++i)
        addFrame(i * 86400u + 1, double(i));
    // An interval of 0 asks for progress as often as the writer reports it.
    const WriteResult r = write(TextForms(QLocale::c()), 0);
    ASSERT_TRUE(r.ok);
    const QList<QByteArray> lines = read(r.path).split('\n');
    // 10002 = header + 10000 lines + the empty piece after the last CR LF.
    ASSERT_EQ(lines.size(), 10002);
    // Indices 2047 and 2048 straddle a power-of-two boundary, and 9999 is the last frame, so order
    // is checked across the write.
    for (int i : {0, 2047, 2048, 9999})
        EXPECT_TRUE(lines[i + 1].contains(QByteArray(";") + QByteArray::number(i) + ".00;"));
    EXPECT_EQ(progress.back(), std::make_pair(qint64(10000), qint64(10000)));
}

TEST_F(WriteCsvProgress, StoppedWriteLeavesThePreviousCsv) {
    addFrame(0, 1);
    ASSERT_TRUE(write(TextForms(QLocale::c())).ok);
    const QByteArray before = read(CsvPathFor(logPath));
    for (std::uint32_t i = 0; i < 5000; ++i)
        addFrame(i, 2);
    // The first progress call returns false, which stops the write.
    keepWriting = false;
    const WriteResult r = write(TextForms(QLocale::c()), 0);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(read(CsvPathFor(logPath)), before);
    // Only the earlier pass.csv remains, so the stopped write left no temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"pass.csv"});
}

} // namespace
} // namespace corvane
