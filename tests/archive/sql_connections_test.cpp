// Archives opened and closed on several threads at once: each thread's connection joins and
// leaves the process's list of connections while the others' do. Run under ThreadSanitizer too,
// which reported Qt's lock of that list when two threads met inside it.

#include "archive.h"
#include "sql_connections.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace corvane {
namespace {

constexpr int Threads = 3;
constexpr int Rounds = 60;

TEST(SqlConnections, ThreadsOpenAndCloseTheirArchivesAtOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<std::vector<QString>> failures(Threads);
    std::vector<std::thread> threads;
    threads.reserve(Threads);
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            const QString path = dir.filePath(QStringLiteral("station-%1.sqlite").arg(t));
            for (int round = 0; round < Rounds; ++round) {
                Archive archive;
                if (auto message = archive.open(path, Archive::CreateOrOpen)) {
                    failures[std::size_t(t)].push_back(*message);
                    continue;
                }
                if (archive.frameCount() != 0) failures[std::size_t(t)].push_back(archive.lastFailure());
            }
        });
    // The test's own connections meanwhile, as a reader beside the program would.
    for (int round = 0; round < Rounds; ++round) {
        const QString name = QStringLiteral("beside-%1").arg(round);
        {
            QSqlDatabase db = AddSqliteConnection(name);
            db.setDatabaseName(QStringLiteral(":memory:"));
            EXPECT_TRUE(db.open());
            EXPECT_TRUE(QSqlQuery(db).exec(QStringLiteral("SELECT 1")));
        }
        RemoveSqlConnection(name);
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(failures[std::size_t(t)], std::vector<QString>{}) << "thread " << t;
}

} // namespace
} // namespace corvane
