// TLM File > Write TLM File from the window, and the about box.
#include "form1_fixture.h"

#include "info.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

namespace corvane::testing {
namespace {

// With no log opened, and again after an open given an empty path, Write TLM File only sets the
// status line Text4 to "no input file"; the last check shows that no .tlm file of any name
// appeared in the test folder.
TEST_F(Form1Test, ReportWithoutALogSaysNoInputFile) {
    action(QStringLiteral("WriteTLMFile"))->trigger();
    EXPECT_EQ(text(QStringLiteral("Text4")), QStringLiteral("no input file"));
    open(QString()); // a cancelled File > Open
    action(QStringLiteral("WriteTLMFile"))->trigger();
    EXPECT_EQ(text(QStringLiteral("Text4")), QStringLiteral("no input file"));
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.tlm")}, QDir::Files).isEmpty());
}

// The report is the frame on screen as the window shows it; text typed into the time box is no
// satellite time.
TEST_F(Form1Test, ReportCopiesTheFrameOnScreenAsShown) {
    open(writeFile(QStringLiteral("pass.kss"), TestLog(5)));
    showFrame(3);
    auto* timeBox = find<QLineEdit>(QStringLiteral("Text5"));
    timeBox->setFocus();
    QTest::keyClicks(timeBox, QStringLiteral("garbage"));
    action(QStringLiteral("WriteTLMFile"))->trigger();
    const QString report = dir.filePath(QStringLiteral("pass.tlm"));
    EXPECT_EQ(text(QStringLiteral("Text4")), report + QStringLiteral(" written"));
    // Splitting on '\n' leaves each line its '\r', which is why the expected lines end in CRLF.
    const QList<QByteArray> lines = ReadFile(report).split('\n');
    ASSERT_EQ(lines.size(), 25);
    EXPECT_EQ(lines[2], "Satellite Time: 2009 October 05, 08:17:30\r");
    // Channel 0 of frame 3 reads (1000 + 21) / 1000, channel 1 reads 101 / 2.
    EXPECT_EQ(lines[4], "Chan 0          1.02    U0       |  Chan 1          50.50   U1      \r");
    EXPECT_TRUE(lines[23].startsWith("Chan 38"));
}

// A log already named pass.tlm would be its own report, so the write is refused with a status
// message naming it, and the log's bytes stay exactly TestLog(2).
TEST_F(Form1Test, ReportNeverOverwritesTheLogItself) {
    const QString log = writeFile(QStringLiteral("pass.tlm"), TestLog(2));
    open(log);
    messages.shown.clear();
    action(QStringLiteral("WriteTLMFile"))->trigger();
    EXPECT_EQ(text(QStringLiteral("Text4")),
              QStringLiteral("Cannot write %1: it is the log being read").arg(log));
    EXPECT_EQ(ReadFile(log), TestLog(2));
}

// A failed open of a missing file leaves pass.kss shown, so the report goes beside pass.kss and
// nothing is named after the missing file.
TEST_F(Form1Test, ReportGoesBesideTheLogShownAfterAnUnreadableOne) {
    open(writeFile(QStringLiteral("pass.kss"), TestLog(2)));
    open(dir.filePath(QStringLiteral("missing.kss")));
    action(QStringLiteral("WriteTLMFile"))->trigger();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("pass.tlm"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.tlm"))));
}

// A second MnuInfo trigger brings back the box already built: the same pointer, and only one Info
// child of the form.
TEST_F(Form1Test, AboutBoxShowsTheVersionAndOpensOnce) {
    EXPECT_EQ(Info::VersionLine(), QStringLiteral("Version 1.4.1    (September 12, 2009)"));
    action(QStringLiteral("MnuInfo"))->trigger();
    Info* first = form().infoBox();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Info"));
    EXPECT_EQ(Find<QLabel>(first, QStringLiteral("Label2"))->text(), Info::VersionLine());
    EXPECT_EQ(Find<QLabel>(first, QStringLiteral("Label1"))->text(),
              QStringLiteral("Corvane Telemetry Decoder"));
    EXPECT_FALSE(Find<QLabel>(first, QStringLiteral("Image1"))->pixmap().isNull());
    EXPECT_FALSE(first->isModal());

    action(QStringLiteral("MnuInfo"))->trigger();
    EXPECT_EQ(form().infoBox(), first);
    EXPECT_EQ(form().findChildren<Info*>().size(), 1);
}

TEST_F(Form1Test, AboutBoxComesBackAfterClosing) {
    action(QStringLiteral("MnuInfo"))->trigger();
    form().infoBox()->close();
    // Delivering the posted DeferredDelete events now runs any deletion the close scheduled, so
    // infoBox() can be checked for null at once.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form().infoBox(), nullptr);
    action(QStringLiteral("MnuInfo"))->trigger();
    ASSERT_NE(form().infoBox(), nullptr);
    EXPECT_TRUE(form().infoBox()->isVisible());
    EXPECT_EQ(Find<QLabel>(form().infoBox(), QStringLiteral("Label2"))->text(), Info::VersionLine());
}

TEST_F(Form1Test, ClosingTheMainWindowClosesTheAboutBox) {
    action(QStringLiteral("MnuInfo"))->trigger();
    // A QPointer turns null if the box is deleted, so the check below holds whether closing the
    // window deletes the box or only hides it.
    QPointer<Info> info = form().infoBox();
    form().close();
    EXPECT_FALSE(form().isVisible());
    EXPECT_TRUE(info.isNull() || !info->isVisible());
}

} // namespace
} // namespace corvane::testing

namespace corvane::testing {
namespace {

// This is the same as closing the window, but reached through File > Exit.
TEST_F(Form1Test, ExitWithTheAboutBoxOpenClosesBoth) {
    action(QStringLiteral("MnuInfo"))->trigger();
    QPointer<Info> info = form().infoBox();
    ASSERT_TRUE(info && info->isVisible());
    action(QStringLiteral("MenuFileExit"))->trigger();
    EXPECT_FALSE(form().isVisible());
    EXPECT_TRUE(info.isNull() || !info->isVisible());
}

} // namespace
} // namespace corvane::testing
