/*
 * These tests cover how LocaleFromEnvironment chooses a locale for numbers and one for dates.
 * LC_ALL is used first, then the category's own variable (LC_NUMERIC or LC_TIME), then LANG. An
 * empty value counts as unset, a codeset or modifier is stripped, and POSIX or no value at all
 * gives C. Each case sets the four variables, reads both locales and puts the earlier values back
 * before checking, so later cases see the environment as it was.
 */
#include "locale_environment.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct EnvCase {
    const char* name;
    const char* lcAll;
    const char* lcNumeric;
    const char* lcTime;
    const char* lang;
    const char* numbers; // the locale for numbers
    const char* dates;   // and for dates
};

class EnvironmentLocale : public ::testing::TestWithParam<EnvCase> {};

TEST_P(EnvironmentLocale, EachCategoryFollowsItsVariablesInOrder) {
    const EnvCase& c = GetParam();
    const char* names[] = {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"};
    const char* values[] = {c.lcAll, c.lcNumeric, c.lcTime, c.lang};
    QByteArray saved[4];
    for (int i = 0; i < 4; ++i) {
        saved[i] = qgetenv(names[i]);
        qputenv(names[i], values[i]);
    }
    const QString numbers = LocaleFromEnvironment(LocaleCategory::Numbers).name();
    const QString dates = LocaleFromEnvironment(LocaleCategory::Dates).name();
    // A variable that was unset is put back as empty, which the cases show is treated the same as
    // unset.
    for (int i = 0; i < 4; ++i)
        qputenv(names[i], saved[i]);
    EXPECT_EQ(numbers, QLatin1String(c.numbers));
    EXPECT_EQ(dates, QLatin1String(c.dates));
}

INSTANTIATE_TEST_SUITE_P(
    Variables, EnvironmentLocale,
    ::testing::Values(EnvCase{"LcAllFirst", "de_DE.UTF-8", "fr_FR", "es_ES", "en_US", "de_DE", "de_DE"},
                      EnvCase{"NumericForNumbersOnly", "", "C", "", "de_DE.UTF-8", "C", "de_DE"},
                      EnvCase{"TimeForDatesOnly", "", "", "fr_FR.UTF-8", "en_US", "en_US", "fr_FR"},
                      EnvCase{"EachItsOwn", "", "fr_FR.UTF-8", "de_DE", "en_US", "fr_FR", "de_DE"},
                      EnvCase{"ThenLang", "", "", "", "en_GB.UTF-8", "en_GB", "en_GB"},
                      EnvCase{"Modifier", "de_DE@euro", "", "", "", "de_DE", "de_DE"},
                      EnvCase{"Posix", "POSIX", "", "", "de_DE", "C", "C"},
                      EnvCase{"Nothing", "", "", "", "", "C", "C"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane
