// The summaries the window's chart and navigator read instead of the frames: what they say of any
// period equals what the frames themselves say, whether the writer kept them as frames arrived or
// a build made them afterwards; a changed calibration is reflected; the place of every frame in
// time order is found through them.

#include "archive_view.h"
#include "archive_writer.h"
#include "summary_build.h"
#include "summary_kit.h"
#include "version_one_archive.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace corvane::testing;

// The start of a 4-day interval, so of an interval of every level.
constexpr std::uint32_t B = 1254182400;
constexpr std::uint32_t Day4 = 345600;

class Summaries : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("station.sqlite"));
        ASSERT_EQ(archive.open(path, Archive::CreateOrOpen), std::nullopt);
    }

    // Passes laid across the intervals' edges: one across a 4-day edge (a frame at the edge
    // itself), one across a 6-hour edge, frames of one second with different bytes, a frame in
    // the last second of an hour; full and short frames mixed.
    static std::vector<QByteArray> Passes() {
        std::vector<QByteArray> frames;
        int i = 0;
        for (std::uint32_t t = B - 300; t <= B + 300; t += 20, ++i)
            frames.push_back(VariedFrame(t, i, i % 3 != 0));
        for (std::uint32_t t = B + 21550; t <= B + 21850; t += 25, ++i)
            frames.push_back(VariedFrame(t, i, i % 4 != 0));
        for (int k = 0; k < 3; ++k, ++i)
            frames.push_back(VariedFrame(B + 5 * Day4 + 123, i, k != 1));
        frames.push_back(VariedFrame(B + 3600 * 2 - 1, i, true));
        return frames;
    }

    ImportResult importFrames(const std::vector<QByteArray>& frames, const char* name = "pass.kss") {
        QByteArray bytes;
        for (const QByteArray& frame : frames)
            bytes += Kiss(frame);
        ImportRequest request;
        request.log = WriteFile(dir.filePath(QLatin1String(name)), bytes);
        request.batchFrames = 7; // batches that meet in one interval are merged
        return ImportLog(archive, request);
    }

    SummaryBuildResult build(const Calibrator& calibrator, int chunkFrames = DefaultSummaryChunkFrames) {
        SummaryBuildRequest request;
        request.calibrator = calibrator;
        request.chunkFrames = chunkFrames;
        return BuildSummaries(archive, request);
    }

    // Every summary row compared with the frames of its interval.
    void expectRowsMatchFrames(const Calibrator& calibrator) {
        ArchiveView view(archive, calibrator);
        ASSERT_EQ(view.open(), std::nullopt);
        for (const std::uint32_t level : SummaryLevels) {
            SCOPED_TRACE(level);
            const auto rows = view.summaries(level, {});
            ASSERT_TRUE(rows) << view.failure().toStdString();
            qint64 frames = 0;
            for (const ArchiveInterval& row : *rows) {
                SCOPED_TRACE(row.start);
                ExpectSameStats(row.stats,
                                StatsFromFrames(archive, calibrator, {row.start, row.start + level - 1}));
                frames += row.stats.count;
            }
            EXPECT_EQ(frames, archive.frameCount());
        }
    }

    QTemporaryDir dir;
    QString path;
    Archive archive;
};

enum class Made { KeptByTheWriter, BuiltAfterwards };

struct RangeCase {
    const char* name;
    SatelliteTimeRange range;
    qint64 frames; // written out: what the range holds
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

class SummariesOverRanges : public Summaries,
                            public ::testing::WithParamInterface<std::tuple<RangeCase, Made>> {};

TEST_P(SummariesOverRanges, SayWhatTheFramesSay) {
    const auto& [c, made] = GetParam();
    const Calibrator calibration = CurvedCalibration();
    if (made == Made::KeptByTheWriter) {
        ASSERT_EQ(build(calibration).status, SummaryBuildResult::Done);
    }
    ASSERT_EQ(importFrames(Passes()).status, ImportResult::Done);
    if (made == Made::BuiltAfterwards) {
        ASSERT_EQ(build(calibration).status, SummaryBuildResult::Done);
    }
    ArchiveView view(archive, calibration);
    ASSERT_EQ(view.open(), std::nullopt);
    const auto stats = view.stats(c.range);
    ASSERT_TRUE(stats) << view.failure().toStdString();
    EXPECT_EQ(stats->count, c.frames);
    ExpectSameStats(*stats, StatsFromFrames(archive, calibration, c.range));
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, SummariesOverRanges,
    ::testing::Combine(
        ::testing::Values(RangeCase{"Everything", {}, 31 + 13 + 3 + 1},
                          RangeCase{"OnePassAcrossA4DayEdge", {B - 300, B + 300}, 31},
                          RangeCase{"TheSecondOfTheEdge", {B, B}, 1},
                          RangeCase{"UpToTheEdge", {B - 345600, B - 1}, 15},
                          RangeCase{"FromTheEdgeOn4Days", {B, B + Day4 - 1}, 16 + 13 + 1},
                          RangeCase{"OneHour", {B, B + 3599}, 16},
                          RangeCase{"InsideAnHour", {B + 1, B + 3598}, 15},
                          RangeCase{"AcrossA6HourEdge", {B + 21599, B + 21600 + 49}, 2},
                          RangeCase{"TheLastSecondOfAnHour", {B + 7199, B + 7199}, 1},
                          RangeCase{"FramesOfOneSecond", {B + 5 * Day4 + 123, B + 5 * Day4 + 123}, 3},
                          RangeCase{"BetweenPasses", {B + 301, B + 7198}, 0},
                          RangeCase{"AfterTheLast", {B + 5 * Day4 + 124, 0xFFFFFFFF}, 0},
                          RangeCase{"FromTheBeginningOfTime", {0, B + 21600}, 31 + 1 + 3}),
        ::testing::Values(Made::KeptByTheWriter, Made::BuiltAfterwards)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Made::KeptByTheWriter ? "_Kept" : "_Built");
    });

TEST_F(Summaries, EveryRowHoldsTheFramesOfItsInterval) {
    const Calibrator calibration = CurvedCalibration();
    ASSERT_EQ(build(calibration).status, SummaryBuildResult::Done);
    ASSERT_EQ(importFrames(Passes()).status, ImportResult::Done);
    // The same log again: duplicates only, which add nothing to the summaries.
    ASSERT_EQ(importFrames(Passes(), "again.kss").status, ImportResult::Done);
    expectRowsMatchFrames(calibration);
}

// Channel 0 of three frames of one interval: readings 10, 20 and 30; channel 60, which a short
// frame does not carry, reads 160 in a full frame and 0 in the short one.
std::vector<QByteArray> ThreeFrames() {
    return {Frame(Triples(78, {{0, 10}}), B + 5), Frame(Triples(55, {{0, 20}}), B + 6),
            Frame(Triples(78, {{0, 30}}), B + 7)};
}

TEST_F(Summaries, AChangedCalibrationIsReflected) {
    ASSERT_EQ(build(LinearCalibration(1, 2)).status, SummaryBuildResult::Done);
    ASSERT_EQ(importFrames(ThreeFrames()).status, ImportResult::Done);
    {
        ArchiveView view(archive, LinearCalibration(1, 2));
        ASSERT_EQ(view.open(), std::nullopt);
        const auto stats = view.stats({});
        ASSERT_TRUE(stats);
        EXPECT_EQ(stats->min[0], 21);
        EXPECT_EQ(stats->max[0], 61);
        EXPECT_EQ(stats->mean(0), 41);
        EXPECT_EQ(stats->min[60], 0);
        EXPECT_EQ(stats->max[60], 321);
        EXPECT_EQ(stats->mean(60), 214);
    }
    const Calibrator corrected = LinearCalibration(0, 1);
    QString error;
    EXPECT_EQ(SummariesReady(archive, corrected, &error), false);
    ArchiveView stale(archive, corrected);
    EXPECT_EQ(stale.open(), "Cannot read archive " + path + ": its summaries are not up to date");

    // A row of a level this program does not keep, as another version might have left.
    ASSERT_TRUE(
        QSqlQuery(archive.database())
            .exec(QStringLiteral("INSERT INTO summary (level, start, stats) VALUES (600, 0, x'00')")));
    const SummaryBuildResult rebuilt = build(corrected);
    EXPECT_EQ(rebuilt.status, SummaryBuildResult::Done);
    EXPECT_EQ(rebuilt.summarised, 3);
    EXPECT_EQ(SummariesReady(archive, corrected, &error), true);
    EXPECT_EQ(SummariesReady(archive, LinearCalibration(1, 2), &error), false);
    EXPECT_EQ(ReadRows<qint64>(path, QStringLiteral("SELECT count(*) FROM summary WHERE level = 600"),
                               [](const QSqlQuery& query) { return query.value(0).toLongLong(); }),
              std::vector<qint64>{0});
    // A frame imported now is summarised with the calibration of the summaries, not any other.
    ASSERT_EQ(importFrames({Frame(Triples(78, {{0, 40}}), B + 8)}, "later.kss").status, ImportResult::Done);
    ArchiveView view(archive, corrected);
    ASSERT_EQ(view.open(), std::nullopt);
    const auto stats = view.stats({});
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->count, 4);
    EXPECT_EQ(stats->min[0], 10);
    EXPECT_EQ(stats->max[0], 40);
    EXPECT_EQ(stats->mean(0), 25);
    EXPECT_EQ(stats->mean(60), 120);
    EXPECT_EQ(build(corrected).summarised, 0) << "up to date: nothing to do";
}

TEST_F(Summaries, ABuildThatStoppedGoesOnWhileFramesArrive) {
    const Calibrator calibration = CurvedCalibration();
    std::vector<QByteArray> early, late;
    for (const QByteArray& frame : Passes())
        (RowOf(frame, {}, {}).satTime < B + Day4 ? early : late).push_back(frame);
    ASSERT_EQ(importFrames(early).status, ImportResult::Done);
    // Stopped after its first transaction: 5 frames and the rest of their 4 days.
    SummaryBuildRequest request;
    request.calibrator = calibration;
    request.chunkFrames = 5;
    request.progressIntervalMs = 0;
    request.progress = [](const LoadProgress&) { return false; };
    const SummaryBuildResult stopped = BuildSummaries(archive, request);
    ASSERT_EQ(stopped.status, SummaryBuildResult::Stopped);
    EXPECT_EQ(stopped.summarised, 15) << "the frames before the 4-day edge";
    QString error;
    EXPECT_EQ(SummariesReady(archive, calibration, &error), false);
    // Frames on both sides of where the build stopped: the writer keeps those before it.
    ASSERT_EQ(importFrames(late, "late.kss").status, ImportResult::Done);
    ASSERT_EQ(
        importFrames({VariedFrame(B - 7, 500, true), VariedFrame(B + 9, 501, false)}, "both.kss").status,
        ImportResult::Done);
    EXPECT_EQ(build(calibration, 5).summarised, 16 + 13 + 3 + 1 + 1);
    expectRowsMatchFrames(calibration);
}

TEST_F(Summaries, AnArchiveOfVersionOneHasThemBuiltWhenFirstShown) {
    archive.close();
    QFile::remove(path);
    WriteVersionOneArchive(path);
    ASSERT_EQ(archive.open(path, Archive::ReadWrite), std::nullopt);
    ASSERT_EQ(importFrames(Passes()).status, ImportResult::Done);
    const Calibrator calibration = CurvedCalibration();
    QString error;
    EXPECT_EQ(SummariesReady(archive, calibration, &error), false) << "never built: the writer kept none";
    EXPECT_EQ(build(calibration).summarised, 48);
    expectRowsMatchFrames(calibration);
}

TEST_F(Summaries, AKilledImportLeavesThemEqualToTheFramesItCommitted) {
    const Calibrator calibration = CurvedCalibration();
    ASSERT_EQ(build(calibration).status, SummaryBuildResult::Done);
    archive.close();
    // About five blocks of log, a frame every 30 s; killed at the third.
    QByteArray bytes;
    for (int i = 0; i < 1200; ++i)
        bytes += Kiss(VariedFrame(B + 30u * std::uint32_t(i), i, i % 5 != 0));
    const QString log = WriteFile(dir.filePath(QStringLiteral("pass.kss")), bytes);
    QProcess helper;
    helper.start(QStringLiteral(CORVANE_KILL_IMPORT), {path, log, QStringLiteral("50"), QStringLiteral("3")});
    ASSERT_TRUE(helper.waitForFinished(60000));
    ASSERT_EQ(helper.exitStatus(), QProcess::CrashExit) << helper.readAllStandardError().toStdString();
    ASSERT_EQ(archive.open(path, Archive::ReadWrite), std::nullopt);
    const qint64 committed = archive.frameCount().value_or(-1);
    EXPECT_GT(committed, 0);
    EXPECT_LT(committed, 1200);
    expectRowsMatchFrames(calibration);
}

// The frames' keys in time order, read with plain SQL.
std::vector<ArchiveKey> KeysInOrder(const QString& path) {
    return ReadRows<ArchiveKey>(
        path, QStringLiteral("SELECT sat_time, id FROM frame ORDER BY sat_time, id"),
        [](const QSqlQuery& query) {
            return ArchiveKey{std::uint32_t(query.value(0).toLongLong()), query.value(1).toLongLong()};
        });
}

TEST_F(Summaries, EveryFrameIsFoundByItsPlaceAndItsPlaceByIt) {
    const Calibrator calibration = CurvedCalibration();
    ASSERT_EQ(build(calibration).status, SummaryBuildResult::Done);
    // The frames of one second stored out of order of their bytes' hash.
    std::vector<QByteArray> frames = Passes();
    std::reverse(frames.begin(), frames.end());
    ASSERT_EQ(importFrames(frames).status, ImportResult::Done);
    const std::vector<ArchiveKey> keys = KeysInOrder(path);
    ASSERT_EQ(keys.size(), 48u);
    ArchiveView view(archive, calibration);
    ASSERT_EQ(view.open(), std::nullopt);
    EXPECT_EQ(view.count(), 48);
    for (qint64 i = 1; i <= 48; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(view.keyAt(i), keys[std::size_t(i - 1)]);
        EXPECT_EQ(view.indexOf(keys[std::size_t(i - 1)]), i);
    }
    EXPECT_EQ(view.keyAt(0), std::nullopt);
    EXPECT_EQ(view.keyAt(49), std::nullopt);
    EXPECT_EQ(view.indexAtTime(0), 1);
    EXPECT_EQ(view.indexAtTime(B), 16);
    EXPECT_EQ(view.indexAtTime(B + 301), 32) << "between passes: the first frame after";
    EXPECT_EQ(view.indexAtTime(B + 5 * Day4 + 124), 49);
    const auto from = view.framesFrom(44, 10);
    ASSERT_TRUE(from);
    EXPECT_EQ(from->keys, std::vector<ArchiveKey>(keys.begin() + 43, keys.end()));
    EXPECT_EQ(from->store.count(), 5u);
    EXPECT_EQ(from->receivedMs, std::vector<qint64>(5, NoReceptionTime));
    const auto span = view.span();
    ASSERT_TRUE(span);
    EXPECT_EQ(span->first, B - 300);
    EXPECT_EQ(span->last, B + 5 * Day4 + 123);
}

TEST_F(Summaries, AViewSeesFramesAnotherConnectionAdded) {
    const Calibrator calibration = CurvedCalibration();
    ASSERT_EQ(build(calibration).status, SummaryBuildResult::Done);
    ASSERT_EQ(importFrames(ThreeFrames()).status, ImportResult::Done);
    ArchiveView view(archive, calibration);
    ASSERT_EQ(view.open(), std::nullopt);
    EXPECT_EQ(view.count(), 3);
    {
        Archive other;
        ASSERT_EQ(other.open(path, Archive::ReadWrite), std::nullopt);
        ArchiveWriter writer(other);
        ASSERT_TRUE(writer.start({FrameSource::Tnc, QStringLiteral("127.0.0.1:8001")}));
        ASSERT_TRUE(writer.beginBatch());
        const QByteArray frame = Frame(Triples(78), B + 2 * Day4);
        ASSERT_TRUE(writer.add({reinterpret_cast<const std::uint8_t*>(frame.constData()),
                                int(frame.size()) - 1, B + 2 * Day4, Sep28Ms}));
        ASSERT_TRUE(writer.commitBatch());
    }
    EXPECT_EQ(view.count(), 4);
    const auto last = view.framesFrom(4, 1);
    ASSERT_TRUE(last);
    ASSERT_EQ(last->keys.size(), 1u);
    EXPECT_EQ(last->keys[0].time, B + 2 * Day4);
    EXPECT_EQ(last->receivedMs[0], Sep28Ms);
}

} // namespace
} // namespace corvane
