// Fetching the network's frames from a telemetry endpoint on 127.0.0.1 that answers as the
// SatNOGS database does: pages followed to the end, the server's faults waited out or retried,
// the token refused said as such, a next page elsewhere never followed; a second run asks only
// for what is newer; a run killed midway and run again leaves every frame once.

#include "network_fetch.h"
#include "network_token.h"
#include "share_kit.h"
#include "share_queue.h"
#include "signal_process.h"
#include "telemetry_server.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::TelemetryServer;

constexpr qint64 Dec1Ms = 1796083200000; // 2026-12-01 00:00:00 UTC
constexpr std::uint32_t Sep28 = 1254124800;
// The token must never appear in an error, stdout or stderr in the tests below.
const QByteArray Token = "0123456789abcdef0123456789abcdef01234567";

// n frames of the satellite, the first `twice` of them heard by a second station too, a second
// apart from Dec1Ms on.
std::vector<TelemetryServer::Item> Items(int n, int twice = 0, int first = 0) {
    std::vector<TelemetryServer::Item> items;
    for (int i = first; i < first + n; ++i) {
        // Frame i is stamped Sep28 plus i minutes; its hex, without the first byte of the archived
        // frame, is what the server hands out.
        const QByteArray hex = testing::ArchivedFrame(Sep28 + std::uint32_t(i) * 60, i).mid(1).toHex();
        items.push_back({hex, Dec1Ms + i * 1000, "DL1ABC-JN49fr"});
        // The second hearing comes 400 ms after the first, so each heard-twice frame gives two
        // items with one frame's bytes.
        if (i - first < twice) items.push_back({hex, Dec1Ms + i * 1000 + 400, "OK2XYZ-JN79"});
    }
    return items;
}

qint64 Count(const QString& archive, const char* table) {
    const auto rows = testing::ReadRows<qint64>(
        archive, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)),
        [](const QSqlQuery& q) { return q.value(0).toLongLong(); });
    // -1 when the query gives no row, which no expected count can match.
    return rows.empty() ? -1 : rows.front();
}

class FetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.listen());
        server.setToken(Token);
        path = dir.filePath(QStringLiteral("station.sqlite"));
    }
    FetchRequest request() const {
        FetchRequest r;
        r.endpoint = QUrl(server.url());
        r.token = QString::fromLatin1(Token);
        r.noradId = 99999;
        // One day after Dec1Ms, past the time of every item.
        r.toMs = Dec1Ms + 86400000;
        // A 10 ms first backoff keeps the retry cases quick; 3 attempts match the "tried 3 times"
        // message.
        r.firstBackoffMs = 10;
        r.attempts = 3;
        r.timeoutMs = 10000;
        return r;
    }
    FetchResult fetch(const FetchRequest& r) {
        // Each call opens its own Archive on the same path, CreateOrOpen creating it on the first
        // call, so a second fetch sees what the first stored.
        Archive archive;
        EXPECT_EQ(archive.open(path, Archive::CreateOrOpen), std::nullopt);
        return FetchNetworkFrames(archive, r);
    }

    QTemporaryDir dir;
    TelemetryServer server;
    QString path;
};

struct FaultCase {
    const char* name;
    std::vector<TelemetryServer::Fault> faults;
    FetchResult::Status status;
    const char* error; // a part of the message
    qint64 frames, heard, pages, requests;
};
// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class FetchFaults : public FetchTest, public ::testing::WithParamInterface<FaultCase> {};

// 120 frames, 30 of them heard twice: 150 items in 4 pages of 40.
TEST_P(FetchFaults, EndAsTheDatabaseAnswers) {
    const FaultCase& c = GetParam();
    server.setItems(Items(120, 30));
    server.setPageSize(40);
    // The scripted faults are given in order to the requests the server receives.
    server.script(c.faults);
    const FetchResult r = fetch(request());
    EXPECT_EQ(r.status, c.status) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << r.error.toStdString();
    EXPECT_FALSE(r.error.contains(QString::fromLatin1(Token)));
    EXPECT_EQ(r.pages, c.pages);
    // Every request the server got, retries included, is in targets().
    EXPECT_EQ(qint64(server.targets().size()), c.requests);
    EXPECT_EQ(Count(path, "frame"), c.frames);
    EXPECT_EQ(Count(path, "heard"), c.heard);
    // Only a whole run says how far it reached.
    EXPECT_EQ(Count(path, "network_fetch"), c.status == FetchResult::Done ? 1 : 0);
}

using F = TelemetryServer::Fault;
// Traced counts: Pages makes 4 requests for 4 pages of 40; TooMany adds one request; the 7
// requests of ServerErrorsRetried are 4 pages plus 3 failed answers; the empty page counts as a
// fifth page; ServerDownForGood stores page 1 and then spends all 3 attempts on page 2, making 4
// requests.
INSTANTIATE_TEST_SUITE_P(
    Fetch, FetchFaults,
    ::testing::Values(
        FaultCase{"Pages", {}, FetchResult::Done, "", 120, 150, 4, 4},
        FaultCase{
            "TooManyRequestsWaitsRetryAfter", {F::None, F::TooMany}, FetchResult::Done, "", 120, 150, 4, 5},
        FaultCase{"ServerErrorsRetried",
                  {F::ServerError, F::None, F::ServerError, F::ServerError},
                  FetchResult::Done,
                  "",
                  120,
                  150,
                  4,
                  7},
        FaultCase{"ResetMidPageRetried", {F::None, F::ResetMidPage}, FetchResult::Done, "", 120, 150, 4, 5},
        FaultCase{"AnEmptyPage", {F::EmptyPage}, FetchResult::Done, "", 120, 150, 5, 5},
        FaultCase{"Unauthorized",
                  {F::Unauthorized},
                  FetchResult::Refused,
                  "refused the API token (HTTP 401): give the token of your SatNOGS DB profile page",
                  0,
                  0,
                  0,
                  1},
        FaultCase{"ForbiddenAfterAPage",
                  {F::None, F::Forbidden},
                  FetchResult::Refused,
                  "refused the API token (HTTP 403)",
                  40,
                  40,
                  1,
                  2},
        FaultCase{"ServerDownForGood",
                  {F::None, F::ServerError, F::ServerError, F::ServerError},
                  FetchResult::Failed,
                  ": HTTP 500 (tried 3 times)",
                  40,
                  40,
                  1,
                  4},
        FaultCase{"NextOnAnotherHost",
                  {F::NextElsewhere},
                  FetchResult::Refused,
                  "The server's next page http://127.0.0.2:",
                  40,
                  40,
                  1,
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FetchTest, AWrongTokenIsRefused) {
    server.setItems(Items(5));
    FetchRequest r = request();
    r.token = QStringLiteral("wrong");
    const FetchResult result = fetch(r);
    EXPECT_EQ(result.status, FetchResult::Refused);
    EXPECT_EQ(Count(path, "frame"), 0);
}

// The second run asks from the latest reception time the first reached, and stores only what is new.
TEST_F(FetchTest, ASecondRunFetchesOnlyWhatIsNewer) {
    server.setItems(Items(50));
    server.setPageSize(20);
    FetchRequest r = request();
    // With no end time the run is open, so the second run's start depends only on what the first
    // stored.
    r.toMs.reset();
    ASSERT_EQ(fetch(r).status, FetchResult::Done);
    auto items = Items(50);
    for (const auto& item : Items(10, 0, 50))
        items.push_back(item);
    server.setItems(items);
    const std::size_t before = server.targets().size();
    const FetchResult second = fetch(r);
    ASSERT_EQ(second.status, FetchResult::Done) << second.error.toStdString();
    // The first run's latest item is i = 49 at Dec1Ms + 49000 ms, so the second asks from
    // 00:00:49; that item comes back, giving 1 duplicate beside the 10 new frames.
    EXPECT_TRUE(server.targets()[before].contains("start=2026-12-01T00:00:49Z"))
        << server.targets()[before].toStdString();
    EXPECT_EQ((std::vector<qint64>{second.stored.added, second.stored.duplicates}),
              (std::vector<qint64>{10, 1}));
    EXPECT_EQ(Count(path, "frame"), 60);
    EXPECT_EQ(Count(path, "heard"), 60);
}

// Frames fetched from the network are on the server already: sharing never queues them.
TEST_F(FetchTest, FetchedFramesAreNeverQueuedForSharing) {
    server.setItems(Items(30));
    ASSERT_EQ(fetch(request()).status, FetchResult::Done);
    Archive archive;
    ASSERT_EQ(archive.open(path, Archive::ReadWrite), std::nullopt);
    ShareQueue queue(archive);
    // The 30 fetched frames leave nothing to queue.
    EXPECT_EQ(queue.queueArchived(), 0);
}

TEST(NetworkToken, IsKeptForTheOwnerAlone) {
    ASSERT_EQ(SaveNetworkToken(QStringLiteral("abc123")), std::nullopt);
    // Only the owner's read and write bits are set; Qt's User bits are those of the owner when the
    // test's user owns the file.
    EXPECT_EQ(QFile::permissions(NetworkTokenPath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadUser | QFileDevice::WriteUser);
    QString why;
    EXPECT_EQ(LoadNetworkToken(&why), QStringLiteral("abc123"));
    QFile::setPermissions(NetworkTokenPath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    // Once others may read the file, loading refuses the token and says why.
    EXPECT_EQ(LoadNetworkToken(&why), std::nullopt);
    EXPECT_TRUE(why.contains(QLatin1String("is readable by others: not used"))) << why.toStdString();
    ASSERT_EQ(SaveNetworkToken(QString()), std::nullopt);
    // Saving an empty token leaves an empty token, not a missing one.
    EXPECT_EQ(LoadNetworkToken(&why), QString());
}

// The endpoint and the token are checked before anything is looked up or sent.
TEST(NetworkUrl, IsCheckedWithoutALookup) {
    // Rejected cases: a scheme other than http or https, a user and password, a query, an
    // underscore in the host and port 0.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"https://db.satnogs.org/api/telemetry/", true},
        {"http://127.0.0.1:8000/api/telemetry/", true},
        {"http://[::1]:8000/api/telemetry/", true},
        {"ftp://127.0.0.1/x", false},
        {"file:///tmp/x", false},
        {"http://user:pw@127.0.0.1/", false},
        {"http://127.0.0.1/?satellite=1", false},
        {"http://exa_mple/", false},
        {"http://127.0.0.1:0/", false},
    };
    for (const auto& [text, good] : cases) {
        QString why;
        EXPECT_EQ(CheckNetworkUrl(QLatin1String(text), &why).has_value(), good)
            << text << ": " << why.toStdString();
    }
    QString why;
    // A token with CR LF could add a header line to the request, so it is refused.
    EXPECT_EQ(CheckNetworkToken(QStringLiteral("abc\r\nX-Other: 1"), &why), std::nullopt);
}

// corvane-decode --fetch-network killed with SIGKILL midway, then run again to the end: every
// frame once, every station that heard it once.
TEST_F(FetchTest, KilledMidwayThenRunAgainStoresEveryFrameOnce) {
    // 360 items in pages of 10 make 36 pages, and the 20 ms delay per page keeps the first process
    // busy long enough to be killed midway.
    server.setItems(Items(300, 60));
    server.setPageSize(10);
    server.setPageDelayMs(20);
    const QStringList args{QStringLiteral("--archive"),
                           path,
                           QStringLiteral("--fetch-network"),
                           QStringLiteral("--norad"),
                           QStringLiteral("99999"),
                           QStringLiteral("--token"),
                           QString::fromLatin1(Token),
                           QStringLiteral("--network-url"),
                           server.url(),
                           QStringLiteral("--to"),
                           QStringLiteral("2026-12-02T00:00:00Z")};
    QProcess first;
    first.start(QStringLiteral(CORVANE_DECODE), args);
    // Twelve requests mean the first process has stored part of the frames but is not near the
    // end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.targets().size() >= 12; }, 20000));
    ASSERT_TRUE(testing::SignalProcess(first, SIGKILL));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.state() == QProcess::NotRunning; }, 20000));
    const qint64 afterKill = Count(path, "heard");
    EXPECT_GT(afterKill, 0);
    EXPECT_LT(afterKill, 360);
    // A killed run wrote no network_fetch row, since only a whole run records how far it reached.
    EXPECT_EQ(Count(path, "network_fetch"), 0);

    QProcess second;
    second.start(QStringLiteral(CORVANE_DECODE), args);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(Count(path, "frame"), 300);
    EXPECT_EQ(Count(path, "heard"), 360);
    // No byte string appears in more than one frame row.
    EXPECT_EQ(testing::ReadRows<qint64>(
                  path,
                  QStringLiteral("SELECT count(*) FROM (SELECT bytes FROM frame GROUP BY bytes "
                                 "HAVING count(*) > 1)"),
                  [](const QSqlQuery& q) { return q.value(0).toLongLong(); }),
              std::vector<qint64>{0});
    EXPECT_FALSE(second.readAllStandardOutput().contains(Token));
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

// corvane-decode refuses options that make no fetch before anything is asked or created, and
// never prints the token, even when the server refuses it.
TEST_F(FetchTest, TheCommandChecksItsOptionsFirstAndNeverPrintsTheToken) {
    server.setItems(Items(5));
    const QString url = server.url();
    // Each case is refused with exit code 2 and a message at the start of stderr.
    const std::vector<std::pair<QStringList, const char*>> cases = {
        {{"--norad", "99a", "--token", "abc"}, "A NORAD ID is a whole number from 1 to 999999999."},
        {{"--norad", "99999", "--token", "abc", "--from", "2026-12-01T00:00:00"},
         "Bad --from 2026-12-01T00:00:00: give an ISO 8601 UTC time such as 2026-12-01T00:00:00Z"},
        {{"--norad", "99999", "--token", "abc", "--from", "2026-12-02T00:00:00Z", "--to",
          "2026-12-01T00:00:00Z"},
         "--from is after --to."},
        {{"--norad", "99999", "--token", "abc", "--network-url", "http://db.example/?x=1"},
         "Bad --network-url: The telemetry endpoint is a URL without ? or #."},
        {{"--norad", "99999", "--token", "abc def"}, "An API token is letters and digits"},
        {{"--norad", "99999", "--token", "abc", "pass.kss"}, "--fetch-network takes no LOG."},
        {{"--token", "abc"}, "--fetch-network needs --norad ID."},
    };
    for (const auto& [extra, says] : cases) {
        QProcess decode;
        decode.start(QStringLiteral(CORVANE_DECODE),
                     QStringList{QStringLiteral("--archive"), path, QStringLiteral("--fetch-network"),
                                 QStringLiteral("--network-url"), url} +
                         extra);
        ASSERT_TRUE(decode.waitForFinished(20000));
        EXPECT_EQ(decode.exitCode(), 2) << says;
        EXPECT_TRUE(decode.readAllStandardError().startsWith(says)) << says;
    }
    // No case reached the server, and none created the archive.
    EXPECT_TRUE(server.targets().empty());
    EXPECT_FALSE(QFile::exists(path));

    QProcess refused;
    refused.start(QStringLiteral(CORVANE_DECODE),
                  {QStringLiteral("--archive"), path, QStringLiteral("--fetch-network"),
                   QStringLiteral("--norad"), QStringLiteral("99999"), QStringLiteral("--network-url"), url,
                   QStringLiteral("--token"), QStringLiteral("sedfwc0ftloh9gatvg")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.state() == QProcess::NotRunning; }, 20000));
    // A refused token exits with code 1, unlike the code 2 of bad options.
    EXPECT_EQ(refused.exitCode(), 1);
    const QByteArray said = refused.readAllStandardOutput() + refused.readAllStandardError();
    EXPECT_TRUE(said.contains("refused the API token (HTTP 401)")) << said.toStdString();
    EXPECT_FALSE(said.contains("sedfwc0ftloh9gatvg")) << said.toStdString();
}

} // namespace
} // namespace corvane
