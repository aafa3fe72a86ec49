/*
 * Tests the .tlm report: TlmReport turns a TlmContent into fixed-width text lines ended by CR LF,
 * WriteTlmFile writes it to the path TlmPathFor derives from the log, and TlmStatus words the
 * outcome. KnownFrame fills every channel and is compared byte for byte with a golden report,
 * while other tests check one line's layout, that the time is written as edited and that a second
 * write overwrites the first. Each failing target must leave a status naming the path and reason,
 * never ending in " written", and must not touch the log.
 */
#include "golden.h"
#include "tlm_writer.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace corvane::testing;

// The frame behind tests/data/frame.tlm: short and long texts, an empty unit, a non-ASCII unit.
TlmContent KnownFrame() {
    TlmContent c;
    c.time = QStringLiteral("2009 October 05, 08:15:30");
    // Each channel i is named "Channel i", has i * 1.25 to two decimals as its value (channel 3
    // gives "3.75") and has unit "mA", except every i divisible by 3, which has no unit.
    for (int i = 0; i < ReportChannels; ++i) {
        const auto k = std::size_t(i);
        c.names[k] = QStringLiteral("Channel %1").arg(i);
        c.values[k] = QString::number(i * 1.25, 'f', 2);
        c.units[k] = i % 3 ? QStringLiteral("mA") : QString();
    }
    c.names[0] = "Temp";
    c.values[0] = "21.50";
    c.units[0] = "C";
    c.names[1] = "Volt";
    c.values[1] = "4.12";
    c.units[1] = "V";
    c.names[5] = "Battery Temperature";
    c.values[7] = "123456789";
    c.units[9] = QStringLiteral("\u00b0C");
    return c;
}

class TlmWriterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QByteArray read(const QString& path) {
        QFile f(path);
        // An unreadable file reads as "<missing>", so a comparison fails with readable text.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir dir;
};

TEST_F(TlmWriterTest, KnownFrameMatchesTheGoldenReport) {
    const WriteResult r = WriteTlmFile(dir.filePath("pass.kss"), KnownFrame());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The log's .kss extension is replaced by .tlm.
    EXPECT_EQ(r.path, dir.filePath("pass.tlm"));
    EXPECT_EQ(TlmStatus(r), dir.filePath("pass.tlm") + " written");
    EXPECT_TRUE(MatchesGolden("frame.tlm", read(r.path)));
}

TEST_F(TlmWriterTest, ChannelLineOfShortTextsIsFixedWidth) {
    const QList<QByteArray> lines = QByteArray::fromStdString(TlmReport(KnownFrame())).split('\n');
    ASSERT_EQ(lines.size(), 25); // 24 lines, each ended by CR LF
    // Names are padded to 16 characters and values to 8, as "Temp" plus 12 spaces and "21.50" plus
    // 3 spaces show, with the second channel of the pair after the "|".
    EXPECT_EQ(lines[4], "Temp            21.50   C        |  Volt            4.12    V       \r");
}

TEST_F(TlmWriterTest, EditedTimeIsWrittenAsEdited) {
    TlmContent c = KnownFrame();
    c.time = "before the pass";
    EXPECT_TRUE(
        QByteArray::fromStdString(TlmReport(c)).contains("\r\nSatellite Time: before the pass\r\n\r\n"));
}

TEST_F(TlmWriterTest, SecondWriteOverwritesTheFirst) {
    TlmContent c = KnownFrame();
    ASSERT_TRUE(WriteTlmFile(dir.filePath("pass"), c).ok);
    c.time = "second";
    const WriteResult r = WriteTlmFile(dir.filePath("pass"), c);
    ASSERT_TRUE(r.ok);
    // The same dot rule means a name with a dot has its extension replaced, as pass.kss became
    // pass.tlm.
    EXPECT_EQ(r.path, dir.filePath("pass.tlm")); // no "." in the name: ".tlm" appended
    EXPECT_TRUE(read(r.path).contains("Satellite Time: second\r\n"));
    // Only pass.tlm is left, so the second write reused the file instead of making another.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"pass.tlm"});
}

struct FailCase {
    const char* name;
    const char* log;
    const char* reason;
};

class TlmWriteFailures : public TlmWriterTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(TlmWriteFailures, StatusNamesPathAndReasonAndNeverClaimsWritten) {
    const QString log = dir.filePath(QLatin1String(GetParam().log));
    QFile f(dir.filePath("self.tlm"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("log bytes");
    f.close();
    // self.tlm holds the log bytes and taken.tlm is a folder; each case below aims its report at
    // one of these or at a missing folder.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.tlm"));
    const WriteResult r = WriteTlmFile(log, KnownFrame());
    EXPECT_FALSE(r.ok);
    const QString status = TlmStatus(r);
    EXPECT_TRUE(status.contains(TlmPathFor(log))) << status.toStdString();
    EXPECT_TRUE(status.contains(QLatin1String(GetParam().reason), Qt::CaseInsensitive))
        << status.toStdString();
    EXPECT_FALSE(status.endsWith(" written"));
    // The log itself must keep its bytes even when it is the report's target.
    EXPECT_EQ(read(dir.filePath("self.tlm")), "log bytes");
}

// self.tlm maps onto itself, gone/ has no folder, and taken.kss maps onto the taken.tlm folder.
INSTANTIATE_TEST_SUITE_P(Targets, TlmWriteFailures,
                         ::testing::Values(FailCase{"LogItself", "self.tlm", "it is the log being read"},
                                           FailCase{"MissingFolder", "gone/pass.kss", "No such file"},
                                           FailCase{"FolderInTheWay", "taken.kss", "folder"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane
