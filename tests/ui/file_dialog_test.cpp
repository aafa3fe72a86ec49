#include "file_dialog.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(FirstFilterTest, IsTheFilterBeforeTheFirstSeparator) {
    EXPECT_EQ(FirstFilter(QStringLiteral("Log Files (*.kss);;All Files (*.*)")),
              QStringLiteral("Log Files (*.kss)"));
    EXPECT_EQ(FirstFilter(QStringLiteral("Log Files (*.kss)")), QStringLiteral("Log Files (*.kss)"));
}

} // namespace
} // namespace corvane
