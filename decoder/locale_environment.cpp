/*
 * Maps the C library's locale variables to a QLocale: the first of three variables whose name is
 * non-empty after cutting at '.' and '@' decides, and unset or empty ones fall through.
 */
#include "locale_environment.h"

namespace corvane {

QLocale LocaleFromEnvironment(LocaleCategory category) {
    const char* own = category == LocaleCategory::Numbers ? "LC_NUMERIC" : "LC_TIME";
    for (const char* variable : {"LC_ALL", own, "LANG"}) {
        QString name = qEnvironmentVariable(variable);
        name = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
        if (name.isEmpty()) continue;
        if (name == QLatin1String("C") || name == QLatin1String("POSIX")) return QLocale::c();
        return QLocale(name);
    }
    return QLocale::c();
}

} // namespace corvane
