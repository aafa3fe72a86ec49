// Archive > Fetch Network Frames...: what its controls make of what the user types, a fetch run
// in the archive's lane against a telemetry endpoint on 127.0.0.1 while the window answers, and
// Stop, after which a fetch again leaves every frame once.

#include "form1_fixture.h"
#include "job_lane.h"
#include "network_fetch_dialog.h"
#include "network_token.h"
#include "share_kit.h"
#include "telemetry_server.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <array>

namespace corvane::testing {
namespace {

// Item i is heard i seconds after this moment.
constexpr qint64 Dec1Ms = 1796083200000; // 2026-12-01 00:00:00 UTC
// The token the server demands. It is all letters and digits, so the dialog accepts it.
const QByteArray Token = "0123456789abcdef";

// n distinct frames. Each one's time in ArchivedFrame moves on 60 s per item, its first byte is
// dropped by mid(1), and it is sent as hex.
std::vector<TelemetryServer::Item> Items(int n) {
    std::vector<TelemetryServer::Item> items;
    items.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        items.push_back({ArchivedFrame(1254124800u + std::uint32_t(i) * 60, i).mid(1).toHex(),
                         Dec1Ms + i * 1000, "DL1ABC-JN49fr"});
    return items;
}

// Counts the rows of the frame table. It gives 0 while no archive file exists yet, so the query is
// never run against a missing file.
qint64 Frames(const QString& archive) {
    if (!QFile::exists(archive)) return 0;
    return ReadRows<qint64>(archive, QStringLiteral("SELECT count(*) FROM frame"),
                            [](const QSqlQuery& q) { return q.value(0).toLongLong(); })
        .front();
}

class NetworkFetchDialogTest : public ::testing::Test {
protected:
    // Listening first gives the server its url(). The kept token is then overwritten with an empty
    // one, so a token saved by an earlier test does not reach this one.
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        server.setToken(Token);
        SaveNetworkToken(QString());
    }
    // Sets all four edits; an empty "from" leaves Heard from blank.
    void fill(const QString& norad, const QString& url, const QString& token, const QString& from = {}) {
        Find<QLineEdit>(&dialog, QStringLiteral("NoradEdit"))->setText(norad);
        Find<QLineEdit>(&dialog, QStringLiteral("UrlEdit"))->setText(url);
        Find<QLineEdit>(&dialog, QStringLiteral("TokenEdit"))->setText(token);
        Find<QLineEdit>(&dialog, QStringLiteral("FromEdit"))->setText(from);
    }
    QString status() { return Find<QLabel>(&dialog, QStringLiteral("Status"))->text(); }

    // Members are built in declaration order: dir comes before archive, which is built from it,
    // and lane before the dialog that uses it. The dialog's lambda reads archive each time it is
    // called.
    QTemporaryDir dir;
    QString archive = dir.filePath(QStringLiteral("station.sqlite"));
    TelemetryServer server;
    JobLane lane{JobLane::Rule::Refuse};
    NetworkFetchDialog dialog{lane, [this] { return archive; }, 0};
};

// Each row holds a NORAD ID, a URL ("@" stands for the server's url()), a token, a from time, and
// the start of the status expected. No row may send a request or start the lane.
TEST_F(NetworkFetchDialogTest, RefusesWhatMakesNoRequestBeforeAsking) {
    const std::vector<std::array<const char*, 5>> cases = {
        {"99a", "@", "abc", "", "A NORAD ID is a whole number"},
        {"99999", "ftp://127.0.0.1/", "abc", "", "Only http, https and file URLs are used (not ftp)."},
        {"99999", "file:///tmp/frames.txt", "abc", "", "The telemetry endpoint is an http or https URL."},
        {"99999", "@", "", "", "An API token is letters and digits"},
        {"99999", "@", "abc", "2026-12-01 00:00", "Heard from: give an ISO 8601 time with its zone"},
    };
    for (const auto& [norad, url, token, from, says] : cases) {
        // Refilling every edit on each pass keeps one row's values from leaking into the next.
        fill(QLatin1String(norad), QString::fromLatin1(url).replace(QLatin1Char('@'), server.url()),
             QLatin1String(token), QLatin1String(from));
        QTest::mouseClick(Find<QPushButton>(&dialog, QStringLiteral("FetchButton")), Qt::LeftButton);
        EXPECT_TRUE(status().startsWith(QLatin1String(says))) << norad << " " << status().toStdString();
    }
    // The server records no target, so each refusal happened before any request.
    EXPECT_TRUE(server.targets().empty());
    EXPECT_FALSE(lane.isRunning());
}

// 50 items at 10 per page make the 5 pages in the status. With KeepToken set, the stored token
// file must not be readable by group or others, and it must load back unchanged.
TEST_F(NetworkFetchDialogTest, FetchesInTheLaneAndKeepsTheTokenForTheUserAlone) {
    server.setItems(Items(50));
    server.setPageSize(10);
    fill(QStringLiteral("99999"), server.url(), QString::fromLatin1(Token));
    Find<QCheckBox>(&dialog, QStringLiteral("KeepToken"))->setChecked(true);
    QSignalSpy fetched(&dialog, &NetworkFetchDialog::fetched);
    QTest::mouseClick(Find<QPushButton>(&dialog, QStringLiteral("FetchButton")), Qt::LeftButton);
    // qWaitFor runs the event loop while the lane works, allowing up to 20 s for the fetched
    // signal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fetched.isEmpty(); }, 20000));
    EXPECT_EQ(status(),
              QStringLiteral("Done. 5 pages: 50 telemetry frames added, 0 duplicates skipped, 0 left out."));
    EXPECT_EQ(Frames(archive), 50);
    EXPECT_EQ(QFile::permissions(NetworkTokenPath()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    QString why;
    EXPECT_EQ(LoadNetworkToken(&why), QString::fromLatin1(Token));
}

// At 10 items per page and 50 ms per page, the fetch of 200 is still running after four requests,
// when Stop is clicked.
TEST_F(NetworkFetchDialogTest, StopKeepsWhatCameAndAFetchAgainCompletesIt) {
    server.setItems(Items(200));
    server.setPageSize(10);
    server.setPageDelayMs(50);
    fill(QStringLiteral("99999"), server.url(), QString::fromLatin1(Token));
    QSignalSpy fetched(&dialog, &NetworkFetchDialog::fetched);
    QTest::mouseClick(Find<QPushButton>(&dialog, QStringLiteral("FetchButton")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.targets().size() >= 4; }, 20000));
    QTest::mouseClick(Find<QPushButton>(&dialog, QStringLiteral("StopButton")), Qt::LeftButton);
    // The status changes right when Stop is clicked, before the lane has finished.
    EXPECT_EQ(status(), QStringLiteral("Stopped; the pages fetched so far are kept."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lane.isRunning(); }, 20000));
    // Pages fetched before Stop stay in the archive, but not all 200 frames.
    EXPECT_LT(Frames(archive), 200);
    fetched.clear();
    QTest::mouseClick(Find<QPushButton>(&dialog, QStringLiteral("FetchButton")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fetched.isEmpty(); }, 30000));
    // The second fetch asks for all 20 pages (200 / 10), yet the archive ends with exactly 200
    // frames, so frames stored by the first run are not added twice.
    EXPECT_TRUE(status().startsWith(QLatin1String("Done. 20 pages"))) << status().toStdString();
    EXPECT_EQ(Frames(archive), 200);
}

} // namespace
} // namespace corvane::testing
