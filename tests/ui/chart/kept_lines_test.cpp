// The channels kept beside the charted one: each line scaled into the value axis in use, its
// lowest value in view at the bottom of the band and its highest at the top, named in the legend
// and read off with the others.
#include "history_chart.h"
#include "value_table.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

constexpr int Charted = 5;
constexpr int Kept = 7;

struct KeptCase {
    const char* name;
    std::vector<double> kept;     // the kept channel's values of frames 1 to 3
    std::vector<double> expected; // where they are drawn, in the charted channel's values
    const char* legend;
};

class KeptLines : public ::testing::TestWithParam<KeptCase> {
protected:
    KeptLines() : chart(&window) {
        chart.setGeometry(0, 0, 600, 300);
        window.resize(620, 320);
        // The charted channel reads 0, 10 and 20: its axis runs from -1 to 21, the band of a
        // kept line from 0.1 to 19.9.
        const std::vector<double> charted{0, 10, 20};
        for (std::size_t i = 0; i < charted.size(); ++i) {
            auto& frame = store.append();
            frame.time = 1254730530 + std::uint32_t(60 * i);
            frame.values[Charted] = charted[i];
            if (i < GetParam().kept.size()) frame.values[Kept] = GetParam().kept[i];
        }
        chart.setKept({KeptChannel{Kept, QStringLiteral("Heater"), QStringLiteral("V"), false}});
        chart.show(store, Charted, ChartChannel{0, 0, false, QStringLiteral("Battery"), QStringLiteral("A")});
    }

    QWidget window;
    HistoryChart chart;
    testing::ValueTable store;
};

TEST_P(KeptLines, AreScaledIntoTheBandOfTheValueAxis) {
    ASSERT_EQ(chart.valueRange(), (AxisRange{-1, 21}));
    const QList<QPointF> points = chart.keptPoints(0);
    ASSERT_EQ(points.size(), qsizetype(GetParam().expected.size()));
    for (qsizetype i = 0; i < points.size(); ++i) {
        EXPECT_DOUBLE_EQ(points[i].x(), double(i + 1));
        EXPECT_NEAR(points[i].y(), GetParam().expected[std::size_t(i)], 1e-9) << "frame " << i + 1;
    }
    EXPECT_EQ(chart.legend(), (QStringList{"Battery A", QString::fromLatin1(GetParam().legend)}));
}

INSTANTIATE_TEST_SUITE_P(
    Values, KeptLines,
    ::testing::Values(
        KeptCase{"Spread", {100, 300, 200}, {0.1, 19.9, 10}, "Heater: 100.00 to 300.00 V (scaled)"},
        KeptCase{"Negative", {-4, -2, -3}, {0.1, 19.9, 10}, "Heater: -4.00 to -2.00 V (scaled)"},
        KeptCase{"Flat", {7, 7, 7}, {10, 10, 10}, "Heater: 7.00 to 7.00 V (scaled)"}),
    [](const auto& info) { return std::string(info.param.name); });

class KeptLinesInView : public ::testing::Test {
protected:
    KeptLinesInView() : chart(&window) {
        chart.setGeometry(0, 0, 600, 300);
        for (int i = 1; i <= 10; ++i) {
            auto& frame = store.append();
            frame.time = 1254730530 + std::uint32_t(60 * i);
            frame.values[Charted] = i;
            frame.values[Kept] = 1000 + 10 * i;
        }
        chart.setKept({KeptChannel{Kept, QStringLiteral("Heater"), QString(), true}});
        chart.show(store, Charted, ChartChannel{});
    }

    QWidget window;
    HistoryChart chart;
    testing::ValueTable store;
};

// Zoomed in, the band spans what is in view, not the whole log.
TEST_F(KeptLinesInView, TheBandFollowsTheFramesInView) {
    chart.showFrames(4, 8);
    EXPECT_EQ(chart.legend().at(1), QStringLiteral("Heater: 1040 to 1080 (scaled)")) << "frames 4 to 8";
    chart.setKept({});
    chart.show(store, Charted, ChartChannel{});
    EXPECT_EQ(chart.legend(), QStringList()) << "no legend for one line";
    EXPECT_EQ(chart.keptPoints(0), QList<QPointF>());
}

} // namespace
} // namespace corvane
