/*
 * Opens a KISS log for reading after refusing an empty name, a folder or any existing non-regular
 * file, and reads it straight into a byte buffer.
 */
#include "log_source.h"

#include <QFileInfo>

namespace corvane {

std::optional<QString> LogFileSource::open() {
    if (file_.fileName().isEmpty()) return QStringLiteral("no file given");
    const QFileInfo info(file_.fileName());
    if (info.isDir()) return QStringLiteral("it is a folder");
    if (info.exists() && !info.isFile()) return QStringLiteral("it is not a regular file");
    if (!file_.open(QIODevice::ReadOnly)) return file_.errorString();
    return std::nullopt;
}

qint64 LogFileSource::read(std::uint8_t* buf, qint64 max) {
    return file_.read(reinterpret_cast<char*>(buf), max);
}

} // namespace corvane
