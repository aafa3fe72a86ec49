#include "fake_window_ops.h"
#include "files.h"
#include "frame_builder.h"
#include "load_log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace corvane::testing;

class LoadLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (int c = 0; c < ChannelSlots; ++c)
            m.Calib[std::size_t(c)].A1 = 1;
    }
    QString writeLog(const QByteArray& bytes, const char* name = "pass.kss") {
        return WriteFile(dir.filePath(QLatin1String(name)), bytes);
    }
    LoadResult load(const QString& path, int eventIntervalMs = DefaultEventIntervalMs) {
        return LoadLogFile(m, ops, TextForms(QLocale::c()), {path, {}, eventIntervalMs});
    }
    QTemporaryDir dir;
    FakeWindowOps ops;
    Module1 m;
};

TEST_F(LoadLogTest, CountsStoredIgnoredAndDropped) {
    const QByteArray log = QByteArray("noise") + Kiss(Frame(Triples(78), 10)) + Kiss(Frame(Triples(55), 20)) +
                           Kiss(Frame(Triples(3), 0, 0, "APRS", 0, "N0CALL", 0)) +
                           Kiss(Frame(Triples(78), 30, 9)) + Kiss(QByteArray::fromHex("0001c0")) +
                           Kiss(Frame(Triples(78), 40)).chopped(5);
    const LoadResult r = load(writeLog(log));
    EXPECT_EQ(r.status, LoadResult::Done);
    EXPECT_EQ(r.stats.stored, 2);
    EXPECT_EQ(r.stats.ignored, 2);
    EXPECT_EQ(r.stats.dropped, 2);
    ASSERT_EQ(m.FrameCount(), 2u);
    EXPECT_EQ(m.Frames.frame(1).Time, 10u);
    EXPECT_EQ(m.Frames.frame(2).Time, 20u);
    EXPECT_EQ(m.Frames.frame(1).Value[5], 105);
}

TEST_F(LoadLogTest, MarksRowsOnlyWhenTheMarkChanges) {
    QByteArray log;
    for (int triples : {78, 78, 55, 55, 59, 78})
        log += Kiss(Frame(Triples(triples)));
    load(writeLog(log));
    EXPECT_EQ(ops.marks, (std::vector<RowMark>{RowMark::Full, RowMark::Short, RowMark::Full}));
    // The mark outlives the load: the next log's first full frame changes nothing.
    ops.marks.clear();
    load(writeLog(Kiss(Frame(Triples(78)))));
    EXPECT_TRUE(ops.marks.empty());
}

TEST_F(LoadLogTest, SecondLoadStartsOver) {
    load(writeLog(Kiss(Frame(Triples(78), 1)) + Kiss(Frame(Triples(78), 2))));
    load(writeLog(Kiss(Frame(Triples(78), 3)), "other.kss"));
    ASSERT_EQ(m.FrameCount(), 1u);
    EXPECT_EQ(m.Frames.frame(1).Time, 3u);
}

TEST_F(LoadLogTest, UnreadableLogKeepsThePreviousFrames) {
    load(writeLog(Kiss(Frame(Triples(78), 1))));
    for (const QString& path : {dir.filePath("missing.kss"), dir.path()}) {
        const LoadResult r = load(path);
        EXPECT_EQ(r.status, LoadResult::CannotRead);
        EXPECT_TRUE(r.error.contains(path)) << r.error.toStdString();
        EXPECT_EQ(m.FrameCount(), 1u);
    }
}

TEST_F(LoadLogTest, LetsEventsRunAndCanBeStopped) {
    // A log of several read blocks.
    QByteArray frames;
    for (int i = 0; i < 5000; ++i)
        frames += Kiss(Frame(Triples(78), std::uint32_t(i)));
    QFile f(dir.filePath("big.kss"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(frames);
    f.close();

    load(writeLog(Kiss(Frame(Triples(78), 1))));
    ops.keepLoading = false;
    const LoadResult r = load(f.fileName(), 0);
    EXPECT_EQ(r.status, LoadResult::Stopped);
    ASSERT_FALSE(ops.progress.empty());
    EXPECT_EQ(ops.progress.back().second, f.size());
    EXPECT_LT(ops.progress.back().first, f.size());
    EXPECT_EQ(m.FrameCount(), 1u); // the previous log stays

    ops.keepLoading = true;
    ops.progress.clear();
    EXPECT_EQ(load(f.fileName(), 0).stats.stored, 5000);
    EXPECT_EQ(m.FrameCount(), 5000u);
    EXPECT_EQ(m.Frames.frame(5000).Time, 4999u);
    ASSERT_GT(ops.progress.size(), 4u);
    EXPECT_EQ(ops.progress.back().first, f.size());
}

// The road ends in the CSV beside the log, whose path it names once; the store and the log it
// came from change together, and only when the whole log was read.
TEST_F(LoadLogTest, WritesTheCsvBesideTheLogAfterReadingIt) {
    const QString log = writeLog(Kiss(Frame(Triples(78), 1254730530)) + Kiss(Frame(Triples(78), 1254730590)));
    const LoadResult r = LoadLogFile(m, ops, TextForms(QLocale::c()), {log, {"A", "B"}, 0});
    ASSERT_EQ(r.status, LoadResult::Done) << r.error.toStdString();
    EXPECT_EQ(r.csvPath, dir.filePath("pass.csv"));
    EXPECT_EQ(m.FramesLog, log);
    const QList<QByteArray> lines = ReadFile(r.csvPath).split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("Time;A;B;;")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("5 Oct 2009 08:15:30;100.00;101.00;102.00;")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("5 Oct 2009 08:16:30;100.00;")) << lines[2].toStdString();
    // Reading, then writing: the window's progress names the CSV it writes.
    ASSERT_FALSE(ops.writing.empty());
    EXPECT_EQ(ops.writing.back(), std::make_pair(qint64(2), qint64(2)));
}

TEST_F(LoadLogTest, CsvThatCannotBeWrittenStillLeavesTheNewFrames) {
    load(writeLog(Kiss(Frame(Triples(78), 1)), "first.kss"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("second.csv"));
    const QString second = writeLog(Kiss(Frame(Triples(78), 2)) + Kiss(Frame(Triples(78), 3)), "second.kss");
    const LoadResult r = load(second);
    EXPECT_EQ(r.status, LoadResult::CannotWrite);
    EXPECT_EQ(r.error,
              "Cannot write " + dir.filePath("second.csv") + ": a folder of that name is in the way");
    EXPECT_EQ(r.stats.stored, 2);
    EXPECT_EQ(m.FrameCount(), 2u);
    EXPECT_EQ(m.FramesLog, second);
}

TEST_F(LoadLogTest, FailedReadKeepsTheLogTheFramesCameFrom) {
    const QString first = writeLog(Kiss(Frame(Triples(78), 1)));
    load(first);
    EXPECT_EQ(load(dir.filePath("missing.kss")).status, LoadResult::CannotRead);
    EXPECT_EQ(m.FramesLog, first);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.csv")));
}

} // namespace
} // namespace corvane
