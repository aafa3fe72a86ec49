// What the chart reads of an archive for a view: the figures of its lines equal those of the
// period's frames whatever the period's edges, the line breaks between passes at coarse and fine
// zoom, few enough frames are read singly, and a changed calibration shows.

#include "archive_chart.h"
#include "archive_chart_kit.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <ostream>

namespace corvane {
namespace {

using namespace corvane::testing;

constexpr std::uint32_t W = WeekStart;
constexpr std::uint32_t Day = 86400;
constexpr std::uint32_t Forever = 0xFFFFFFFF;

QString Text(const QList<QList<QPointF>>& segments) {
    QString text;
    for (const QList<QPointF>& run : segments) {
        text += QStringLiteral("[");
        for (const QPointF& p : run)
            text += QStringLiteral(" W+%1:%2").arg(p.x() - W).arg(p.y());
        text += QStringLiteral(" ]");
    }
    return text;
}

ArchiveChartRequest Request(SatelliteTimeRange period, int columns, qint64 mostFrames = -1,
                            QList<int> channels = {Charted, Beside}) {
    ArchiveChartRequest request;
    request.channels = std::move(channels);
    request.from = period.first;
    request.to = period.last;
    request.columns = columns;
    request.mostFrames = mostFrames;
    request.serial = 17;
    return request;
}

enum class Read { Frames, Summaries };

struct PeriodCase {
    const char* name;
    SatelliteTimeRange period;
    qint64 frames; // written out from the passes, with the charted channel's figures
    double lowest, highest, mean;
};

void PrintTo(const PeriodCase& c, std::ostream* os) {
    *os << c.name;
}

class ArchiveChartPeriods : public ::testing::TestWithParam<std::tuple<PeriodCase, Read>> {
protected:
    void SetUp() override {
        archive.import(WeekOfPasses());
        archive.summarise(LinearCalibration(0, 1));
    }
    ChartArchive archive;
};

// Each line's figures are those of the period's frames, read singly or from the summaries (whole
// intervals and the frames of the ragged ends); the channel kept beside reads twice as much.
TEST_P(ArchiveChartPeriods, FiguresAreThoseOfThePeriodsFrames) {
    const auto& [c, read] = GetParam();
    const auto view = archive.view(LinearCalibration(0, 1));
    const ArchiveChartSlice slice =
        ReadArchiveChart(*view, Request(c.period, 600, read == Read::Frames ? 1000000 : 0));
    ASSERT_EQ(slice.failure, QString());
    EXPECT_EQ(slice.serial, 17u);
    EXPECT_EQ(slice.frames, c.frames);
    EXPECT_EQ(slice.singleFrames, read == Read::Frames || c.frames == 0);
    ASSERT_EQ(slice.lines.size(), 2u);
    for (const std::size_t line : {0, 1}) {
        SCOPED_TRACE(line);
        const double times = line == 0 ? 1 : 2;
        const ValueStats& stats = slice.lines[line].stats;
        EXPECT_EQ(stats.count, std::size_t(c.frames));
        if (c.frames == 0) continue;
        EXPECT_EQ(stats.lowest, times * c.lowest);
        EXPECT_EQ(stats.highest, times * c.highest);
        EXPECT_NEAR(stats.mean, times * c.mean, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Periods, ArchiveChartPeriods,
    ::testing::Combine(
        ::testing::Values(
            PeriodCase{"EverySecond", {0, Forever}, 21, 1, 4000, 6115.0 / 21},
            PeriodCase{"TheArchivesSpan", {W + 3300, W + 6 * Day + 100}, 21, 1, 4000, 6115.0 / 21},
            PeriodCase{"OnePassAcrossAnHoursEdge", {W + 3300, W + 3840}, 10, 10, 500, 100},
            PeriodCase{"EdgesInsideIntervals", {W + 3400, W + 3700}, 5, 30, 500, 140},
            PeriodCase{"AcrossTheGapBetweenPasses", {W + 3600, W + 14520}, 8, 60, 220, 128.75},
            PeriodCase{"ASingleFrame", {W + 14460, W + 14460}, 1, 210, 210, 210},
            PeriodCase{"BetweenPasses", {W + 20000, W + 30000}, 0, 0, 0, 0},
            PeriodCase{"ThreeDays", {W, W + 3 * Day - 1}, 20, 1, 500, 105.75},
            PeriodCase{"TheLastFrameToTheEndOfTime", {W + 5 * Day, Forever}, 1, 4000, 4000, 4000}),
        ::testing::Values(Read::Frames, Read::Summaries)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Read::Frames ? "_Frames" : "_Summaries");
    });

struct BreakCase {
    const char* name;
    SatelliteTimeRange period;
    int columns;
    qint64 mostFrames;
    const char* segments; // the charted line, written out
};

void PrintTo(const BreakCase& c, std::ostream* os) {
    *os << c.name;
}

class ArchiveChartBreaks : public ::testing::TestWithParam<BreakCase> {};

// At coarse zoom each interval is a stroke from its lowest to its highest value, joined to the
// next while their frames are a pass apart at most; at fine zoom each frame is a point, the line
// broken where a pass begins.
TEST_P(ArchiveChartBreaks, TheLineBreaksBetweenPasses) {
    const BreakCase& c = GetParam();
    ChartArchive archive;
    archive.import(WeekOfPasses());
    archive.summarise(LinearCalibration(0, 1));
    const auto view = archive.view(LinearCalibration(0, 1));
    const ArchiveChartSlice slice = ReadArchiveChart(*view, Request(c.period, c.columns, c.mostFrames));
    ASSERT_EQ(slice.failure, QString());
    ASSERT_EQ(slice.lines.size(), 2u);
    EXPECT_EQ(Text(slice.lines[0].segments).toStdString(), c.segments);
}

INSTANTIATE_TEST_SUITE_P(
    Zooms, ArchiveChartBreaks,
    ::testing::Values(
        BreakCase{"HoursOfADay",
                  {W, W + Day - 1},
                  600,
                  0,
                  "[ W+3420:10 W+3420:500 W+3720:60 W+3720:100 ][ W+14520:200 W+14520:240 ]"},
        BreakCase{"DaysOfTheWeek",
                  {W + 3300, W + 6 * Day + 100},
                  6,
                  0,
                  "[ W+8970:10 W+8970:500 ][ W+180120:1 W+180120:5 ][ W+518500:4000 ]"},
        BreakCase{"FourDaysOfTheWeek",
                  {W + 3300, W + 6 * Day + 100},
                  2,
                  0,
                  "[ W+91770:1 W+91770:500 ][ W+518500:4000 ]"},
        BreakCase{"FramesOfTwoPasses",
                  {W + 3000, W + 15000},
                  600,
                  -1,
                  "[ W+3300:10 W+3360:20 W+3420:30 W+3480:40 W+3540:500 W+3600:60 W+3660:70 W+3720:80 "
                  "W+3780:90 W+3840:100 ][ W+14400:200 W+14460:210 W+14520:220 W+14580:230 W+14640:240 ]"},
        // The frames a pass gap beyond the period's edges carry the line on to them.
        BreakCase{"FramesInsideAPass", {W + 3500, W + 3560}, 600, -1, "[ W+3480:40 W+3540:500 W+3600:60 ]"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ThresholdCase {
    const char* name;
    SatelliteTimeRange period;
    int columns;
    bool singleFrames;
    qint64 frames;
};

void PrintTo(const ThresholdCase& c, std::ostream* os) {
    *os << c.name;
}

class ArchiveChartThreshold : public ::testing::TestWithParam<ThresholdCase> {};

// Frames are read singly while the frames around the period number at most four a plot column
// or 2,000 in all; a period of an hour or two is read singly however dense its hour.
TEST_P(ArchiveChartThreshold, FewEnoughFramesAreReadSingly) {
    const ThresholdCase& c = GetParam();
    ChartArchive archive;
    std::vector<QByteArray> frames; // two passes of 900 frames a second apart, a day later 2,400
    for (std::uint32_t t = 0; t < 900; ++t)
        frames.push_back(ChartedFrame(W + t, 100));
    for (std::uint32_t t = 0; t < 900; ++t)
        frames.push_back(ChartedFrame(W + 14400 + t, 200));
    for (std::uint32_t t = 0; t < 2400; ++t)
        frames.push_back(ChartedFrame(W + Day + t, 300));
    archive.import(frames);
    archive.summarise(LinearCalibration(0, 1));
    const auto view = archive.view(LinearCalibration(0, 1));
    const ArchiveChartSlice slice = ReadArchiveChart(*view, Request(c.period, c.columns));
    ASSERT_EQ(slice.failure, QString());
    EXPECT_EQ(slice.singleFrames, c.singleFrames);
    EXPECT_EQ(slice.frames, c.frames);
    EXPECT_EQ(slice.lines[0].stats.count, std::size_t(c.frames));
}

INSTANTIATE_TEST_SUITE_P(
    Views, ArchiveChartThreshold,
    ::testing::Values(ThresholdCase{"TwoPasses", {W, W + 14400 + 899}, 100, true, 1800},
                      ThresholdCase{"ThreePasses", {W, W + Day + 2399}, 100, false, 4200},
                      ThresholdCase{"ThreePassesOnAWidePlot", {W, W + Day + 2399}, 1100, true, 4200},
                      ThresholdCase{"MinutesOfADenseHour", {W + Day + 100, W + Day + 700}, 100, true, 601},
                      ThresholdCase{
                          "HoursAroundADenseHour", {W + Day, W + Day + 3 * 3600}, 100, false, 2400}),
    [](const auto& info) { return std::string(info.param.name); });

// Summaries rebuilt with another calibration: the chart's figures and strokes are the new values
// (1 + 2 x reading), read singly or from the summaries.
TEST(ArchiveChart, AChangedCalibrationIsReflected) {
    ChartArchive archive;
    archive.import(WeekOfPasses());
    archive.summarise(LinearCalibration(0, 1));
    {
        const auto view = archive.view(LinearCalibration(0, 1));
        EXPECT_EQ(ReadArchiveChart(*view, Request({0, Forever}, 600, 0)).lines[0].stats.highest, 4000);
    }
    archive.summarise(LinearCalibration(1, 2));
    const auto view = archive.view(LinearCalibration(1, 2));
    for (const qint64 most : {qint64(0), qint64(1000000)}) {
        SCOPED_TRACE(most);
        const ArchiveChartSlice slice = ReadArchiveChart(*view, Request({0, Forever}, 600, most));
        ASSERT_EQ(slice.failure, QString());
        EXPECT_EQ(slice.lines[0].stats.lowest, 3);
        EXPECT_EQ(slice.lines[0].stats.highest, 8001);
        EXPECT_NEAR(slice.lines[0].stats.mean, 1 + 2 * 6115.0 / 21, 1e-9);
    }
    const ArchiveChartSlice day = ReadArchiveChart(*view, Request({W, W + Day - 1}, 600, 0));
    EXPECT_EQ(Text(day.lines[0].segments).toStdString(),
              "[ W+3420:21 W+3420:1001 W+3720:121 W+3720:201 ][ W+14520:401 W+14520:481 ]");
}

// A request the archive cannot answer says why and carries no line.
TEST(ArchiveChart, WhatCannotBeReadIsSaid) {
    ChartArchive archive;
    archive.import(WeekOfPasses());
    archive.summarise(LinearCalibration(0, 1));
    const auto view = archive.view(LinearCalibration(0, 1));
    const struct {
        ArchiveChartRequest request;
        const char* failure;
    } cases[] = {
        {Request({0, Forever}, 600, -1, {Charted, 78}), "channel 78 is not kept in the archive"},
        {Request({W + 10, W}, 600), "the period ends before it begins"},
        {Request({0, Forever}, 600, -1, {}), "no channel to chart"},
    };
    for (const auto& c : cases) {
        const ArchiveChartSlice slice = ReadArchiveChart(*view, c.request);
        EXPECT_EQ(slice.failure.toStdString(), c.failure);
        EXPECT_TRUE(slice.lines.empty());
        EXPECT_EQ(slice.serial, 17u);
    }
    ASSERT_TRUE(QSqlQuery(archive.archive().database()).exec(QStringLiteral("DROP TABLE summary")));
    const ArchiveChartSlice damaged = ReadArchiveChart(*view, Request({W, W + Day - 1}, 600, 0));
    EXPECT_TRUE(damaged.failure.startsWith(QStringLiteral("Cannot read archive ")))
        << damaged.failure.toStdString();
    EXPECT_TRUE(damaged.lines.empty());
}

} // namespace
} // namespace corvane
