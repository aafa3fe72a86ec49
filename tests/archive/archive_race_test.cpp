// Two programs on one archive at the same moment: two processes (not threads, so that SQLite's
// locks between processes are what is tested) importing at once into an archive that is
// missing, of an older version or of this one, again and again.

#include "archive.h"
#include "archive_kit.h"
#include "archive_schema.h"
#include "version_one_archive.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace corvane::testing;

// How often each race is run: the faults these tests guard against showed in one run of five
// and more often.
constexpr int Rounds = 10;

// The archive's version, its application id and whether the queue of frames to share is there,
// read with a connection of the test's own.
QString Schema(const QString& archive) {
    const auto rows = ReadRows<QString>(
        archive,
        QStringLiteral("SELECT user_version || ' ' || application_id || ' ' || (SELECT count(*) FROM "
                       "sqlite_master WHERE name IN ('share', 'share_waiting')) FROM pragma_user_version, "
                       "pragma_application_id"),
        [](const QSqlQuery& query) { return query.value(0).toString(); });
    return rows.empty() ? QStringLiteral("<none>") : rows.front();
}

enum class Start { Missing, VersionOne, Current };

struct RaceCase {
    const char* name;
    Start start;
    bool sameLog; // both import one log, else each its own
};

void PrintTo(const RaceCase& c, std::ostream* os) {
    *os << c.name;
}

class TwoImportsAtOnce : public ::testing::TestWithParam<RaceCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Two passes an hour apart, a few frames each.
        QByteArray a, b;
        for (int i = 0; i < 40; ++i) {
            a += Kiss(FullAt(Sep28 + std::uint32_t(i), i));
            b += Kiss(FullAt(Sep28 + 3600 + std::uint32_t(i), i));
        }
        WriteFile(path("a.kss"), a);
        WriteFile(path("b.kss"), b);
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
};

TEST_P(TwoImportsAtOnce, BothSucceedAndTheArchiveIsOfThisVersion) {
    const RaceCase& c = GetParam();
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        const QString archive = path("station.sqlite");
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(archive + QLatin1String(suffix));
        if (c.start == Start::VersionOne) WriteVersionOneArchive(archive);
        if (c.start == Start::Current) {
            Archive made;
            ASSERT_EQ(made.open(archive, Archive::CreateOrOpen), std::nullopt);
        }
        QProcess first, second;
        // The helper imports as corvane-decode --import does, in batches of 4 frames, so that the
        // batches of the two interleave.
        const auto import = [&](QProcess& process, const char* log) {
            process.start(QStringLiteral(CORVANE_KILL_IMPORT), {archive, path(log), "4", "0"});
        };
        import(first, "a.kss");
        import(second, c.sameLog ? "a.kss" : "b.kss");
        for (QProcess* process : {&first, &second}) {
            ASSERT_TRUE(process->waitForFinished(30000));
            EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        }
        EXPECT_EQ(Schema(archive), QString::number(ArchiveVersion) + QStringLiteral(" 1129469505 2"));
        EXPECT_EQ(Rows(archive).size(), c.sameLog ? 40u : 80u);
        const auto sources =
            ReadRows<QString>(archive, QStringLiteral("SELECT kind || ':' || name FROM source"),
                              [](const QSqlQuery& query) { return query.value(0).toString(); });
        EXPECT_EQ(sources.size(), c.sameLog ? 1u : 2u);
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Races, TwoImportsAtOnce,
                         ::testing::Values(RaceCase{"IntoANewArchive", Start::Missing, false},
                                           RaceCase{"IntoAnArchiveOfVersionOne", Start::VersionOne, false},
                                           RaceCase{"OfOneLogIntoANewArchive", Start::Missing, true},
                                           RaceCase{"OfOneLogIntoAnArchiveOfVersionOne", Start::VersionOne,
                                                    true},
                                           RaceCase{"OfOneLog", Start::Current, true},
                                           RaceCase{"OfTwoLogs", Start::Current, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane
