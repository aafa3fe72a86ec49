#pragma once

#include "sql_connections.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <gtest/gtest.h>

#include <initializer_list>

namespace corvane::testing {

// An archive of version 1 (frames and sources, no queue of frames to share), as that version wrote
// it, with the rows of rowsSql (INSERT statements) in it.
inline void WriteVersionOneArchive(const QString& path, std::initializer_list<const char*> rowsSql = {}) {
    {
        QSqlDatabase db = AddSqliteConnection(QStringLiteral("version-one"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        const auto run = [&query](const char* sql) {
            ASSERT_TRUE(query.exec(QString::fromLatin1(sql)))
                << sql << ": " << query.lastError().text().toStdString();
        };
        for (const char* sql :
             {"PRAGMA journal_mode = WAL",
              "CREATE TABLE source (id INTEGER PRIMARY KEY, kind TEXT NOT NULL, name TEXT NOT NULL, "
              "UNIQUE (kind, name))",
              "CREATE TABLE frame (id INTEGER PRIMARY KEY, sat_time INTEGER NOT NULL, received_ms INTEGER, "
              "source INTEGER NOT NULL REFERENCES source (id), hash INTEGER NOT NULL, bytes BLOB NOT NULL)",
              "CREATE INDEX frame_by_time ON frame (sat_time, hash)"})
            run(sql);
        for (const char* sql : rowsSql)
            run(sql);
        run("PRAGMA application_id = 1129469505");
        run("PRAGMA user_version = 1");
    }
    RemoveSqlConnection(QStringLiteral("version-one"));
}

} // namespace corvane::testing
