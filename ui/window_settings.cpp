/*
 * Reads and writes the window's stored values, with checks and defaults on the way out. Each
 * getter falls back to a usable value when the stored one is missing or no longer valid. Setters
 * write the value as given and leave the checking to the next read.
 */
#include "window_settings.h"

#include "archive.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace corvane {

namespace {

constexpr char LastFolderKey[] = "window/lastFolder";
constexpr char ListenHostKey[] = "listen/host";
constexpr char ListenPortKey[] = "listen/port";
constexpr char ArchivePathKey[] = "archive/path";
constexpr char KeepLiveKey[] = "archive/keepLiveFrames";
constexpr char KeptChannelsKey[] = "chart/keptChannels";

} // namespace

WindowSettings::WindowSettings(const QString& file)
    : settings_(file.isEmpty() ? std::make_unique<QSettings>()
                               : std::make_unique<QSettings>(file, QSettings::IniFormat)) {}

WindowSettings::~WindowSettings() = default;

QString WindowSettings::lastFolder() const {
    const QString folder = settings_->value(QLatin1String(LastFolderKey)).toString();
    // A folder that is missing or has since been removed falls back to the home folder.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void WindowSettings::setLastLog(const QString& log) {
    // The folder holding the log is stored, not the log itself.
    settings_->setValue(QLatin1String(LastFolderKey), QFileInfo(log).absolutePath());
}

TncAddress WindowSettings::listenAddress() const {
    const QString host = settings_->value(QLatin1String(ListenHostKey)).toString();
    const uint port = settings_->value(QLatin1String(ListenPortKey)).toUInt();
    TncAddress address{QStringLiteral("127.0.0.1"), DefaultTncPort};
    if (IsTncHost(host)) address.host = host;
    // Host and port fall back separately: a missing port reads as 0, so the default port is used
    // while a valid stored host is kept.
    if (port >= 1 && port <= 65535) address.port = quint16(port);
    return address;
}

void WindowSettings::setListenAddress(const TncAddress& address) {
    settings_->setValue(QLatin1String(ListenHostKey), address.host);
    settings_->setValue(QLatin1String(ListenPortKey), address.port);
}

QString WindowSettings::archivePath() const {
    const QString path = settings_->value(QLatin1String(ArchivePathKey)).toString();
    // An empty stored path means the default archive path, so clearing the setting returns to it.
    return path.isEmpty() ? DefaultArchivePath() : path;
}

void WindowSettings::setArchivePath(const QString& path) {
    settings_->setValue(QLatin1String(ArchivePathKey), path);
}

bool WindowSettings::keepsLiveFrames() const {
    // Live frames are kept unless the user has turned this off.
    return settings_->value(QLatin1String(KeepLiveKey), true).toBool();
}

void WindowSettings::setKeepsLiveFrames(bool keep) {
    settings_->setValue(QLatin1String(KeepLiveKey), keep);
}

QList<int> WindowSettings::keptChannels() const {
    QList<int> channels;
    for (const QString& text : settings_->value(QLatin1String(KeptChannelsKey))
                                   .toString()
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int channel = text.toInt(&ok);
        if (ok) channels << channel; // the model drops what it cannot show
    }
    return channels;
}

void WindowSettings::setKeptChannels(const QList<int>& channels) {
    QStringList texts;
    for (int c : channels)
        texts << QString::number(c);
    settings_->setValue(QLatin1String(KeptChannelsKey), texts.join(QLatin1Char(',')));
}

} // namespace corvane
