// The queue in the station archive: an archive of the version before sharing gets it when it is
// opened for writing, the refusals come back latest first, and frames without a plausible
// reception time are neither queued (from the archive or as they are received) nor sent.

#include "live_archive.h"
#include "share_kit.h"
#include "share_queue.h"
#include "sids_server.h"
#include "uploader.h"
#include "version_one_archive.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// An archive as the version before sharing wrote it, with one frame received at a known time.
void WriteArchiveBeforeSharing(const QString& path) {
    testing::WriteVersionOneArchive(path, {"INSERT INTO source VALUES (1, 'log', '/a.kss')",
                                           "INSERT INTO frame VALUES (1, 1254124800, 1254124800042, 1, 7, "
                                           "x'00A8989A92404062A082868440406303F0006DC04A006400')",
                                           "INSERT INTO frame VALUES (2, 1254124801, NULL, 1, 8, "
                                           "x'00A8989A92404062A082868440406303F0016DC04A006500')"});
}

TEST(ShareQueueTest, AnArchiveOfTheVersionBeforeGetsTheQueue) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.sqlite"));
    WriteArchiveBeforeSharing(path);
    {
        Archive archive;
        ASSERT_EQ(archive.open(path, Archive::ReadWrite), std::nullopt);
        EXPECT_EQ(archive.frameCount(), 2);
        ShareQueue queue(archive);
        EXPECT_EQ(queue.queueArchived(), 1); // the frame with a reception time
        const auto waiting = queue.waiting(0, 10);
        ASSERT_TRUE(waiting) << queue.failure().toStdString();
        ASSERT_EQ(waiting->size(), 1u);
        EXPECT_EQ((*waiting)[0].frameId, 1);
        EXPECT_EQ((*waiting)[0].ax25.toHex().toUpper().toStdString(),
                  "A8989A92404062A082868440406303F0006DC04A006400");
        EXPECT_EQ((*waiting)[0].receivedMs, 1254124800042);
    }
    EXPECT_EQ(testing::QueueRows(path), (std::vector<testing::QueueRow>{{1, 0, ""}}));
}

TEST(ShareQueueTest, RecordsAnswersAndGivesTheLatestRefusalsFirst) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("station.sqlite"));
    testing::StoreFrames(path, testing::Pass(4));
    Archive archive;
    ASSERT_EQ(archive.open(path, Archive::ReadWrite), std::nullopt);
    ShareQueue queue(archive);
    ASSERT_EQ(queue.queueArchived(), 4);
    ASSERT_TRUE(queue.record({{1, false, QStringLiteral("HTTP 400: first"), 1000},
                              {2, true, {}, 1001},
                              {3, false, QStringLiteral("HTTP 404: second"), 1002}}));
    // An answer to a frame answered before changes nothing.
    ASSERT_TRUE(queue.record({{2, false, QStringLiteral("HTTP 400: late"), 1003}}));
    EXPECT_EQ(queue.counts(), (ShareCounts{1, 1, 2}));
    const auto refusals = queue.lastRefusals(10);
    ASSERT_TRUE(refusals);
    ASSERT_EQ(refusals->size(), 2u);
    EXPECT_EQ((*refusals)[0].reason, "HTTP 404: second");
    EXPECT_EQ((*refusals)[0].frameId, 3);
    EXPECT_EQ((*refusals)[0].receivedMs, 1254124802042);
    EXPECT_EQ((*refusals)[1].reason, "HTTP 400: first");
    const auto waiting = queue.waiting(0, 10);
    ASSERT_TRUE(waiting);
    ASSERT_EQ(waiting->size(), 1u);
    EXPECT_EQ((*waiting)[0].id, 4);
}

struct ReceptionCase {
    const char* name;
    qint64 receivedMs;
    const char* refusal; // empty: plausible, queued and shared
};

class ReceptionTimeTest : public ::testing::TestWithParam<ReceptionCase> {};

constexpr qint64 Now = 1800000000000; // 2027-01-15T08:00:00Z

// Queued from the archive only with a plausible time; queued before (by a version that did not
// check), refused without being sent.
TEST_P(ReceptionTimeTest, OnlyPlausibleTimesAreQueuedAndSent) {
    const ReceptionCase& c = GetParam();
    const bool plausible = std::string(c.refusal).empty();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("station.sqlite"));
    testing::StoreFrames(path, {{testing::ArchivedFrame(1254124800u), c.receivedMs}});
    {
        Archive archive;
        ASSERT_EQ(archive.open(path, Archive::ReadWrite), std::nullopt);
        ShareQueue queue(archive);
        EXPECT_EQ(queue.queueArchived(Now), plausible ? 1 : 0);
        // Queued already, or not plausible.
        EXPECT_EQ(
            queue.queueFrame(1, {FrameSource::Tnc, QStringLiteral("127.0.0.1:8001")}, c.receivedMs, Now),
            false);
        QSqlQuery query(archive.database());
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT OR IGNORE INTO share (frame) VALUES (1)")));
    }
    testing::SidsServer server;
    ASSERT_TRUE(server.listen()) << server.error().toStdString();
    Uploader u(path, testing::TestStation(server.url()), {.clock = [] { return Now; }});
    QSignalSpy drained(&u, &Uploader::drained);
    ASSERT_EQ(u.start(), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return u.idle() && !drained.isEmpty(); }, 10000));
    EXPECT_EQ(server.requests().size(), plausible ? 1u : 0u);
    EXPECT_EQ(testing::QueueRows(path),
              (std::vector<testing::QueueRow>{{1, plausible ? 1 : 2, QString::fromUtf8(c.refusal)}}));
}

// A frame received live is stored whatever its time, and joins the queue in the batch that stores
// it only with a plausible one.
TEST_P(ReceptionTimeTest, LiveFramesJoinOnlyWithAPlausibleTime) {
    const ReceptionCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("station.sqlite"));
    {
        LiveArchive live(path, QStringLiteral("127.0.0.1:8001"),
                         {.flushMs = 20, .hook = QueueStoredFrames([] { return Now; })});
        ASSERT_EQ(live.start(), std::nullopt);
        const QByteArray frame = testing::ArchivedFrame(1254124800u) + char(0xC0);
        live.frameStored(
            1, {reinterpret_cast<const std::uint8_t*>(frame.constData()), int(frame.size()), c.receivedMs});
        live.flush();
        EXPECT_EQ(live.added(), 1);
        EXPECT_EQ(live.error(), QString());
    }
    const std::vector<testing::QueueRow> queued = std::string(c.refusal).empty()
                                                      ? std::vector<testing::QueueRow>{{1, 0, ""}}
                                                      : std::vector<testing::QueueRow>{};
    EXPECT_EQ(testing::QueueRows(path), queued);
}

INSTANTIATE_TEST_SUITE_P(
    Times, ReceptionTimeTest,
    ::testing::Values(
        ReceptionCase{"Now", Now, ""}, ReceptionCase{"TwoThousand", 946684800000, ""},
        ReceptionCase{"ADayAhead", Now + 86400000, ""},
        ReceptionCase{"BeforeTwoThousand", 946684799999,
                      "not sent: the reception time 1999-12-31T23:59:59.999Z is not plausible"},
        ReceptionCase{"Zero", 0, "not sent: the reception time 1970-01-01T00:00:00.000Z is not plausible"},
        ReceptionCase{"Negative", -1,
                      "not sent: the reception time 1969-12-31T23:59:59.999Z is not plausible"},
        ReceptionCase{"PastADayAhead", Now + 86400001,
                      "not sent: the reception time 2027-01-16T08:00:00.001Z is not plausible"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane
