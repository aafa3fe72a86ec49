// What the window does when things go wrong: no calibration, a file that is no log, a report
// that cannot be written, a cancelled Open during a recording. One message each time, nothing
// lost, nothing half written.
#include "form1_fixture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QScrollBar>

namespace corvane::testing {
namespace {

QByteArray Png() {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Without a calibration that loads, File > Open reads nothing: one message that names the file
// to put right, the CSV beside the log as it was, the log on screen as it was.
TEST_F(Form1Test, OpenWithoutACalibrationReadsNothingAndSaysSoOnce) {
    const QString log = writeFile(QStringLiteral("pass.kss"), TestLog(10));
    open(log);
    showFrame(4);
    const QByteArray csv = ReadFile(dir.filePath(QStringLiteral("pass.csv")));
    ASSERT_FALSE(csv.isEmpty());
    for (const auto& broken : {QByteArray(), QByteArray("C;0;Bus Volt;0;0.004\r\n")}) {
        messages.shown.clear();
        const QString calibration = dir.filePath(QStringLiteral("CorvaneCoef.csv"));
        QFile::remove(calibration);
        if (!broken.isEmpty()) writeFile(QStringLiteral("CorvaneCoef.csv"), broken);
        open(log);
        ASSERT_EQ(messages.shown.size(), 1u) << "one message";
        EXPECT_EQ(messages.shown[0].title, QStringLiteral("Open Error"));
        EXPECT_TRUE(messages.shown[0].text.contains(calibration)) << messages.shown[0].text.toStdString();
        EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("no CSV file was written")));
        EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("pass.csv"))), csv)
            << "the CSV beside the log is untouched";
        EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#4 / 10"));
        EXPECT_EQ(value(28), QStringLiteral("64.00"));
    }
    // Put right, the next Open reads the log again.
    writeCalibration();
    messages.shown.clear();
    open(log);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 10"));
}

TEST_F(Form1Test, ListenWithoutACalibrationRecordsNothing) {
    QFile::remove(dir.filePath(QStringLiteral("CorvaneCoef.csv")));
    form();
    messages.shown.clear();
    const QString log = dir.filePath(QStringLiteral("live.kss"));
    listenDialog.answer = ListenChoice{{QStringLiteral("127.0.0.1"), 9}, log};
    action(QStringLiteral("MenuFileListen"))->trigger();
    waitForLoad();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Open Error"));
    EXPECT_FALSE(action(QStringLiteral("MenuFileStopListening"))->isEnabled()) << "not listening";
    EXPECT_FALSE(QFileInfo::exists(log));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("live.csv"))));
}

struct NotALog {
    const char* name;
    std::function<QByteArray()> bytes;
};

class Form1NotALogTest : public Form1Test, public ::testing::WithParamInterface<NotALog> {};

// A file without a single KISS frame (empty, a picture, a text) is refused: one message, nothing
// written beside it, the log on screen stays.
TEST_P(Form1NotALogTest, IsRefusedAndNothingIsWritten) {
    open(writeFile(QStringLiteral("pass.kss"), TestLog(10)));
    messages.shown.clear();
    const QString file = writeFile(QStringLiteral("picture.kss"), GetParam().bytes());
    open(file);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Open Error"));
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("Cannot read %1: it holds no KISS frame: it is not a log of received packets")
                  .arg(file));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("picture.csv"))));
    EXPECT_EQ(form().module().FramesLog, dir.filePath(QStringLiteral("pass.kss")));
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 10"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, Form1NotALogTest,
    ::testing::Values(NotALog{"Empty", [] { return QByteArray(); }}, NotALog{"Picture", [] { return Png(); }},
                      NotALog{"Text", [] { return QByteArray("Hello, world.\nNo frames here.\n"); }},
                      NotALog{"NoiseWithFends",
                              [] { return QByteArray("\xC0\x01\x02\x03\xC0\xFF\xC0xyz", 10); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A report that cannot be written is a message box, not only a grey line.
TEST_F(Form1Test, ATlmReportThatCannotBeWrittenIsAMessage) {
    open(writeFile(QStringLiteral("pass.kss"), TestLog(3)));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pass.tlm")));
    messages.shown.clear();
    action(QStringLiteral("WriteTLMFile"))->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Write Error"));
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Cannot write ") +
                                                  dir.filePath(QStringLiteral("pass.tlm"))))
        << messages.shown[0].text.toStdString();
    EXPECT_EQ(text(QStringLiteral("Text4")), messages.shown[0].text);
}

// After a cancelled Open the frames on screen are still the log's: the report goes beside it.
TEST_F(Form1Test, ATlmReportAfterACancelledOpenGoesBesideTheLogOnScreen) {
    open(writeFile(QStringLiteral("pass.kss"), TestLog(3)));
    open(QString());
    action(QStringLiteral("WriteTLMFile"))->trigger();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("pass.tlm"))));
    EXPECT_EQ(text(QStringLiteral("Text4")),
              dir.filePath(QStringLiteral("pass.tlm")) + QStringLiteral(" written"));
}

// With the limit check on, a row the frame on screen did not carry stays uncoloured: no false
// alarm for a channel a short frame never sent.
TEST_F(Form1Test, CheckLimitsLeavesRowsTheFrameDidNotCarry) {
    std::array<CalibRow, 78> calibration = TestCalibration();
    for (CalibRow& row : calibration)
        row.low = 50; // a value of 0 would be out of limits
    writeCalibration(calibration);
    open(writeFile(QStringLiteral("short.kss"), TestLog(2, true)));
    action(QStringLiteral("MnuCheckLimits"))->trigger();
    showFrame(3); // the short frame: channels 0 to 54
    EXPECT_EQ(value(59), QStringLiteral("0.00")) << "its box keeps its text";
    EXPECT_EQ(value(71), QStringLiteral("0"));
    for (int c = 55; c < 78; ++c)
        EXPECT_EQ(background(c), QColor(255, 255, 255)) << c;
    EXPECT_EQ(background(54), QColor(192, 255, 192));
    EXPECT_EQ(background(0), QColor(255, 192, 192)) << "channel 0 reads about 1";
    showFrame(1); // a full frame: every row checked
    EXPECT_EQ(background(60), QColor(192, 255, 192));
}

} // namespace
} // namespace corvane::testing
