/*
 * Wraps Qt's connection-list calls so that each runs under one process-wide mutex.
 */
#include "sql_connections.h"

#include <mutex>

namespace corvane {

namespace {

// A function-local static is built on first use, so the lock is ready even for callers during
// static initialization.
std::mutex& ListMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

QSqlDatabase AddSqliteConnection(const QString& name) {
    const std::lock_guard lock(ListMutex());
    return QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
}

QSqlDatabase SqlConnectionNamed(const QString& name) {
    const std::lock_guard lock(ListMutex());
    return QSqlDatabase::database(name, false);
}

void RemoveSqlConnection(const QString& name) {
    const std::lock_guard lock(ListMutex());
    QSqlDatabase::removeDatabase(name);
}

} // namespace corvane
