#pragma once

// The window of a benchmark: the calibration beside the benchmark, settings and an archive of its
// own in a folder of the run's (never the user's).

#include "form1.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace corvane::bench {

inline Form1Setup WindowSetup(const QString& folder) {
    Form1Setup setup{QCoreApplication::applicationDirPath()};
    setup.settingsFile = QDir(folder).filePath(QStringLiteral("settings.ini"));
    QSettings settings(setup.settingsFile, QSettings::IniFormat);
    if (!settings.contains(QStringLiteral("archive/path")))
        settings.setValue(QStringLiteral("archive/path"),
                          QDir(folder).filePath(QStringLiteral("archive.sqlite")));
    return setup;
}

} // namespace corvane::bench
