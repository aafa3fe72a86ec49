#pragma once

#include <QLocale>

namespace corvane {

// The user's locale as the environment names it: LC_ALL, then LC_NUMERIC, LC_TIME, then LANG
// ("de_DE.UTF-8" and "de_DE@euro" read as de_DE; "C" and "POSIX" as the C locale).
QLocale LocaleFromEnvironment();

} // namespace corvane
