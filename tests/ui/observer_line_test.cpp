// Who of the network heard the frame on screen: read from the station archive on a thread of its
// own; nothing shown for a frame only this station heard, or without an archive.

#include "archive.h"
#include "archive_import.h"
#include "files.h"
#include "log_model.h"
#include "observer_line.h"
#include "share_kit.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

constexpr std::uint32_t Sep28 = 1254124800;

QByteArray Item(std::uint32_t t, const char* timestamp, const char* observer) {
    return R"({"frame":")" + ArchivedFrame(t).mid(1).toHex() + R"(","timestamp":")" + timestamp +
           R"(","observer":")" + observer + R"("})";
}

TEST(ObserverLine, ShowsWhoOfTheNetworkHeardTheFrame) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("station.sqlite"));
    // The station heard the frames of Sep28 and Sep28 + 60; the network that of Sep28 twice.
    StoreFrames(path, {{ArchivedFrame(Sep28), std::nullopt}, {ArchivedFrame(Sep28 + 60), std::nullopt}});
    {
        Archive archive;
        ASSERT_EQ(archive.open(path, Archive::CreateOrOpen), std::nullopt);
        const QString json = WriteFile(dir.filePath(QStringLiteral("page.json")),
                                       "[" + Item(Sep28, "2026-12-13T14:06:10Z", "OK2XYZ-JN79") + "," +
                                           Item(Sep28, "2026-12-13T16:05:09+02:00", "DL1ABC-JN49fr") + "]");
        ASSERT_EQ(ImportLog(archive, {json}).status, ImportResult::Done);
    }
    const TextForms forms(QLocale::c());
    LogModel model(forms);
    QString archivePath = path;
    ObserverLine line(model, [&] { return archivePath; });
    QSignalSpy shown(&line, &ObserverLine::shown);
    const auto lookUp = [&](std::uint32_t t) {
        shown.clear();
        line.lookUp(t);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 10000));
        return line.isVisible() ? line.text() : QStringLiteral("<hidden>");
    };
    line.show();
    EXPECT_EQ(lookUp(Sep28), QStringLiteral("Heard by DL1ABC-JN49fr 14:05:09, OK2XYZ-JN79 14:06:10 UTC"));
    EXPECT_EQ(lookUp(Sep28 + 60), QStringLiteral("<hidden>"));  // the station's alone
    EXPECT_EQ(lookUp(Sep28 + 120), QStringLiteral("<hidden>")); // not in the archive
    archivePath = dir.filePath(QStringLiteral("none.sqlite"));
    EXPECT_EQ(lookUp(Sep28), QStringLiteral("<hidden>"));
    EXPECT_FALSE(QFile::exists(archivePath)); // looking creates nothing
}

} // namespace
} // namespace corvane::testing
