#include "locale_environment.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct EnvCase {
    const char* name;
    const char* lcAll;
    const char* lcNumeric;
    const char* lang;
    const char* expected;
};

class EnvironmentLocale : public ::testing::TestWithParam<EnvCase> {};

TEST_P(EnvironmentLocale, FollowsTheVariablesInOrder) {
    const EnvCase& c = GetParam();
    const char* names[] = {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"};
    QByteArray saved[4];
    for (int i = 0; i < 4; ++i)
        saved[i] = qgetenv(names[i]);
    qputenv("LC_ALL", c.lcAll);
    qputenv("LC_NUMERIC", c.lcNumeric);
    qunsetenv("LC_TIME");
    qputenv("LANG", c.lang);
    const QString name = LocaleFromEnvironment().name();
    for (int i = 0; i < 4; ++i)
        qputenv(names[i], saved[i]);
    EXPECT_EQ(name, QLatin1String(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Variables, EnvironmentLocale,
                         ::testing::Values(EnvCase{"LcAllFirst", "de_DE.UTF-8", "fr_FR", "en_US", "de_DE"},
                                           EnvCase{"ThenNumeric", "", "fr_FR.UTF-8", "en_US", "fr_FR"},
                                           EnvCase{"ThenLang", "", "", "en_GB.UTF-8", "en_GB"},
                                           EnvCase{"Modifier", "de_DE@euro", "", "", "de_DE"},
                                           EnvCase{"Posix", "POSIX", "", "de_DE", "C"},
                                           EnvCase{"Nothing", "", "", "", "C"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane
