// Importing logs into the archive: every telemetry frame once, whatever the order and overlap of
// the logs; reception times from KISS timestamp frames; frames of equal satellite time kept in
// the order first stored; batches of any size give the same archive.

#include "archive.h"
#include "archive_import.h"
#include "archive_kit.h"
#include "archive_schema.h"
#include "sql_connections.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace corvane {
namespace {

using namespace corvane::testing;

const QByteArray A1 = FullAt(Sep28);
const QByteArray A2 = ShortAt(Sep28 + 60);
const QByteArray A3 = FullAt(Sep28 + 120);
const QByteArray A4 = FullAt(Sep28 + 180);
const QByteArray Malformed = QByteArray::fromHex("0001c0");
constexpr qint64 T1 = Sep28Ms + 1250, T2 = Sep28Ms + 61500, T3 = Sep28Ms + 121750;

QByteArray Log(const std::vector<QByteArray>& frames) {
    QByteArray log;
    for (const QByteArray& f : frames)
        log += f.startsWith(char(0xC0)) ? f : Kiss(f); // timestamp frames come framed
    return log;
}

struct Counts {
    qint64 added, duplicates, dated, ignored, dropped;
};

struct ImportCase {
    const char* name;
    std::vector<std::pair<const char*, QByteArray>> logs; // imported in this order
    std::vector<Counts> counts;                           // of each import
    // The archive's rows in the order stored; source("a.kss") is the source of that log.
    std::function<std::vector<Row>(const std::function<QString(const char*)>& source)> rows;
};

void PrintTo(const ImportCase& c, std::ostream* os) {
    *os << c.name;
}

class ImportCases : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportCases, StoreEveryFrameOnce) {
    const ImportCase& c = GetParam();
    for (const int batch : {1, 2, DefaultImportBatchFrames}) {
        QTemporaryDir dir;
        const auto source = [&](const char* log) {
            return QStringLiteral("log:") + dir.filePath(QLatin1String(log));
        };
        const QString path = dir.filePath(QStringLiteral("station.sqlite"));
        Archive archive;
        ASSERT_EQ(archive.open(path, Archive::CreateOrOpen), std::nullopt);
        for (std::size_t i = 0; i < c.logs.size(); ++i) {
            const QString log = WriteFile(dir.filePath(QLatin1String(c.logs[i].first)), c.logs[i].second);
            const ImportResult r = ImportLog(archive, {log, {}, DefaultProgressIntervalMs, batch});
            ASSERT_EQ(r.status, ImportResult::Done) << r.error.toStdString();
            const Counts& e = c.counts[i];
            EXPECT_EQ((std::vector<qint64>{r.added, r.duplicates, r.dated, r.stats.ignored, r.stats.dropped}),
                      (std::vector<qint64>{e.added, e.duplicates, e.dated, e.ignored, e.dropped}))
                << "import " << i + 1 << ", batches of " << batch;
        }
        EXPECT_EQ(archive.frameCount(), qint64(c.rows(source).size()));
        archive.close();
        EXPECT_EQ(Rows(path), c.rows(source)) << "batches of " << batch;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Logs, ImportCases,
    ::testing::Values(
        ImportCase{"TheSameLogTwice",
                   {{"a.kss", "noise" + Log({A1, OtherFrame(), A2, Malformed, A3})},
                    {"a.kss", "noise" + Log({A1, OtherFrame(), A2, Malformed, A3})}},
                   {{3, 0, 0, 1, 1}, {0, 3, 0, 1, 1}},
                   [](const auto& source) {
                       return std::vector<Row>{RowOf(A1, {}, source("a.kss")), RowOf(A2, {}, source("a.kss")),
                                               RowOf(A3, {}, source("a.kss"))};
                   }},
        ImportCase{"TwoLogsOfOnePass",
                   {{"a.kss", Log({A1, A2, A3})}, {"b.kss", Log({A2, A3, A4})}},
                   {{3, 0, 0, 0, 0}, {1, 2, 0, 0, 0}},
                   [](const auto& source) {
                       return std::vector<Row>{RowOf(A1, {}, source("a.kss")), RowOf(A2, {}, source("a.kss")),
                                               RowOf(A3, {}, source("a.kss")),
                                               RowOf(A4, {}, source("b.kss"))};
                   }},
        // A later pass imported first: the archive keeps the order stored, not the order of time.
        ImportCase{"ALaterPassFirst",
                   {{"late.kss", Log({A3, A4})}, {"early.kss", Log({A1, A2, A3})}},
                   {{2, 0, 0, 0, 0}, {2, 1, 0, 0, 0}},
                   [](const auto& source) {
                       return std::vector<Row>{
                           RowOf(A3, {}, source("late.kss")), RowOf(A4, {}, source("late.kss")),
                           RowOf(A1, {}, source("early.kss")), RowOf(A2, {}, source("early.kss"))};
                   }},
        ImportCase{"TimestampFrames",
                   {{"a.kss", Log({Stamp(T1), A1, A2, Stamp(T3), A3})}},
                   {{3, 0, 0, 0, 0}},
                   [](const auto& source) {
                       return std::vector<Row>{RowOf(A1, T1, source("a.kss")), RowOf(A2, {}, source("a.kss")),
                                               RowOf(A3, T3, source("a.kss"))};
                   }},
        ImportCase{"EqualSatelliteTime",
                   {{"a.kss", Log({FullAt(Sep28, 1), FullAt(Sep28, 2)})},
                    {"b.kss", Log({FullAt(Sep28, 3), FullAt(Sep28, 1)})}},
                   {{2, 0, 0, 0, 0}, {1, 1, 0, 0, 0}},
                   [](const auto& source) {
                       return std::vector<Row>{RowOf(FullAt(Sep28, 1), {}, source("a.kss")),
                                               RowOf(FullAt(Sep28, 2), {}, source("a.kss")),
                                               RowOf(FullAt(Sep28, 3), {}, source("b.kss"))};
                   }},
        // A frame stored without a reception time takes the first a duplicate brings; a time it
        // has is kept.
        ImportCase{
            "ADuplicateDatesItsTwin",
            {{"a.kss", Log({A1, A2})},
             {"b.kss", Log({Stamp(T1), A1, Stamp(T2), A2})},
             {"c.kss", Log({Stamp(T3), A1})}},
            {{2, 0, 0, 0, 0}, {0, 2, 2, 0, 0}, {0, 1, 0, 0, 0}},
            [](const auto& source) {
                return std::vector<Row>{RowOf(A1, T1, source("a.kss")), RowOf(A2, T2, source("a.kss"))};
            }},
        ImportCase{"TheSameFrameThriceInOneLog",
                   {{"a.kss", Log({A1, A1, Stamp(T1), A1})}},
                   {{1, 2, 1, 0, 0}},
                   [](const auto& source) { return std::vector<Row>{RowOf(A1, T1, source("a.kss"))}; }},
        // The bytes count from the KISS type byte on: the same frame heard on another port of the
        // TNC is another frame.
        ImportCase{"AnotherKissPortIsAnotherFrame",
                   {{"a.kss", Log({A1, Frame(Triples(78, {{0, 100}}), Sep28, 0x10)})}},
                   {{2, 0, 0, 0, 0}},
                   [](const auto& source) {
                       return std::vector<Row>{
                           RowOf(A1, {}, source("a.kss")),
                           RowOf(Frame(Triples(78, {{0, 100}}), Sep28, 0x10), {}, source("a.kss"))};
                   }},
        ImportCase{"TelemetryOfOtherLengths",
                   {{"a.kss", Log({Frame(Triples(3), Sep28), Frame({}, Sep28 + 1)})}},
                   {{2, 0, 0, 0, 0}},
                   [](const auto& source) {
                       return std::vector<Row>{RowOf(Frame(Triples(3), Sep28), {}, source("a.kss")),
                                               RowOf(Frame({}, Sep28 + 1), {}, source("a.kss"))};
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(archive.open(path("station.sqlite"), Archive::CreateOrOpen), std::nullopt);
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // A log of n full frames a minute apart, each its own.
    QString longLog(int n) {
        std::vector<QByteArray> frames;
        frames.reserve(std::size_t(n));
        for (int i = 0; i < n; ++i)
            frames.push_back(FullAt(Sep28 + 60u * std::uint32_t(i), i));
        return WriteFile(path("long.kss"), Log(frames));
    }

    QTemporaryDir dir;
    Archive archive;
};

// The log streams through in blocks: progress comes with the bytes read, and a stop keeps the
// frames read so far, whole.
TEST_F(ImportTest, ReportsProgressAndStopsWhenAsked) {
    const QString log = longLog(2000); // about 520 KB: several blocks
    std::vector<qint64> done;
    const ImportResult stopped = ImportLog(archive, {log,
                                                     [&](const LoadProgress& p) {
                                                         EXPECT_EQ(p.phase, LoadProgress::Reading);
                                                         EXPECT_EQ(p.path, log);
                                                         EXPECT_EQ(p.total, QFile(log).size());
                                                         done.push_back(p.done);
                                                         return done.size() < 3;
                                                     },
                                                     0, 100});
    EXPECT_EQ(stopped.status, ImportResult::Stopped);
    ASSERT_EQ(done.size(), 3u);
    EXPECT_LT(done[0], done[1]);
    EXPECT_LT(done[1], done[2]);
    EXPECT_GT(stopped.added, 0);
    EXPECT_LT(stopped.added, 2000);
    EXPECT_EQ(archive.frameCount(), stopped.added);

    const ImportResult rest = ImportLog(archive, {log});
    EXPECT_EQ(rest.status, ImportResult::Done);
    EXPECT_EQ(rest.added + rest.duplicates, 2000);
    EXPECT_EQ(rest.duplicates, stopped.added);
    EXPECT_EQ(archive.frameCount(), 2000);
}

// An import's batches are copied into the file beside it; once it returns its frames are in the
// archive file itself and the write-ahead log is empty. The connection then commits as before:
// each commit flushed, the log copied as it grows.
TEST_F(ImportTest, EndsWithItsFramesInTheFileItself) {
    const ImportResult r = ImportLog(archive, {longLog(2000), {}, DefaultProgressIntervalMs, 100});
    ASSERT_EQ(r.status, ImportResult::Done) << r.error.toStdString();
    EXPECT_EQ(QFileInfo(path("station.sqlite-wal")).size(), 0);
    const auto pragma = [&](const char* name) {
        QSqlQuery query(archive.database());
        return query.exec(QStringLiteral("PRAGMA %1").arg(QLatin1String(name))) && query.next()
                   ? query.value(0).toInt()
                   : -1;
    };
    EXPECT_EQ(pragma("synchronous"), 2) << "FULL";
    EXPECT_EQ(pragma("wal_autocheckpoint"), 1000);
    archive.close();
    EXPECT_EQ(Rows(path("station.sqlite")).size(), 2000u);
}

// The write-ahead log starts afresh every few batches: it does not grow with the import.
TEST_F(ImportTest, TheWriteAheadLogDoesNotGrowWithTheImport) {
    const QString log = longLog(4000); // 40 batches of 100
    qint64 largest = 0;
    const ImportResult r =
        ImportLog(archive, {log,
                            [&](const LoadProgress&) {
                                largest = std::max(largest, QFileInfo(path("station.sqlite-wal")).size());
                                return true;
                            },
                            0, 100});
    ASSERT_EQ(r.status, ImportResult::Done) << r.error.toStdString();
    const qint64 file = QFileInfo(path("station.sqlite")).size();
    EXPECT_GT(largest, 0);
    EXPECT_LT(largest, file / 2) << "the archive file holds " << file << " bytes";
}

TEST_F(ImportTest, ALogThatCannotBeReadAddsNothing) {
    const QString missing = path("missing.kss");
    const ImportResult r = ImportLog(archive, {missing});
    EXPECT_EQ(r.status, ImportResult::CannotRead);
    EXPECT_TRUE(r.error.startsWith("Cannot read " + missing + ": ")) << r.error.toStdString();
    ASSERT_TRUE(QDir().mkdir(path("folder.kss")));
    EXPECT_EQ(ImportLog(archive, {path("folder.kss")}).status, ImportResult::CannotRead);
    EXPECT_EQ(archive.frameCount(), 0);
}

TEST_F(ImportTest, ANewArchiveIsEmptyAndOfThisVersion) {
    EXPECT_EQ(archive.frameCount(), 0);
    archive.close();
    QSqlDatabase db = AddSqliteConnection(QStringLiteral("version-check"));
    db.setDatabaseName(path("station.sqlite"));
    ASSERT_TRUE(db.open());
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT * FROM pragma_user_version, pragma_application_id, "
                                          "pragma_journal_mode")) &&
                query.next());
    EXPECT_EQ(query.value(0).toInt(), ArchiveVersion);
    EXPECT_EQ(query.value(1).toInt(), 0x43525641);
    EXPECT_EQ(query.value(2).toString(), "wal");
    query = QSqlQuery();
    db = QSqlDatabase();
    RemoveSqlConnection(QStringLiteral("version-check"));
    // Nothing was left beside it while it was made.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"station.sqlite"});
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

using namespace corvane::testing;

// Two programs import into one archive at the same time (the window and corvane-decode, say):
// each waits for the other's batch, and every frame is stored once.
TEST(ConcurrentImports, WaitForEachOtherAndStoreEveryFrameOnce) {
    QTemporaryDir dir;
    QByteArray first, second;
    for (int i = 0; i < 3000; ++i) {
        first += Kiss(FullAt(Sep28 + std::uint32_t(i), i));
        second += Kiss(FullAt(Sep28 + 1500 + std::uint32_t(i), 1500 + i)); // half of them the same
    }
    const QString archive = dir.filePath(QStringLiteral("station.sqlite"));
    const QString logs[] = {WriteFile(dir.filePath(QStringLiteral("a.kss")), first),
                            WriteFile(dir.filePath(QStringLiteral("b.kss")), second)};
    {
        Archive create;
        ASSERT_EQ(create.open(archive, Archive::CreateOrOpen), std::nullopt);
    }
    ImportResult results[2];
    std::vector<std::thread> imports;
    imports.reserve(2);
    for (int t = 0; t < 2; ++t)
        imports.emplace_back([&, t] {
            Archive archiveOfThisThread;
            if (archiveOfThisThread.open(archive, Archive::ReadWrite)) return;
            results[t] = ImportLog(archiveOfThisThread, {logs[t], {}, DefaultProgressIntervalMs, 100});
        });
    for (std::thread& t : imports)
        t.join();
    for (const ImportResult& r : results)
        EXPECT_EQ(r.status, ImportResult::Done) << r.error.toStdString();
    EXPECT_EQ(results[0].added + results[1].added, 4500);
    EXPECT_EQ(results[0].duplicates + results[1].duplicates, 1500);
    EXPECT_EQ(Rows(archive).size(), 4500u);
}

} // namespace
} // namespace corvane
