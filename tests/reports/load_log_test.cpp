/*
 * Tests LoadLogFile, which reads a log of Kiss-wrapped frames into stored, ignored and dropped
 * counts, keeps the frames unless told not to, reports progress and writes a CSV beside the log.
 * The fixture builds each LoadRequest with a Calibrator made from m.Calib and with the progress
 * callback of the ProgressRecorder ops. It then passes the LoadResult through show(), which copies
 * into m only what a finished read gives. Tests check both the result and what is left in m, so a
 * failed or stopped load must leave the earlier frames and their log in place.
 */
#include "fake_window_ops.h"
#include "files.h"
#include "frame_builder.h"
#include "golden.h"
#include "load_log.h"
#include "module1.h"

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
        // Every one of the ChannelSlots calibration entries gets A1 = 1 before any test runs,
        // because load() copies m.Calib into the Calibrator of each request.
        for (int c = 0; c < ChannelSlots; ++c)
            m.Calib[std::size_t(c)].A1 = 1;
    }
    QString writeLog(const QByteArray& bytes, const char* name = "pass.kss") {
        // Returns the path of the written file; the default name pass.kss is why the CSV tests
        // expect pass.csv beside it.
        return WriteFile(dir.filePath(QLatin1String(name)), bytes);
    }
    LoadResult load(const QString& path, int progressIntervalMs = DefaultProgressIntervalMs) {
        // No column names are given here, so the CSV header carries only empty names after Time.
        LoadRequest request{path, {}, Calibrator(m.Calib)};
        // Tests pass 0 to drop the wait between progress reports, so a multi-block log reports
        // more than once.
        request.progressIntervalMs = progressIntervalMs;
        return show(path, LoadLogFile(TextForms(QLocale::c()), withProgress(std::move(request))));
    }
    LoadRequest withProgress(LoadRequest request) {
        // The recorder's callback sees every report, filling ops.progress and ops.writing, and its
        // keepLoading flag decides whether the load goes on.
        request.progress = ops.report();
        return request;
    }
    // What the window does with a load: the frames read replace those on screen.
    LoadResult show(const QString& log, LoadResult r) {
        // Stopped and CannotRead leave m as it was; CannotWrite still shows the new frames,
        // because the log was read to the end and only the CSV failed.
        if (r.status == LoadResult::Done || r.status == LoadResult::CannotWrite) {
            m.Frames = std::move(r.frames);
            m.FramesLog = log;
        }
        return r;
    }
    QTemporaryDir dir;
    ProgressRecorder ops;
    Module1 m;
};

TEST_F(LoadLogTest, CountsStoredIgnoredAndDropped) {
    // After the leading noise come six wrapped pieces: the frames at times 10 and 20 are the two
    // stored, and the other four must split into two ignored and two dropped, the last being a
    // frame cut 5 bytes short.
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
    // Frames are numbered from 1 and keep the order of the log.
    EXPECT_EQ(m.Frames.time(1), 10u);
    EXPECT_EQ(m.Frames.time(2), 20u);
    EXPECT_EQ(m.Frames.value(1, 5), 105);
}

TEST_F(LoadLogTest, KeepsTheKindOfEachFrame) {
    QByteArray log;
    // The triple count picks the kind, as the expected list shows: 78 gives Full, 55 gives Short
    // and 59 gives Other.
    for (int triples : {78, 78, 55, 55, 59, 78})
        log += Kiss(Frame(Triples(triples)));
    load(writeLog(log));
    std::vector<FrameKind> kinds;
    for (std::size_t n = 1; n <= m.FrameCount(); ++n)
        kinds.push_back(m.Frames.kind(n));
    EXPECT_EQ(kinds, (std::vector<FrameKind>{FrameKind::Full, FrameKind::Full, FrameKind::Short,
                                             FrameKind::Short, FrameKind::Other, FrameKind::Full}));
}

TEST_F(LoadLogTest, SecondLoadStartsOver) {
    load(writeLog(Kiss(Frame(Triples(78), 1)) + Kiss(Frame(Triples(78), 2))));
    // Loading a second file replaces the first file's two frames instead of adding to them,
    // leaving only the frame at time 3.
    load(writeLog(Kiss(Frame(Triples(78), 3)), "other.kss"));
    ASSERT_EQ(m.FrameCount(), 1u);
    EXPECT_EQ(m.Frames.time(1), 3u);
}

TEST_F(LoadLogTest, UnreadableLogKeepsThePreviousFrames) {
    load(writeLog(Kiss(Frame(Triples(78), 1))));
    // A missing file and a folder path both fail as CannotRead, with the path named in the error,
    // and neither touches the frame shown before.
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

    // A one-frame log is shown first, so the check after the stop can tell that the stopped load
    // replaced nothing.
    load(writeLog(Kiss(Frame(Triples(78), 1))));
    // With keepLoading false the recorder's answer tells the loader to stop, which must end the
    // load as Stopped.
    ops.keepLoading = false;
    const LoadResult r = load(f.fileName(), 0);
    EXPECT_EQ(r.status, LoadResult::Stopped);
    ASSERT_FALSE(ops.progress.empty());
    // Each progress pair is (bytes done, total): the total is the whole file, and the bytes done
    // stay below it because the load stopped early.
    EXPECT_EQ(ops.progress.back().second, f.size());
    EXPECT_LT(ops.progress.back().first, f.size());
    EXPECT_EQ(m.FrameCount(), 1u); // the previous log stays

    ops.keepLoading = true;
    ops.progress.clear();
    // Times run from 0 to 4999, so the 5000th frame has time 4999.
    EXPECT_EQ(load(f.fileName(), 0).stats.stored, 5000);
    EXPECT_EQ(m.FrameCount(), 5000u);
    EXPECT_EQ(m.Frames.time(5000), 4999u);
    ASSERT_GT(ops.progress.size(), 4u);
    EXPECT_EQ(ops.progress.back().first, f.size());
}

// The road ends in the CSV beside the log, whose path it names once; the store and the log it
// came from change together, and only when the whole log was read.
TEST_F(LoadLogTest, WritesTheCsvBesideTheLogAfterReadingIt) {
    // Two frames 60 seconds apart, which the CSV rows below show as 08:15:30 and 08:16:30.
    const QString log = writeLog(Kiss(Frame(Triples(78), 1254730530)) + Kiss(Frame(Triples(78), 1254730590)));
    // With names A and B the header reads "Time;A;B;;": the channels past the given names get
    // empty headers.
    LoadRequest request{log, {"A", "B"}, Calibrator(m.Calib)};
    request.progressIntervalMs = 0;
    const LoadResult r = show(log, LoadLogFile(TextForms(QLocale::c()), withProgress(std::move(request))));
    ASSERT_EQ(r.status, LoadResult::Done) << r.error.toStdString();
    EXPECT_EQ(r.csvPath, dir.filePath("pass.csv"));
    EXPECT_EQ(m.FramesLog, log);
    const QList<QByteArray> lines = ReadFile(r.csvPath).split('\n');
    // Splitting on '\n' gives the header, two rows and the empty piece after the last line end.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("Time;A;B;;")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("5 Oct 2009 08:15:30;100.00;101.00;102.00;")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("5 Oct 2009 08:16:30;100.00;")) << lines[2].toStdString();
    // Reading, then writing: the window's progress names the CSV it writes.
    ASSERT_FALSE(ops.writing.empty());
    // The last writing report is (2, 2): both of the two rows have been written.
    EXPECT_EQ(ops.writing.back(), std::make_pair(qint64(2), qint64(2)));
}

TEST_F(LoadLogTest, CsvThatCannotBeWrittenStillLeavesTheNewFrames) {
    load(writeLog(Kiss(Frame(Triples(78), 1)), "first.kss"));
    // A folder named second.csv takes the CSV's path, so reading succeeds and only writing fails.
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
    // A read that fails writes no CSV at all.
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.csv")));
}

// The batch decoder streams the log to its CSV in one pass; the window reads it all first. Both
// write the same bytes, over many blocks of frames and with broken frames among them.
TEST_F(LoadLogTest, StreamedCsvIsTheSameAsTheOneWrittenFromTheStore) {
    QByteArray log = "noise";
    for (int i = 0; i < 5000; ++i) {
        // Times step by 20 seconds; every fifth frame is short, and every seventh is followed by
        // an APRS frame and two stray bytes, so both decoders meet ignored and dropped input
        // across many read blocks.
        log += Kiss(Frame(Triples(i % 5 == 0 ? 55 : 78), 1254730530u + 20u * std::uint32_t(i)));
        if (i % 7 == 0) log += Kiss(Frame(Triples(3), 0, 0, "APRS", 0, "N0CALL", 0)) + "\x01\x02";
    }
    log += Kiss(Frame(Triples(78), 1)).left(100); // cut short at the end
    const QString path = writeLog(log);
    // A German locale changes the number and date forms, and both passes must use the same
    // TextForms for their CSVs to match.
    const TextForms forms(QLocale(QLocale::German, QLocale::Germany));

    const LoadResult stored = show(path, LoadLogFile(forms, {path, {"A", "B"}, Calibrator(m.Calib)}));
    ASSERT_EQ(stored.status, LoadResult::Done) << stored.error.toStdString();
    const QByteArray fromStore = ReadFile(stored.csvPath);

    LoadRequest request{path, {"A", "B"}, Calibrator(m.Calib)};
    // keepFrames = false makes the loader write each CSV row as it reads instead of holding the
    // frames.
    request.keepFrames = false;
    const LoadResult streamed = LoadLogFile(forms, request);
    ASSERT_EQ(streamed.status, LoadResult::Done) << streamed.error.toStdString();
    EXPECT_EQ(streamed.stats.stored, 5000);
    EXPECT_EQ(streamed.stats.ignored, stored.stats.ignored);
    EXPECT_EQ(streamed.stats.dropped, stored.stats.dropped);
    EXPECT_EQ(streamed.frames.count(), 0u); // nothing kept
    // 5001 CR LF line ends are the header plus one row for each of the 5000 stored frames.
    EXPECT_EQ(ReadFile(streamed.csvPath).count("\r\n"), 5001);
    EXPECT_TRUE(SameLines(fromStore, ReadFile(streamed.csvPath)));
}

TEST_F(LoadLogTest, LogWhoseFramesCannotFitIsNotRead) {
    const QString first = writeLog(Kiss(Frame(Triples(78), 1)), "first.kss");
    load(first);
    QByteArray frames;
    for (int i = 0; i < 2000; ++i)
        frames += Kiss(Frame(Triples(78), 2));
    const QString big = writeLog(frames, "big.kss"); // 514,000 bytes: up to 2,748 short frames
    LoadRequest request{big};
    // The memory check reports 1 << 20 bytes free, 1 MB, which is below the 3 MB the log's size
    // could need, so the log is refused before reading.
    request.availableMemory = [] { return std::optional<qint64>(1 << 20); };
    const LoadResult r = show(big, LoadLogFile(TextForms(QLocale::c()), request));
    EXPECT_EQ(r.status, LoadResult::CannotRead);
    EXPECT_EQ(r.error,
              "Cannot read " + big + ": its frames could need up to 3 MB of memory, and only 1 MB are free");
    // The refused load leaves both the frames and the log they came from as they were.
    EXPECT_EQ(m.FramesLog, first);
    EXPECT_EQ(m.FrameCount(), 1u);
    EXPECT_FALSE(QFile::exists(dir.filePath("big.csv")));
}

} // namespace
} // namespace corvane
