/*
 * Keeps the API token in a file of its own in the directory of the shared settings file.
 * LoadNetworkToken refuses a file that gives group or others any permission; SaveNetworkToken
 * writes through a QSaveFile made owner-only, and an empty token deletes the file. Both take their
 * path from NetworkTokenPath.
 */
#include "network_token.h"

#include "station_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

namespace corvane {

namespace {

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

QString NetworkTokenPath() {
    // The settings are opened on each call only to learn their file's directory.
    return QFileInfo(OpenSharedSettings()->fileName()).absolutePath() + QStringLiteral("/satnogs-db-token");
}

std::optional<QString> LoadNetworkToken(QString* why) {
    const QString path = NetworkTokenPath();
    QFile file(path);
    // A missing file means no token is kept; that is an empty text, not an error.
    if (!file.exists()) return QString();
    struct stat info = {};
    // Any group or other bit refuses the file, so 0644 fails and 0600 passes. If stat itself
    // fails, the mode check is skipped and the open decides. why must not be null on this path.
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 &&
        (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        *why = QStringLiteral("%1 is readable by others: not used (chmod 600 it, or save the token again)")
                   .arg(path);
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // At most 1024 bytes are read as Latin-1 and trimmed, which drops the newline Save wrote. The
    // content is not checked here.
    return QString::fromLatin1(file.read(1024)).trimmed();
}

std::optional<QString> SaveNetworkToken(const QString& token) {
    const QString path = NetworkTokenPath();
    // An empty token removes the file; a file that is already gone is no error.
    if (token.isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path)) return QStringLiteral("Cannot remove %1").arg(path);
        return std::nullopt;
    }
    // The result of mkpath is ignored; a failure shows up at open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The file is made owner-only before the token goes into it.
    QSaveFile file(path);
    // The chain stops at the first failing step. QSaveFile renames into place only on commit, so a
    // failed write leaves any earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(OwnerOnly) ||
        file.write(token.toLatin1() + '\n') < 0 || !file.commit())
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return std::nullopt;
}

} // namespace corvane
