// The two-thread CSV line formatter of the live recording: whatever the run, the lines come out
// as formatting them one after the other on one thread gives them.

#include "csv_line_formatter.h"
#include "csv_writer.h"
#include "value_table.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace corvane::testing;

struct Run {
    const char* name;
    std::size_t first, last;
};

class CsvLineFormatterRuns : public ::testing::TestWithParam<Run> {};

TEST_P(CsvLineFormatterRuns, GivesTheLinesInOrder) {
    ValueTable frames;
    for (int i = 0; i < 1000; ++i) {
        ValueTable::Frame& f = frames.append();
        f.time = 1254730530u + std::uint32_t(i) * 43210u; // a new day every two frames or so
        f.values[0] = i;
        f.values[77] = -i / 7.0;
    }
    const TextForms forms(QLocale(QLocale::German, QLocale::Germany));
    std::string expected = "before\r\n";
    for (std::size_t n = GetParam().first; n <= GetParam().last; ++n)
        AppendCsvLine(expected, frames, n, forms);

    CsvLineFormatter formatter(forms);
    std::string out = "before\r\n";
    formatter.append(out, frames, GetParam().first, GetParam().last);
    EXPECT_EQ(out, expected);
    // The worker is used again for the next run.
    std::string again;
    formatter.append(again, frames, 1, 1000);
    std::string all;
    for (std::size_t n = 1; n <= 1000; ++n)
        AppendCsvLine(all, frames, n, forms);
    EXPECT_EQ(again, all);
}

INSTANTIATE_TEST_SUITE_P(Runs, CsvLineFormatterRuns,
                         ::testing::Values(Run{"Empty", 5, 4}, Run{"One", 7, 7}, Run{"BelowTheSplit", 1, 63},
                                           Run{"AtTheSplit", 1, 64}, Run{"OddLength", 100, 164},
                                           Run{"Long", 1, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane
