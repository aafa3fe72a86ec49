// The welcome of a new station: at the first start without a station set, and from Settings >
// Welcome... later.
#include "form1.h"
#include "form1_texts.h"
#include "sharing_host.h"
#include "station_settings.h"
#include "welcome_dialog.h"
#include "window_settings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace corvane {

namespace {

constexpr char WelcomedKey[] = "window/welcomed";

// The sample pass beside the programs (a build) or where the package puts it.
QString InstalledSample(const QString& programFolder) {
    for (const QString& candidate :
         {programFolder + QStringLiteral("/samples/pass.kss"),
          programFolder + QStringLiteral("/../share/corvane-telemetry/samples/pass.kss")})
        if (QFileInfo(candidate).isFile()) return QFileInfo(candidate).canonicalFilePath();
    return {};
}

} // namespace

void Form1::welcomeIfNew() {
    QSettings& settings = settings_->settings();
    if (settings.value(QLatin1String(WelcomedKey), false).toBool()) return;
    if (!LoadStationSettings(settings).callSign.isEmpty()) return;
    settings.setValue(QLatin1String(WelcomedKey), true); // once: Settings > Welcome... brings it back
    showWelcome();
}

void Form1::showWelcome() {
    switch (welcomeDialog_->ask(this)) {
    case WelcomeChoice::OpenSample:
        openSamplePass();
        break;
    case WelcomeChoice::SetStation:
        findChild<QAction*>(QStringLiteral("MenuSettingsStation"))->trigger();
        break;
    case WelcomeChoice::ChooseArchive:
        findChild<QAction*>(QStringLiteral("MenuArchiveFile"))->trigger();
        break;
    case WelcomeChoice::Close:
        break;
    }
}

// The sample is copied into the program's data folder first: its CSV is written beside it, which
// the folder of an installed program does not allow. A copy made earlier is opened as it is.
void Form1::openSamplePass() {
    const QString sample = InstalledSample(programFolder_);
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/samples");
    const QString copy = folder + QStringLiteral("/pass.kss");
    if (!QFileInfo(copy).isFile()) {
        if (sample.isEmpty()) {
            critical(QLatin1String(texts::ReadErrorTitle),
                     QStringLiteral("The sample pass is not installed beside the program (%1).")
                         .arg(programFolder_));
            return;
        }
        if (!QDir().mkpath(folder) || !QFile::copy(sample, copy)) {
            critical(QLatin1String(texts::WriteErrorTitle),
                     QStringLiteral("Cannot copy the sample pass into %1.").arg(folder));
            return;
        }
        QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                   QFileDevice::ReadOther);
    }
    openLogFile(copy);
}

} // namespace corvane
