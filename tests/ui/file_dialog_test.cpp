#include "file_dialog.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct FilterCase {
    const char* name;
    const char* pairs;
    const char* expected;
};

class QtFilterListTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(QtFilterListTest, TurnsPairsIntoTheToolkitsForm) {
    EXPECT_EQ(QtFilterList(QLatin1String(GetParam().pairs)), QLatin1String(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Filters, QtFilterListTest,
    ::testing::Values(FilterCase{"LogDialog",
                                 "Log Files (*.kss)|*.kss|Text Files (*.txt)|*.txt|All Files (*.*)|*.*",
                                 "Log Files (*.kss);;Text Files (*.txt);;All Files (*.*)"},
                      FilterCase{"PatternsAppended", "Logs|*.kss", "Logs (*.kss)"},
                      FilterCase{"SeveralPatterns", "Logs|*.kss;*.log", "Logs (*.kss *.log)"},
                      FilterCase{"OtherParenthesesKept", "Logs (KISS)|*.kss", "Logs (KISS) (*.kss)"},
                      FilterCase{"DescriptionWithoutPattern", "Logs", ""}, FilterCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST(FirstFilterTest, IsTheFilterBeforeTheFirstSeparator) {
    EXPECT_EQ(FirstFilter(QStringLiteral("Log Files (*.kss);;All Files (*.*)")),
              QStringLiteral("Log Files (*.kss)"));
    EXPECT_EQ(FirstFilter(QStringLiteral("Log Files (*.kss)")), QStringLiteral("Log Files (*.kss)"));
}

} // namespace
} // namespace corvane
