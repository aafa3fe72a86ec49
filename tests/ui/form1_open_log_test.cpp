// File > Open: the dialog, the decode, the CSV and the first frame on screen, and what a
// cancelled dialog, an unreadable log, an empty log or an unwritable CSV leave behind.
#include "form1_fixture.h"

#include "sample_log.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

namespace corvane::testing {
namespace {

// Background of a channel row that is not selected; every row but the selected one is expected to
// show it.
const QColor White(255, 255, 255);
// Background of the selected channel's row, checked against White to tell which channel the window
// takes as current.
const QColor Selected(255, 255, 192);

// A first load with nothing on screen before it, checking the Open dialog's arguments, the status
// line, the navigator and the CSV written beside the log.
TEST_F(Form1Test, OpenedLogShowsItsFirstFrameWithChannelZeroSelected) {
    const QString log = writeFile(QStringLiteral("pass.kss"), TestLog(10));
    open(log);
    EXPECT_EQ(dialog.caption, QStringLiteral("Open"));
    EXPECT_EQ(dialog.filterList, QStringLiteral("Log Files (*.kss);;All Files (*)"));
    EXPECT_EQ(dialog.initialFilter, QStringLiteral("Log Files (*.kss)"));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(form().module().FramesLog, log);
    EXPECT_EQ(text(QStringLiteral("Text4")), log);
    // The tooltip adds the frame count to the path that the status line shows alone.
    EXPECT_EQ(find<QWidget>(QStringLiteral("Text4"))->toolTip(),
              log + QStringLiteral("  (10 telemetry frames)"));
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 10"));
    EXPECT_EQ(text(QStringLiteral("Text5")), QStringLiteral("2009 October 05, 08:15:30"));
    const auto* navigator = find<QScrollBar>(QStringLiteral("HScroll1"));
    EXPECT_TRUE(navigator->isEnabled());
    // The navigator runs from 1 to the frame count, so frame numbers in the window are 1-based, as
    // "#1 / 10" shows.
    EXPECT_EQ(navigator->minimum(), 1);
    EXPECT_EQ(navigator->maximum(), 10);
    EXPECT_EQ(navigator->value(), 1);
    EXPECT_TRUE(find<QRadioButton>(QStringLiteral("Option1_0"))->isChecked());
    EXPECT_EQ(background(0), Selected);
    EXPECT_EQ(background(1), White);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The CSV takes the log's name with its suffix changed, in the same folder.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("pass.csv"))));
}

// One expected value box: channel index, 1-based frame shown with showFrame, and the exact text
// the box must hold.
struct ShownValue {
    int channel;
    int frame;
    const char* text;
};

// Parameterized so each channel and frame pair is its own named case.
class Form1ValueTest : public Form1Test, public ::testing::WithParamInterface<ShownValue> {};

// Channels 27, 31 and 77 show whole numbers (halves to the even neighbour), the others two decimals.
TEST_P(Form1ValueTest, ValueBoxShowsTheValueInItsChannelsForm) {
    open(writeFile(QStringLiteral("pass.kss"), TestLog(10)));
    showFrame(GetParam().frame);
    EXPECT_EQ(value(GetParam().channel), QLatin1String(GetParam().text));
}

// Channel 0 of TestLog reads (1000 + 7 * frame) * 0.001: frame 1 gives 1.007, shown "1.01", and
// frame 4 gives 1.028, shown "1.03".
INSTANTIATE_TEST_SUITE_P(Values, Form1ValueTest,
                         ::testing::Values(ShownValue{0, 1, "1.01"}, ShownValue{0, 4, "1.03"},
                                           ShownValue{28, 1, "61.00"}, ShownValue{28, 4, "64.00"},
                                           ShownValue{29, 1, "64.50"}, ShownValue{27, 1, "64"},
                                           ShownValue{31, 1, "66"}, ShownValue{77, 1, "88"},
                                           ShownValue{53, 1, "76"}, ShownValue{54, 1, "77.00"}),
                         [](const ::testing::TestParamInfo<ShownValue>& info) {
                             // Each name must be unique within the suite: no channel and frame
                             // pair appears twice in the list above.
                             return "Channel" + std::to_string(info.param.channel) + "Frame" +
                                    std::to_string(info.param.frame);
                         });

// The chart plots one point per frame, x being the 1-based frame number, and follows the radio
// button that selects a channel.
TEST_F(Form1Test, ChartShowsTheSelectedChannelOverEveryFrame) {
    open(writeFile(QStringLiteral("pass.kss"), TestLog(10)));
    EXPECT_EQ(chartCaption(), QStringLiteral("Chan 0  [ U0 ]"));
    QList<QPointF> points = chartPoints();
    ASSERT_EQ(points.size(), 10);
    for (int r = 1; r <= 10; ++r) {
        EXPECT_EQ(points[r - 1].x(), r);
        // Compared exactly with the same double expression, so the chart must hold the unrounded
        // value, e.g. 1.007 for frame 1 where the box shows "1.01".
        EXPECT_EQ(points[r - 1].y(), (1000 + 7 * r) * 0.001) << "frame " << r; // not the rounded text
    }
    QTest::mouseClick(find<QRadioButton>(QStringLiteral("Option1_28")), Qt::LeftButton);
    EXPECT_EQ(chartCaption(), QStringLiteral("Chan 28  [ U28 ]"));
    points = chartPoints();
    ASSERT_EQ(points.size(), 10);
    // Frame 4 of channel 28 is 64, matching the "64.00" that the value box shows for that frame.
    EXPECT_EQ(points[3], QPointF(4, 64));
    EXPECT_EQ(background(28), Selected);
    EXPECT_EQ(background(0), White);
}

// open with an empty answer stands for a cancelled dialog; the calibration is changed first to
// show it is read again even so.
TEST_F(Form1Test, CancelledDialogClearsTheStatusLineAndKeepsTheDisplay) {
    const QString log = writeFile(QStringLiteral("pass.kss"), TestLog(10));
    open(log);
    showFrame(3);
    std::array<CalibRow, 78> calibration = TestCalibration();
    calibration[0].name = QStringLiteral("Renamed");
    writeCalibration(calibration);
    open(QString());
    EXPECT_EQ(dialog.calls, 2);
    EXPECT_EQ(form().module().FramesLog, log) << "the frames on screen are still that log's";
    EXPECT_EQ(text(QStringLiteral("Text4")), QString());
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#3 / 10"));
    // Frames of TestLog are a minute apart: frame 1 is 08:15:30, so frame 3 is 08:17:30.
    EXPECT_EQ(text(QStringLiteral("Text5")), QStringLiteral("2009 October 05, 08:17:30"));
    EXPECT_EQ(value(28), QStringLiteral("63.00"));
    EXPECT_EQ(chartPoints().size(), 10);
    // The calibration is read again all the same.
    EXPECT_EQ(find<QLabel>(QStringLiteral("Label1_0"))->text(), QStringLiteral("Renamed"));
}

// The frame shown and the selected channel of the first log are not carried over: both go back to
// frame 1 and channel 0.
TEST_F(Form1Test, SecondLogStartsAtItsFirstFrame) {
    open(writeFile(QStringLiteral("first.kss"), TestLog(10)));
    showFrame(7);
    QTest::mouseClick(find<QRadioButton>(QStringLiteral("Option1_12")), Qt::LeftButton);
    open(writeFile(QStringLiteral("second.kss"), TestLog(4)));
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 4"));
    EXPECT_EQ(find<QScrollBar>(QStringLiteral("HScroll1"))->value(), 1);
    EXPECT_EQ(find<QScrollBar>(QStringLiteral("HScroll1"))->maximum(), 4);
    EXPECT_EQ(text(QStringLiteral("Text5")), QStringLiteral("2009 October 05, 08:15:30"));
    EXPECT_EQ(value(28), QStringLiteral("61.00"));
    EXPECT_TRUE(find<QRadioButton>(QStringLiteral("Option1_0"))->isChecked());
    EXPECT_EQ(chartCaption(), QStringLiteral("Chan 0  [ U0 ]"));
    EXPECT_EQ(chartPoints().size(), 4);
}

// One unreadable log for the parameterized test below: a path with nothing there, or a folder in
// place of the file.
struct BadLog {
    const char* name;
    bool makeFolder; // a folder of that name instead of no file at all
};

class Form1UnreadableLogTest : public Form1Test, public ::testing::WithParamInterface<BadLog> {};

// Frame 5 is shown first so the test can check that the frame number, time, value and chart of the
// earlier log survive the failed open.
TEST_P(Form1UnreadableLogTest, IsReportedAndThePreviousLogStays) {
    open(writeFile(QStringLiteral("pass.kss"), TestLog(10)));
    showFrame(5);
    const QString bad = dir.filePath(QLatin1String(GetParam().name));
    if (GetParam().makeFolder) {
        ASSERT_TRUE(QDir().mkdir(bad));
    }
    open(bad);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.contains(bad)) << messages.shown[0].text.toStdString();
    EXPECT_EQ(text(QStringLiteral("Text4")), dir.filePath(QStringLiteral("pass.kss"))) << "the log on screen";
    EXPECT_EQ(form().module().FrameCount(), 10u);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#5 / 10"));
    EXPECT_EQ(text(QStringLiteral("Text5")), QStringLiteral("2009 October 05, 08:19:30"));
    EXPECT_EQ(value(28), QStringLiteral("65.00"));
    EXPECT_TRUE(find<QScrollBar>(QStringLiteral("HScroll1"))->isEnabled());
    EXPECT_EQ(chartPoints().size(), 10);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Logs, Form1UnreadableLogTest,
                         ::testing::Values(BadLog{"missing.kss", false}, BadLog{"folder.kss", true}),
                         [](const ::testing::TestParamInfo<BadLog>& info) {
                             // Gives the two cases the names Folder and Missing.
                             return info.param.makeFolder ? "Folder" : "Missing";
                         });

// Neither frame written here is counted as telemetry, so the load ends with zero frames yet is not
// an error.
TEST_F(Form1Test, LogWithoutTelemetryShowsNoFrame) {
    open(writeFile(QStringLiteral("pass.kss"), TestLog(10)));
    const QByteArray others =
        Kiss(Frame(Triples(3), 0, 0, "APRS", 0, "N0CALL", 0)) + Kiss(Frame(Triples(78), 1, 9));
    open(writeFile(QStringLiteral("quiet.kss"), others));
    ASSERT_EQ(messages.shown.size(), 1u) << "it says so";
    // Reported as a plain message rather than a critical one, and the display is emptied rather
    // than kept.
    EXPECT_FALSE(messages.shown[0].critical);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("No Telemetry"));
    EXPECT_TRUE(messages.shown[0].text.startsWith(dir.filePath(QStringLiteral("quiet.kss")) +
                                                  QStringLiteral(" holds no telemetry frame")))
        << messages.shown[0].text.toStdString();
    // With no frames, the counter reads "#0 / 0" and the navigator is disabled, so no frame can be
    // selected.
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#0 / 0"));
    EXPECT_FALSE(find<QScrollBar>(QStringLiteral("HScroll1"))->isEnabled());
    EXPECT_EQ(text(QStringLiteral("Text5")), QString());
    for (int c = 0; c < 78; ++c)
        EXPECT_EQ(value(c), QString()) << c;
    EXPECT_TRUE(chartPoints().isEmpty());
    EXPECT_EQ(text(QStringLiteral("Text4")), dir.filePath(QStringLiteral("quiet.kss")));
    EXPECT_TRUE(
        find<QWidget>(QStringLiteral("Text4"))->toolTip().contains(QStringLiteral("no telemetry frame")));
    // The CSV holds the header alone.
    const QByteArray csv = ReadFile(dir.filePath(QStringLiteral("quiet.csv")));
    // One line ending in all means the CSV is the header row and nothing more.
    EXPECT_TRUE(csv.startsWith("Time;Chan 0;"));
    EXPECT_EQ(csv.count("\r\n"), 1);
}

TEST_F(Form1Test, CsvThatCannotBeWrittenIsReported) {
    const QByteArray bytes = TestLog(3);
    // The log is named pass.csv, so its CSV path is the log itself; the log's bytes must survive
    // and the frames still be shown.
    const QString log = writeFile(QStringLiteral("pass.csv"), bytes); // the CSV would replace the log
    open(log);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_FALSE(messages.shown[0].text.isEmpty());
    EXPECT_EQ(ReadFile(log), bytes);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 3"));
    EXPECT_EQ(text(QStringLiteral("Text4")), log);
    // The failure is also told through the status line's tooltip.
    EXPECT_TRUE(find<QWidget>(QStringLiteral("Text4"))->toolTip().contains(QStringLiteral("not written")));
}

// A log whose frames could need more memory than the process may still use is not read: the
// window says so, naming the log and both figures, and the log on screen stays.
TEST_F(Form1Test, LogTooLargeForTheMemoryLeftIsRefusedAndThePreviousLogStays) {
    // 3 << 20 is 3,145,728 bytes, reported as the "3 MB" free in the expected message.
    availableMemory = [] { return std::optional<qint64>(3 << 20); };
    open(writeFile(QStringLiteral("pass.kss"), TestLog(10)));
    showFrame(4);
    QByteArray frames;
    for (int k = 0; k < 20000; ++k)
        frames += TestFrame(1);
    const QString big =
        writeFile(QStringLiteral("big.kss"), frames); // 5,140,000 bytes: up to 27,486 short frames
    // Refused before anything is decoded: the earlier log's frame 4 stays on screen and no big.csv
    // appears.
    open(big);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Open Error"));
    EXPECT_EQ(
        messages.shown[0].text,
        QStringLiteral("Cannot read %1: its frames could need up to 7 MB of memory, and only 3 MB are free")
            .arg(big));
    EXPECT_EQ(form().module().FrameCount(), 10u);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#4 / 10"));
    EXPECT_EQ(value(28), QStringLiteral("64.00"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("big.csv"))));
}

// The calibration file is read again at every File > Open, cancelled or not; the log on screen
// keeps the values it was decoded with until another log is read.
TEST_F(Form1Test, CalibrationEditAfterALoadLeavesTheShownLogAsItWas) {
    open(writeFile(QStringLiteral("pass.kss"), TestLog(10)));
    std::array<CalibRow, 78> calibration = TestCalibration();
    // Channel 28's coefficient goes from 0.5 to 1.5, so raw 128 would read 192.00 instead of
    // 64.00.
    calibration[28].a1 = 1.5;
    writeCalibration(calibration);
    // A cancelled open reads the edited calibration but leaves the frames decoded with the old
    // one.
    open(QString());
    showFrame(4);
    EXPECT_EQ(value(28), QStringLiteral("64.00")); // raw 128 at the old 0.5, not 192.00
    QTest::mouseClick(find<QRadioButton>(QStringLiteral("Option1_28")), Qt::LeftButton);
    EXPECT_EQ(chartPoints()[3], QPointF(4, 64));
    open(dir.filePath(QStringLiteral("pass.kss")));
    showFrame(4);
    EXPECT_EQ(value(28), QStringLiteral("192.00")); // read again: the new coefficients
}

// A log named CorvaneCoef.kss beside the program would have its CSV replace the calibration.
TEST_F(Form1Test, CsvNeverReplacesTheCalibrationFile) {
    // The calibration's bytes are kept to prove the load left the file unchanged.
    const QByteArray calibration = ReadFile(dir.filePath(QStringLiteral("CorvaneCoef.csv")));
    open(writeFile(QStringLiteral("CorvaneCoef.kss"), TestLog(3)));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Write Error"));
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("it is the calibration file in use")))
        << messages.shown[0].text.toStdString();
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("CorvaneCoef.csv"))), calibration);
    // Refusing to write the CSV does not stop the frames from being shown.
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 3")); // the frames are shown all the same
}

// Both decoders are given the same calibration file and the same log, and their CSVs must match
// byte for byte.
TEST_F(Form1Test, WindowWritesTheSameCsvAsTheBatchDecoder) {
    // The calibration the fixture wrote is replaced by the project's own calibration file before
    // either decoder runs.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("CorvaneCoef.csv"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_CALIBRATION_FILE),
                            dir.filePath(QStringLiteral("CorvaneCoef.csv"))));
    const QString log = dir.filePath(QStringLiteral("pass.kss"));
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(samplelog::WriteSampleLog(file, samplelog::Options{}).ok);
    }
    open(log);
    ASSERT_TRUE(messages.shown.empty());
    const QString csv = dir.filePath(QStringLiteral("pass.csv"));
    const QByteArray fromWindow = ReadFile(csv);
    ASSERT_FALSE(fromWindow.isEmpty());
    // Removed so that the file read at the end can only be the batch decoder's output.
    ASSERT_TRUE(QFile::remove(csv));

    QProcess batch;
    // The en_US locale is passed explicitly so the batch decoder formats numbers like the window.
    batch.start(QStringLiteral(CORVANE_DECODE_PROGRAM),
                {QStringLiteral("--calibration"), dir.filePath(QStringLiteral("CorvaneCoef.csv")),
                 QStringLiteral("--locale"), QStringLiteral("en_US"), log});
    ASSERT_TRUE(batch.waitForFinished(60000));
    ASSERT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
    EXPECT_TRUE(ReadFile(csv) == fromWindow);
}

} // namespace
} // namespace corvane::testing
