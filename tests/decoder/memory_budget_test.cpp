/*
 * These tests cover AvailableMemory, which reads a meminfo file, the process's own cgroup line and
 * a cgroup tree, all laid out in a temporary directory. The result is the smallest room left:
 * MemAvailable in kB times 1024, or memory.max minus memory.current for the process's group and
 * the group above it. A limit of "max" sets no bound, a group over its limit leaves 0, and with no
 * figure from either source the result is nullopt.
 */
#include "files.h"
#include "memory_budget.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace corvane {
namespace {

using namespace corvane::testing;

struct Group {
    const char* path; // under the cgroup root
    const char* max;
    const char* current;
};

struct BudgetCase {
    const char* name;
    // With no meminfo file, only the group limits count, as in NoSystemFigure: 8000 − 3000 = 5000.
    const char* meminfo;  // nullptr: no such file
    const char* ownGroup; // the line of /proc/self/cgroup; nullptr: no such file
    std::vector<Group> groups;
    std::optional<qint64> expected;
};

class MemoryBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(MemoryBudget, IsTheSmallestRoomLeft) {
    const BudgetCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    if (c.meminfo) WriteFile(dir.filePath("meminfo"), c.meminfo);
    if (c.ownGroup) WriteFile(dir.filePath("cgroup"), c.ownGroup);
    for (const Group& g : c.groups) {
        const QString group = dir.filePath(QStringLiteral("fs/") + QLatin1String(g.path));
        ASSERT_TRUE(QDir().mkpath(group));
        WriteFile(group + "/memory.max", g.max);
        WriteFile(group + "/memory.current", g.current);
    }
    EXPECT_EQ(AvailableMemory(dir.filePath("meminfo"), dir.filePath("cgroup"), dir.filePath("fs")),
              c.expected);
}

const char Meminfo[] = "MemTotal:       24000000 kB\nMemFree:        20000000 kB\n"
                       "MemAvailable:   16000000 kB\nBuffers:          100 kB\n";

// In ParentLimitIsSmaller the parent leaves 300000000 − 250000000 = 50000000 bytes, which is less
// than the 16000000 × 1024 reported by meminfo.
INSTANTIATE_TEST_SUITE_P(
    Limits, MemoryBudget,
    ::testing::Values(
        BudgetCase{"SystemOnly", Meminfo, nullptr, {}, qint64(16000000) * 1024},
        BudgetCase{"GroupWithoutLimit",
                   Meminfo,
                   "0::/user.slice/app\n",
                   {{"user.slice/app", "max\n", "5000\n"}},
                   qint64(16000000) * 1024},
        BudgetCase{
            "GroupLimitIsSmaller", Meminfo, "0::/app\n", {{"app", "1000000000\n", "400000000\n"}}, 600000000},
        BudgetCase{"ParentLimitIsSmaller",
                   Meminfo,
                   "0::/session/app\n",
                   {{"session/app", "max\n", "100\n"}, {"session", "300000000\n", "250000000\n"}},
                   50000000},
        BudgetCase{"GroupOverItsLimit", Meminfo, "0::/app\n", {{"app", "1000\n", "5000\n"}}, 0},
        BudgetCase{"NoSystemFigure", nullptr, "0::/app\n", {{"app", "8000\n", "3000\n"}}, 5000},
        BudgetCase{"NothingKnown", nullptr, nullptr, {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane
