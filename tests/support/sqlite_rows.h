#pragma once

// The rows a query gives on an SQLite file, read with a read-only connection of the test's own.

#include "sql_connections.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace corvane::testing {

// make(query) turns the query's current row into a Row.
template <class Row, class Make>
std::vector<Row> ReadRows(const QString& file, const QString& sql, Make make) {
    static int counter = 0;
    const QString name = QStringLiteral("test-rows-%1").arg(counter++);
    std::vector<Row> rows;
    {
        QSqlDatabase db = AddSqliteConnection(name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        EXPECT_TRUE(db.open()) << file.toStdString();
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        while (query.next())
            rows.push_back(make(query));
    }
    RemoveSqlConnection(name);
    return rows;
}

} // namespace corvane::testing
