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

constexpr double October5 = 1254730530; // 2009-10-05 08:15:30 UTC

// Each tick as "HH:MM:SS label", its time given in UTC.
std::vector<std::string> Labels(const QList<TimeTick>& ticks) {
    std::vector<std::string> labels;
    for (const TimeTick& tick : ticks)
        labels.push_back(QDateTime::fromSecsSinceEpoch(qint64(tick.at), Qt::UTC)
                             .toString(QStringLiteral("dd.MM. HH:mm:ss "))
                             .toStdString() +
                         tick.label.toStdString());
    return labels;
}

const QLocale German(QLocale::German, QLocale::Germany);

// An hour of a log that starts at 08:15:30: the first and the last tick are its real start and
// end, and between them every ten minutes.
TEST(TimeTicks, LabelTheRealStartAndEndAndTheStepsBetween) {
    EXPECT_EQ(Labels(TimeTicks(October5, October5 + 59 * 60, German, 8, 0)),
              (std::vector<std::string>{"05.10. 08:15:30 05.10.09 08:15", "05.10. 08:20:00 08:20",
                                        "05.10. 08:30:00 08:30", "05.10. 08:40:00 08:40",
                                        "05.10. 08:50:00 08:50", "05.10. 09:00:00 09:00",
                                        "05.10. 09:10:00 09:10", "05.10. 09:14:30 09:14"}));
    // Labels need room: none closer than a quarter of an hour to the one before or to the end.
    EXPECT_EQ(Labels(TimeTicks(October5, October5 + 59 * 60, German, 8, 900)),
              (std::vector<std::string>{"05.10. 08:15:30 05.10.09 08:15", "05.10. 08:40:00 08:40",
                                        "05.10. 09:14:30 09:14"}));
}

// Two days: six-hour steps, the date in front where the day changes.
TEST(TimeTicks, PassesOnSeveralDays) {
    EXPECT_EQ(Labels(TimeTicks(October5, October5 + 2 * 86400, German, 8, 0)),
              (std::vector<std::string>{"05.10. 08:15:30 05.10.09 08:15", "05.10. 12:00:00 12:00",
                                        "05.10. 18:00:00 18:00", "06.10. 00:00:00 06.10.09 00:00",
                                        "06.10. 06:00:00 06:00", "06.10. 12:00:00 12:00",
                                        "06.10. 18:00:00 18:00", "07.10. 00:00:00 07.10.09 00:00",
                                        "07.10. 06:00:00 06:00", "07.10. 08:15:30 08:15"}));
}

TEST(TimeTicks, LongLogsAreLabelledWithDates) {
    const auto noon = [](int month, int day) {
        return double(QDateTime(QDate(2010, month, day), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
    };
    EXPECT_EQ(Labels(TimeTicks(noon(1, 15), noon(12, 15), German, 8, 0)),
              (std::vector<std::string>{"15.01. 12:00:00 15.01.10", "01.03. 00:00:00 01.03.10",
                                        "01.05. 00:00:00 01.05.10", "01.07. 00:00:00 01.07.10",
                                        "01.09. 00:00:00 01.09.10", "01.11. 00:00:00 01.11.10",
                                        "15.12. 12:00:00 15.12.10"}));
}

} // namespace
} // namespace corvane
