// Answers a server may give to harm the station: text made to take over a terminal, a
// Retry-After of any form, a body of gigabytes. Against the real server on 127.0.0.1.

#include "share_answer.h"
#include "share_kit.h"
#include "share_queue.h"
#include "sids_server.h"
#include "uploader.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::QueueRow;
using testing::SidsServer;

struct LineCase {
    const char* name;
    QString text;
    const char* line;
};

class PrintableLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(PrintableLineTest, KeepsPrintableTextOnOneLine) {
    // With width 20 the cases show the rules: escape sequences of any ending are removed whole,
    // control and direction characters are dropped, line breaks and tabs become single spaces,
    // letters of any script stay, and text past 20 characters is cut with "...".
    EXPECT_EQ(PrintableLine(GetParam().text, 20).toStdString(), GetParam().line);
}

// SpacesDoNotCutEarly shows that runs of spaces collapse to one before the length is counted, so
// 52 characters come out as "a b".
INSTANTIATE_TEST_SUITE_P(
    Lines, PrintableLineTest,
    ::testing::Values(
        LineCase{"Plain", QStringLiteral("frame refused"), "frame refused"},
        LineCase{"Colours", QStringLiteral("\x1b[1;31mred\x1b[0m"), "red"},
        LineCase{"TitleEndedByBell", QStringLiteral("a\x1b]0;owned\x07z"), "az"},
        LineCase{"TitleEndedBySt", QStringLiteral("a\x1b]2;owned\x1b\\z"), "az"},
        LineCase{"EightBitCsi",
                 QString::fromUtf8("a\xc2\x9b"
                                   "2Jz"),
                 "az"},
        LineCase{"OtherEscape",
                 QStringLiteral("a\x1b"
                                "cz"),
                 "az"},
        LineCase{"EscapeCutShort", QStringLiteral("a\x1b["), "a"},
        LineCase{"BellNulDelete",
                 QString::fromUtf8("a\x07"
                                   "b\0c\x7f"
                                   "d",
                                   7),
                 "abcd"},
        LineCase{"DirectionOverrides",
                 QString::fromUtf8("\xe2\x80\xae"
                                   "abc\xe2\x81\xa6"
                                   "d"),
                 "abcd"},
        LineCase{"LinesAndTabs", QStringLiteral("one\r\ntwo\t  three\n"), "one two three"},
        LineCase{"Letters", QString::fromUtf8("Zürich 東京"), "Zürich 東京"},
        LineCase{"CutLong", QStringLiteral("0123456789abcdefghijKLMN"), "0123456789abcdefghij..."},
        LineCase{"SpacesDoNotCutEarly",
                 QStringLiteral("a") + QString(50, QLatin1Char(' ')) + QStringLiteral("b"), "a b"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RetryAfterCase {
    const char* name;
    const char* value;
    std::optional<int> ms;
};

class RetryAfterTest : public ::testing::TestWithParam<RetryAfterCase> {};

TEST_P(RetryAfterTest, IsReadInSecondsOrAsADateAndBounded) {
    constexpr qint64 Now = 1445412480000; // Wed, 21 Oct 2015 07:28:00 GMT
    // The result is in milliseconds and held to at most 3600000: 86400 seconds and a date a year
    // ahead both give 3600000, a past date gives 0, and a negative, wordy or overflowing value
    // gives no delay.
    EXPECT_EQ(RetryAfterMs(GetParam().value, Now), GetParam().ms);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RetryAfterTest,
    ::testing::Values(RetryAfterCase{"Seconds", "120", 120000}, RetryAfterCase{"Zero", "0", 0},
                      RetryAfterCase{"ADay", "86400", 3600000},
                      RetryAfterCase{"HugeNumber", "99999999999999999999", std::nullopt},
                      RetryAfterCase{"Date", "Wed, 21 Oct 2015 07:28:02 GMT", 2000},
                      RetryAfterCase{"DatePast", "Wed, 21 Oct 2015 07:27:00 GMT", 0},
                      RetryAfterCase{"DateNextYear", "Fri, 21 Oct 2016 07:28:00 GMT", 3600000},
                      RetryAfterCase{"Negative", "-5", std::nullopt},
                      RetryAfterCase{"Words", "soon", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The largest resident size of this process since the last reset, in KB; -1 when unknown.
qint64 PeakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

bool ResetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // On Linux writing "5" to clear_refs resets the peak resident size, so later VmHWM readings
    // start from the current size; true only when the one byte is written.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Bodies of 64 MB, to a 201 and to a 400: the answers are taken for what their status says, the
// refusal's reason is cut, and the process does not grow by the body.
TEST(HostileAnswerTest, HugeBodiesAreNotTakenIn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString archive = dir.filePath(QStringLiteral("station.sqlite"));
    testing::StoreFrames(archive, testing::Pass(2));
    {
        // The Archive goes out of scope before the Uploader opens the same file.
        Archive a;
        ASSERT_EQ(a.open(archive, Archive::ReadWrite), std::nullopt);
        ASSERT_EQ(ShareQueue(a).queueArchived(), 2);
    }
    SidsServer server;
    ASSERT_TRUE(server.listen()) << server.error().toStdString();
    // The first upload is answered by a 201 with a huge body and the second by a 400 with a huge
    // body.
    server.script({SidsServer::HugeCreated, SidsServer::HugeRefusal});
    ASSERT_TRUE(ResetPeak());
    const qint64 before = PeakKb();
    // A positive peak shows /proc could be read, so the later growth check means something.
    ASSERT_GT(before, 0);
    // One upload in flight at a time makes the answers come in the scripted order.
    Uploader u(archive, testing::TestStation(server.url()), {.maxInFlight = 1});
    ASSERT_EQ(u.start(), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return u.idle(); }, 60000));
    // Growth must stay under 16 * 1024 KB, 16 MB, while each body is 64 MB.
    EXPECT_LT(PeakKb() - before, 16 * 1024) << "KB grown";
    // The 400's reason is kept as its first 200 characters plus "...".
    const QString cut = QStringLiteral("HTTP 400: ") + QString(200, QLatin1Char('x')) + QStringLiteral("...");
    EXPECT_EQ(testing::QueueRows(archive), (std::vector<QueueRow>{{1, 1, ""}, {2, 2, cut}}));
    EXPECT_EQ(u.counts(), (ShareCounts{1, 0, 1}));
}

} // namespace
} // namespace corvane
