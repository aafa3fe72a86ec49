#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>

namespace corvane::testing {

// The whole file, or "<missing>" when it cannot be read.
inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Writes bytes to path, replacing what was there, and returns the path.
inline QString WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    EXPECT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
    return path;
}

// Removes everything in folder, whatever the bytes of the names: QTemporaryDir cannot remove a
// name that is not UTF-8.
inline void RemoveContents(const QString& folder) {
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::directory_iterator(QFile::encodeName(folder).toStdString(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

} // namespace corvane::testing
