#pragma once

// Points the user's settings and data folders (XDG_CONFIG_HOME, XDG_DATA_HOME) at a fresh folder
// for the tests and every program they start, and remembers there a sharing server on
// 127.0.0.1 where nothing listens: no test reads the user's settings or archive, and none can
// fall back to the default sharing server. Made in main(), before the application object.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace corvane::testing {

class IsolatedSettings {
public:
    IsolatedSettings() {
        const QString config = dir_.filePath(QStringLiteral("config")),
                      data = dir_.filePath(QStringLiteral("data"));
        QDir().mkpath(config + QStringLiteral("/corvane-telemetry"));
        QDir().mkpath(data);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        QFile settings(config + QStringLiteral("/corvane-telemetry/corvane-telemetry.conf"));
        if (!settings.open(QIODevice::WriteOnly) ||
            settings.write("[sharing]\nserverUrl=http://127.0.0.1:9/nothing-listens/\n") < 0)
            std::fprintf(stderr, "cannot isolate the settings in %s\n", qPrintable(config));
    }
    QString configFolder() const { return dir_.filePath(QStringLiteral("config")); }

private:
    QTemporaryDir dir_;
};

} // namespace corvane::testing
