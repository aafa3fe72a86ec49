/*
 * Tests DecodeLogFile, which reads a log file of framed packets into Module1's frame store while
 * reporting row marks, progress and the choice to continue through FakeWindowOps. Logs are built
 * from the frame_builder helpers and written into a temporary folder. The tests check the
 * LogResult status and its stored, ignored and dropped counts, and the frames kept in m. Stored
 * frames are numbered from 1.
 */
#include "decode_log.h"
#include "fake_window_ops.h"
#include "frame_builder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace corvane::testing;

class DecodeLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // With A1 = 1 and A0 left at 0, a stored value equals its raw reading, so channel 5's
        // default triple gives 105.
        for (int c = 0; c < ChannelSlots; ++c)
            m.Calib[std::size_t(c)].A1 = 1;
    }
    // Writing with the default name again replaces the earlier log.
    QString writeLog(const QByteArray& bytes, const char* name = "pass.kss") {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
    FakeWindowOps ops;
    Module1 m;
};

TEST_F(DecodeLogTest, CountsStoredIgnoredAndDropped) {
    // Leading noise is skipped. The frames timed 10 and 20 are stored. The other station's frame
    // and the frame with type byte 9 are ignored. The three-byte payload and the frame cut short
    // by 5 bytes are dropped. That gives 2 stored, 2 ignored and 2 dropped.
    const QByteArray log = QByteArray("noise") + Kiss(Frame(Triples(78), 10)) + Kiss(Frame(Triples(55), 20)) +
                           Kiss(Frame(Triples(3), 0, 0, "APRS", 0, "N0CALL", 0)) +
                           Kiss(Frame(Triples(78), 30, 9)) + Kiss(QByteArray::fromHex("0001c0")) +
                           Kiss(Frame(Triples(78), 40)).chopped(5);
    const LogResult r = DecodeLogFile(m, ops, writeLog(log));
    EXPECT_EQ(r.status, LogResult::Done);
    EXPECT_EQ(r.stats.stored, 2);
    EXPECT_EQ(r.stats.ignored, 2);
    EXPECT_EQ(r.stats.dropped, 2);
    ASSERT_EQ(m.FrameCount(), 2u);
    EXPECT_EQ(m.Frames.frame(1).Time, 10u);
    EXPECT_EQ(m.Frames.frame(2).Time, 20u);
    EXPECT_EQ(m.Frames.frame(1).Value[5], 105);
}

TEST_F(DecodeLogTest, MarksRowsOnlyWhenTheMarkChanges) {
    QByteArray log;
    // Full, full, short, short, a frame of 59 triples, then full. The 59-triple frame adds no
    // mark, so the marks are Full, Short, Full.
    for (int triples : {78, 78, 55, 55, 59, 78})
        log += Kiss(Frame(Triples(triples)));
    DecodeLogFile(m, ops, writeLog(log));
    EXPECT_EQ(ops.marks, (std::vector<RowMark>{RowMark::Full, RowMark::Short, RowMark::Full}));
    // The mark outlives the load: the next log's first full frame changes nothing.
    ops.marks.clear();
    DecodeLogFile(m, ops, writeLog(Kiss(Frame(Triples(78)))));
    EXPECT_TRUE(ops.marks.empty());
}

// A second log clears the store first, so only its own single frame remains.
TEST_F(DecodeLogTest, SecondLoadStartsOver) {
    DecodeLogFile(m, ops, writeLog(Kiss(Frame(Triples(78), 1)) + Kiss(Frame(Triples(78), 2))));
    DecodeLogFile(m, ops, writeLog(Kiss(Frame(Triples(78), 3)), "other.kss"));
    ASSERT_EQ(m.FrameCount(), 1u);
    EXPECT_EQ(m.Frames.frame(1).Time, 3u);
}

// A missing file and a folder both give CannotRead with the path in the error. The frame from the
// earlier load stays.
TEST_F(DecodeLogTest, UnreadableLogKeepsThePreviousFrames) {
    DecodeLogFile(m, ops, writeLog(Kiss(Frame(Triples(78), 1))));
    for (const QString& path : {dir.filePath("missing.kss"), dir.path()}) {
        const LogResult r = DecodeLogFile(m, ops, path);
        EXPECT_EQ(r.status, LogResult::CannotRead);
        EXPECT_TRUE(r.error.contains(path)) << r.error.toStdString();
        EXPECT_EQ(m.FrameCount(), 1u);
    }
}

TEST_F(DecodeLogTest, LetsEventsRunAndCanBeStopped) {
    // A log of several read blocks.
    QByteArray frames;
    // 5000 full frames make a file long enough to be read in several blocks.
    for (int i = 0; i < 5000; ++i)
        frames += Kiss(Frame(Triples(78), std::uint32_t(i)));
    QFile f(dir.filePath("big.kss"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(frames);
    f.close();

    DecodeLogFile(m, ops, writeLog(Kiss(Frame(Triples(78), 1))));
    // The stopped load reports progress as (done, total) pairs that end short of the file size,
    // and it replaces nothing in the store.
    ops.keepLoading = false;
    const LogResult r = DecodeLogFile(m, ops, f.fileName(), 0);
    EXPECT_EQ(r.status, LogResult::Stopped);
    ASSERT_FALSE(ops.progress.empty());
    EXPECT_EQ(ops.progress.back().second, f.size());
    EXPECT_LT(ops.progress.back().first, f.size());
    EXPECT_EQ(m.FrameCount(), 1u); // the previous log stays

    ops.keepLoading = true;
    ops.progress.clear();
    // With loading allowed, the whole file is stored, progress is reported more than four times,
    // and the last report reaches the file size.
    EXPECT_EQ(DecodeLogFile(m, ops, f.fileName(), 0).stats.stored, 5000);
    EXPECT_EQ(m.FrameCount(), 5000u);
    EXPECT_EQ(m.Frames.frame(5000).Time, 4999u);
    ASSERT_GT(ops.progress.size(), 4u);
    EXPECT_EQ(ops.progress.back().first, f.size());
}

} // namespace
} // namespace corvane
