// Frames received live go into the archive as they arrive: told by the frame road of each
// telemetry frame, committed in batches on the archive's own thread, dated with the time they
// arrived. An archive that fails says so once and takes no more, while the recording of the log
// and the CSV goes on.

#include "archive_command.h"
#include "archive_kit.h"
#include "batch_csv.h"
#include "golden.h"
#include "kiss_tcp_server.h"
#include "listen_command.h"
#include "live_archive.h"
#include "sql_connections.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace corvane::testing;

constexpr int WaitMs = 20000;
const QByteArray F1 = FullAt(Sep28, 1);
const QByteArray S2 = ShortAt(Sep28 + 30, 2);
const QByteArray F3 = FullAt(Sep28 + 60, 3);
constexpr qint64 Stamped = Sep28Ms + 30500;
constexpr qint64 Arrived = Sep28Ms + 1000;
const QString Tnc = QStringLiteral("tnc:127.0.0.1:8001");

class LiveArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // The options of a test: the arrival times 1 s, 2 s, ... after Sep28.
    LiveArchiveOptions options() {
        LiveArchiveOptions o;
        o.clock = [this] { return Sep28Ms + 1000 * ++ticks; };
        return o;
    }
    void feed(FrameRoad& road, const QByteArray& bytes) {
        road.feed(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    }
    // A write lock on the archive held by another connection, as another program would.
    struct Holder {
        explicit Holder(const QString& path) {
            QSqlDatabase db = AddSqliteConnection(QStringLiteral("holder"));
            db.setDatabaseName(path);
            EXPECT_TRUE(db.open());
            query = std::make_unique<QSqlQuery>(db);
            EXPECT_TRUE(query->exec(QStringLiteral("BEGIN IMMEDIATE")));
        }
        ~Holder() {
            query->exec(QStringLiteral("ROLLBACK"));
            query.reset();
            RemoveSqlConnection(QStringLiteral("holder"));
        }
        std::unique_ptr<QSqlQuery> query;
    };

    QTemporaryDir dir;
    qint64 ticks = 0;
};

TEST_F(LiveArchiveTest, KeepsEachTelemetryFrameWithTheTimeItArrived) {
    const QString archive = path("station.sqlite");
    LiveArchive live(archive, QStringLiteral("127.0.0.1:8001"), options());
    ASSERT_EQ(live.start(), std::nullopt);
    FrameStore store;
    FrameRoad road(store, &live);
    road.start();
    feed(road, Kiss(F1) + Kiss(OtherFrame()));
    feed(road, Stamp(Stamped) + Kiss(S2)); // a recorder's own time comes first
    feed(road, Kiss(F1));                  // heard again
    feed(road, Kiss(F3));
    live.flush();
    EXPECT_EQ(Rows(archive), (std::vector<Row>{RowOf(F1, Sep28Ms + 1000, Tnc), RowOf(S2, Stamped, Tnc),
                                               RowOf(F3, Sep28Ms + 3000, Tnc)}));
    EXPECT_EQ(live.added(), 3);
    EXPECT_EQ(live.duplicates(), 1);
    EXPECT_EQ(live.error(), QString());
}

// Without a flush and with no frame after it, a frame is committed within flushMs.
TEST_F(LiveArchiveTest, CommitsAWaitingFrameSoon) {
    const QString archive = path("station.sqlite");
    LiveArchiveOptions o = options();
    o.flushMs = 50;
    LiveArchive live(archive, QStringLiteral("127.0.0.1:8001"), o);
    ASSERT_EQ(live.start(), std::nullopt);
    FrameStore store;
    FrameRoad road(store, &live);
    road.start();
    feed(road, Kiss(F1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Rows(archive).size() == 1; }, WaitMs));
}

TEST_F(LiveArchiveTest, AnArchiveThatCannotBeOpenedTakesNoFrames) {
    const QString archive = WriteFile(path("notes.txt"), "not an archive");
    LiveArchive live(archive, QStringLiteral("127.0.0.1:8001"), options());
    EXPECT_EQ(live.start(), "Cannot open archive " + archive + ": it is not an SQLite database");
    FrameStore store;
    FrameRoad road(store, &live);
    road.start();
    feed(road, Kiss(F1));
    live.stop();
    EXPECT_EQ(ReadFile(archive), "not an archive");
    EXPECT_EQ(store.count(), 1u) << "the road goes on";
}

// Locked by another program for longer than a write waits: one message, and no frame after.
TEST_F(LiveArchiveTest, FailsOnceAndTakesNoMoreFrames) {
    const QString archive = path("station.sqlite");
    LiveArchiveOptions o = options();
    o.busyTimeoutMs = 100;
    LiveArchive live(archive, QStringLiteral("127.0.0.1:8001"), o);
    ASSERT_EQ(live.start(), std::nullopt);
    QSignalSpy failed(&live, &LiveArchive::failed);
    FrameStore store;
    FrameRoad road(store, &live);
    road.start();
    {
        const Holder holder(archive);
        feed(road, Kiss(F1));
        live.flush();
    }
    feed(road, Kiss(S2));
    live.flush();
    live.stop();
    const QString message = "Cannot write archive " + archive +
                            ": it is locked by another program (database is locked); the frames received "
                            "from now on are in the log only";
    EXPECT_EQ(live.error().toStdString(), message.toStdString());
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), message);
    EXPECT_TRUE(Rows(archive).empty());
    EXPECT_EQ(store.count(), 2u);
}

// Frames that pile up while the archive cannot take them are bounded: past the limit it fails.
TEST_F(LiveArchiveTest, FallingBehindIsBounded) {
    const QString archive = path("station.sqlite");
    LiveArchiveOptions o = options();
    o.busyTimeoutMs = 2000;
    o.batchFrames = 1;
    o.maxWaiting = 2;
    LiveArchive live(archive, QStringLiteral("127.0.0.1:8001"), o);
    ASSERT_EQ(live.start(), std::nullopt);
    FrameStore store;
    FrameRoad road(store, &live);
    road.start();
    {
        const Holder holder(archive);
        for (int i = 0; i < 5; ++i)
            feed(road, Kiss(FullAt(Sep28 + std::uint32_t(i), i)));
        EXPECT_EQ(
            live.error().toStdString(),
            ("Cannot write archive " + archive +
             ": frames arrive faster than it takes them (2 are waiting); the frames received from now on "
             "are in the log only")
                .toStdString());
    }
    live.stop();
}

// corvane-decode --listen with an archive: the frames go into the log, the CSV and the archive;
// an archive that fails leaves the log and the CSV as they would be without it.
class ListenArchiveTest : public LiveArchiveTest {
protected:
    std::unique_ptr<ListenSession> session(const KissTcpServer& server, FrameObserver* archive) {
        const auto address = ParseTncAddress(server.hostPort(), nullptr);
        EXPECT_TRUE(address.has_value());
        ListenSetup setup{*address, path("pass.kss"), NumberedChannelNames(), Calibrator(calib),
                          LinkTiming{20, 80, 5000, 64 * 1024}};
        setup.archive = archive;
        setup.clock = [] { return Arrived; }; // the recording dates what it receives
        return std::make_unique<ListenSession>(forms, setup, out, err);
    }
    CalibTable calib;
    const TextForms forms{QLocale::c()};
    QString outText, errText;
    QTextStream out{&outText}, err{&errText};
};

TEST_F(ListenArchiveTest, TheSessionFeedsTheArchive) {
    KissTcpServer server;
    ASSERT_TRUE(server.listen());
    const QString archive = path("station.sqlite");
    LiveArchive live(archive, server.hostPort(), options());
    ASSERT_EQ(live.start(), std::nullopt);
    auto listening = session(server, &live);
    ASSERT_EQ(listening->start(), ListenSession::Started) << errText.toStdString();
    const QByteArray stream = Kiss(F1) + Kiss(OtherFrame()) + Stamp(Stamped) + Kiss(S2);
    using namespace script;
    ASSERT_TRUE(server.run({AwaitClient(), SendPieces(SplitAt(stream, {100, 300, 301}))}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ReadFile(path("pass.kss")).size() >= stream.size() - 11; }, WaitMs));
    EXPECT_EQ(listening->stop(), 0);
    live.stop();
    const QString source = QStringLiteral("tnc:") + server.hostPort();
    EXPECT_EQ(Rows(archive), (std::vector<Row>{RowOf(F1, Arrived, source), RowOf(S2, Stamped, source)}));
    EXPECT_TRUE(SameLines(BatchCsv(calib, forms, path("pass.kss")), ReadFile(path("pass.csv"))));
}

TEST_F(ListenArchiveTest, ARecordingGoesOnWhenTheArchiveFails) {
    KissTcpServer server;
    ASSERT_TRUE(server.listen());
    const QString archive = path("station.sqlite");
    LiveArchiveOptions o = options();
    o.busyTimeoutMs = 100;
    LiveArchive live(archive, server.hostPort(), o);
    ASSERT_EQ(live.start(), std::nullopt);
    auto listening = session(server, &live);
    ASSERT_EQ(listening->start(), ListenSession::Started) << errText.toStdString();
    using namespace script;
    ASSERT_TRUE(server.run({AwaitClient()}));
    {
        const Holder holder(archive);
        ASSERT_TRUE(server.run({Send(Kiss(F1))}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !live.error().isEmpty(); }, WaitMs));
    }
    ASSERT_TRUE(server.run({Send(Kiss(S2) + Kiss(F3))}));
    const QByteArray logged =
        Stamp(Arrived) + Kiss(F1) + Stamp(Arrived) + Kiss(S2) + Stamp(Arrived) + Kiss(F3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadFile(path("pass.kss")) == logged; }, WaitMs));
    EXPECT_EQ(listening->stop(), 0);
    EXPECT_TRUE(outText.startsWith(path("pass.kss") + ": 3 telemetry frames stored"))
        << outText.toStdString();
    EXPECT_TRUE(SameLines(BatchCsv(calib, forms, path("pass.kss")), ReadFile(path("pass.csv"))));
    EXPECT_TRUE(Rows(archive).empty());
}

} // namespace
} // namespace corvane
