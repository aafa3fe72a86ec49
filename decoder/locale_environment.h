#pragma once

#include <QLocale>

namespace corvane {

enum class LocaleCategory { Numbers, Dates };

// The user's locale for numbers or for dates as the C library picks it: LC_ALL, then
// LC_NUMERIC (numbers) or LC_TIME (dates), then LANG. "de_DE.UTF-8" and "de_DE@euro" read as
// de_DE; "C" and "POSIX", or nothing set, as the C locale.
QLocale LocaleFromEnvironment(LocaleCategory category);

} // namespace corvane
