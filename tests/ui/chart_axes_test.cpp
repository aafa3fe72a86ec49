// The chart's axes: ticks never pile up while a range changes, and the ticks of satellite time.
#include "chart_axes.h"
#include "value_table.h"

#include <QDateTime>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane {
namespace {

struct RangeChange {
    const char* name;
    double fromMax, fromInterval; // the axis before: 1 to fromMax, ticks fromInterval apart
    double toMax, toInterval;
};

class SetAxisRangeTest : public ::testing::TestWithParam<RangeChange> {};

// An axis in a chart builds its tick items whenever its range or interval changes: no step in
// between may ask for more ticks than the axis had before or has after. (The axis here is in no
// chart, so a wrong order fails at once instead of building the items.)
TEST_P(SetAxisRangeTest, NeverAsksForMoreTicksThanBeforeOrAfter) {
    const RangeChange& c = GetParam();
    QValueAxis owner;
    QValueAxis* axis = &owner;
    axis->setTickType(QValueAxis::TicksDynamic);
    SetAxisRange(axis, 1, c.fromMax, c.fromInterval);
    double most = 0;
    const auto count = [&] { most = std::max(most, (axis->max() - axis->min()) / axis->tickInterval()); };
    QObject::connect(axis, &QValueAxis::rangeChanged, count);
    QObject::connect(axis, &QValueAxis::tickIntervalChanged, count);
    SetAxisRange(axis, 1, c.toMax, c.toInterval);
    EXPECT_EQ(axis->min(), 1);
    EXPECT_EQ(axis->max(), c.toMax);
    EXPECT_EQ(axis->tickInterval(), c.toInterval);
    EXPECT_LE(most, std::max((c.fromMax - 1) / c.fromInterval, (c.toMax - 1) / c.toInterval));
}

INSTANTIATE_TEST_SUITE_P(Changes, SetAxisRangeTest,
                         ::testing::Values(RangeChange{"SmallLogToLarge", 150, 20, 390960, 50000},
                                           RangeChange{"LargeLogToSmall", 390960, 50000, 150, 20},
                                           RangeChange{"ThreeFramesToLarge", 3, 1, 390960, 50000},
                                           RangeChange{"ZoomIn", 1000000, 100000, 12, 2},
                                           RangeChange{"SameInterval", 150, 20, 180, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StepCase {
    const char* name;
    double span; // seconds
    TimeStep step;
};

class ChooseTimeStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(ChooseTimeStepTest, CutsTheSpanIntoAtMostEightSteps) {
    const TimeStep step = ChooseTimeStep(GetParam().span, 8);
    EXPECT_EQ(step.unit, GetParam().step.unit);
    EXPECT_EQ(step.count, GetParam().step.count);
}

INSTANTIATE_TEST_SUITE_P(Spans, ChooseTimeStepTest,
                         ::testing::Values(StepCase{"NoTime", 0, {TimeStep::Seconds, 60}},
                                           StepCase{"FiveMinutes", 300, {TimeStep::Seconds, 60}},
                                           StepCase{"APass", 15 * 60, {TimeStep::Seconds, 120}},
                                           StepCase{"AnHour", 59 * 60, {TimeStep::Seconds, 600}},
                                           StepCase{"ADay", 86400, {TimeStep::Seconds, 3 * 3600}},
                                           StepCase{"AWeek", 7 * 86400, {TimeStep::Seconds, 86400}},
                                           StepCase{"AYear", 365 * 86400, {TimeStep::Months, 2}},
                                           StepCase{"TenYears", 3650.0 * 86400, {TimeStep::Years, 2}},
                                           StepCase{"AllOfIt", 4294967295.0, {TimeStep::Years, 20}}),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr int Channel = 0;
constexpr std::uint32_t October5 = 1254730530; // 2009-10-05 08:15:30

testing::ValueTable TimesTable(const std::vector<std::uint32_t>& times) {
    testing::ValueTable table;
    for (std::uint32_t t : times)
        table.append().time = t;
    return table;
}

std::vector<std::string> Labels(const QList<TimeTick>& ticks) {
    std::vector<std::string> labels;
    for (const TimeTick& tick : ticks)
        labels.push_back(std::to_string(tick.frame) + " " + tick.label.toStdString());
    return labels;
}

const QLocale German(QLocale::German, QLocale::Germany);

// An hour of frames a minute apart: a tick every ten minutes, at the first frame of each.
TEST(TimeTicks, MarkTheFirstFrameOfEachStep) {
    std::vector<std::uint32_t> times;
    for (std::uint32_t k = 0; k < 60; ++k)
        times.push_back(October5 + 60 * k);
    const testing::ValueTable table = TimesTable(times);
    EXPECT_EQ(Labels(TimeTicks(table, {1, 60}, German, 8, 0)),
              (std::vector<std::string>{"1 05.10.09 08:10", "6 08:20", "16 08:30", "26 08:40", "36 08:50",
                                        "46 09:00", "56 09:10"}));
    // Labels need room: none closer than 15 frames to the one before.
    EXPECT_EQ(Labels(TimeTicks(table, {1, 60}, German, 8, 15)),
              (std::vector<std::string>{"1 05.10.09 08:10", "16 08:30", "36 08:50", "56 09:10"}));
    // Only the frames in view count: ten minutes make two-minute steps.
    EXPECT_EQ(Labels(TimeTicks(table, {20, 30}, German, 8, 0)),
              (std::vector<std::string>{"20 05.10.09 08:34", "22 08:36", "24 08:38", "26 08:40", "28 08:42",
                                        "30 08:44"}));
}

// Passes a day apart, and a frame whose clock went back to 1970 between them: six-hour steps
// from the first and last frame, and no tick for the frame from 1970.
TEST(TimeTicks, PassesOnSeveralDays) {
    const testing::ValueTable table = TimesTable(
        {October5, October5 + 600, 1000, October5 + 86400, October5 + 86400 + 600, October5 + 2 * 86400});
    EXPECT_EQ(Labels(TimeTicks(table, {1, 6}, German, 8, 0)),
              (std::vector<std::string>{"1 05.10.09 06:00", "4 06.10.09 06:00", "6 07.10.09 06:00"}));
}

TEST(TimeTicks, LongLogsAreLabelledWithDates) {
    std::vector<std::uint32_t> times;
    times.reserve(12);
    for (int month = 0; month < 12; ++month)
        times.push_back(
            std::uint32_t(QDateTime(QDate(2010, month + 1, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch()));
    const testing::ValueTable table = TimesTable(times);
    EXPECT_EQ(Labels(TimeTicks(table, {1, 12}, German, 8, 0)),
              (std::vector<std::string>{"1 01.01.10", "3 01.03.10", "5 01.05.10", "7 01.07.10", "9 01.09.10",
                                        "11 01.11.10"}));
}

} // namespace
} // namespace corvane
