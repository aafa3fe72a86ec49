/*
 * Builds the test data and the window the UI tests drive. TestCalibration and CalibrationText make
 * the calibration file, and TestFrame, TestFrames and TestLog make the logs. All of these are
 * written into the test's temporary directory. SetUp writes the default calibration, and form()
 * builds the window lazily from whatever the fixture's fields and files hold at that moment. A
 * test must therefore change the calibration, timing or dialogs before its first form() call, or
 * reset form_ to build again.
 */
#include "form1_fixture.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>
#include <QTest>

namespace corvane::testing {

std::array<CalibRow, 78> TestCalibration() {
    std::array<CalibRow, 78> rows;
    for (int c = 0; c < 78; ++c) {
        CalibRow& row = rows[std::size_t(c)];
        row.name = QStringLiteral("Chan %1").arg(c);
        row.unit = QStringLiteral("U%1").arg(c);
        row.description = QStringLiteral("What channel %1 measures").arg(c);
    }
    // Channel 0 gets a1 = 0.001 while every other channel keeps 0.5, so frame 3's raw 1021 reads
    // 1.021.
    rows[0].a1 = 0.001;
    return rows;
}

QByteArray CalibrationText(const std::array<CalibRow, 78>& rows) {
    QByteArray text;
    for (int c = 0; c < 78; ++c) {
        const CalibRow& r = rows[std::size_t(c)];
        // A row marked absent leaves no line at all, so the window sees that channel as missing.
        if (!r.present) continue;
        // 17 significant digits, so each double reads back unchanged.
        const auto n = [](double x) { return QByteArray::number(x, 'g', 17); };
        // Each line is C;index;name;a0;a1;0;0;0;0;unit;low;high;description, ended by CRLF, and
        // the four zeros are fixed.
        text += "C;" + QByteArray::number(c) + ';' + r.name.toUtf8() + ';' + n(r.a0) + ';' + n(r.a1) +
                ";0;0;0;0;" + r.unit.toUtf8() + ';' + n(r.low) + ';' + n(r.high) + ';' +
                r.description.toUtf8() + "\r\n";
    }
    // NOTES ends the text even when no row is present.
    return text + "NOTES\r\n";
}

QByteArray TestFrame(int k, bool isShort) {
    // The pairs set channel 0 and channel 28 by k. For frame 1 these are 1007 and 122, which
    // channel 28's a1 of 0.5 shows as 61.00.
    const std::vector<Triple> triples = Triples(isShort ? 55 : 78, {{0, 1000 + 7 * k}, {28, 120 + 2 * k}});
    return Kiss(Frame(triples, TestFrameTime(k)));
}

QByteArray TestFrames(int first, int last) {
    QByteArray log;
    for (int k = first; k <= last; ++k)
        log += TestFrame(k);
    return log;
}

// Frames are numbered from 1. TestLog(10, true) makes 11 frames, and the short one is stamped 600
// s after the first.
QByteArray TestLog(int frames, bool endShort) {
    QByteArray log;
    for (int k = 1; k <= frames; ++k)
        log += TestFrame(k);
    if (endShort) log += TestFrame(frames + 1, true);
    return log;
}

void Form1Test::SetUp() {
    ASSERT_TRUE(dir.isValid());
    writeCalibration();
}

void Form1Test::TearDown() {
    // The window goes before the fakes and the temporary directory it was given.
    form_.reset();
}

Form1& Form1Test::form() {
    if (!form_) {
        // The fields are copied now, so later changes to them reach only a window built after
        // form_ is reset.
        Form1Setup setup{dir.path(), &dialog, &messages, eventIntervalMs, availableMemory};
        setup.listenDialog = &listenDialog;
        setup.linkTiming = linkTiming;
        setup.settingsFile = dir.filePath(QStringLiteral("settings.ini"));
        {
            // The archive of a test run is its own, never the user's.
            QSettings settings(setup.settingsFile, QSettings::IniFormat);
            // The path is written only if absent. A window rebuilt within one test, or a test that
            // set its own path, keeps that path. The block closes so QSettings writes the file
            // before Form1 reads it.
            if (!settings.contains(QStringLiteral("archive/path")))
                settings.setValue(QStringLiteral("archive/path"),
                                  dir.filePath(QStringLiteral("archive.sqlite")));
        }
        setup.exportDialog = &exportDialog;
        setup.sharingDialog = &sharingDialog;
        setup.welcomeDialog = &welcomeDialog;
        setup.welcomeAtFirstStart = welcomeAtFirstStart;
        setup.sharing = {.maxInFlight = 4, .timeoutMs = 2000, .firstRetryMs = 100, .lastRetryMs = 400};
        setup.noKissAfterMs = noKissAfterMs;
        form_ = std::make_unique<Form1>(setup);
        form_->show();
        // EXPECT, not ASSERT, because this returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        // The layout settles: the layout requests and resizes that showing posted are delivered.
        QCoreApplication::sendPostedEvents();
    }
    return *form_;
}

void Form1Test::writeCalibration(const std::array<CalibRow, 78>& rows) {
    writeFile(QStringLiteral("CorvaneCoef.csv"), CalibrationText(rows));
}

QString Form1Test::writeFile(const QString& name, const QByteArray& bytes) {
    return WriteFile(dir.filePath(name), bytes);
}

void Form1Test::open(const QString& path) {
    dialog.answer = path;
    action(QStringLiteral("MenuFileOpen"))->trigger();
    waitForLoad();
}

void Form1Test::waitForLoad() {
    // form() inside the wait builds the window if no test built it yet. Posted events are then
    // sent, so what the load left is on screen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form().isLoading(); }, 60000)) << "the load never ended";
    QCoreApplication::sendPostedEvents();
}

QColor Form1Test::background(int channel) {
    return find<QLineEdit>(QStringLiteral("Text1_%1").arg(channel))->palette().color(QPalette::Base);
}

QColor Form1Test::textColour(const QString& name) {
    QWidget* widget = find<QWidget>(name);
    // Line edits colour their text with Text, while labels and other widgets use WindowText.
    return widget->palette().color(qobject_cast<QLineEdit*>(widget) ? QPalette::Text : QPalette::WindowText);
}

QList<QPointF> Form1Test::chartPoints() {
    const QList<QAbstractSeries*> series = find<QChartView>(QStringLiteral("MSChart1"))->chart()->series();
    EXPECT_EQ(series.size(), 1);
    // With no series, or one that is not a line, this returns an empty list after the failure
    // above.
    auto* line = series.isEmpty() ? nullptr : qobject_cast<QLineSeries*>(series.first());
    return line ? line->points() : QList<QPointF>();
}

QString Form1Test::chartCaption() {
    return find<QGroupBox>(QStringLiteral("Frame1"))->title();
}

void Form1Test::showFrame(int frame) {
    // Scroll bar values are frame numbers counted from 1. showFrame(9) puts the list on row 8.
    find<QScrollBar>(QStringLiteral("HScroll1"))->setValue(frame);
}

} // namespace corvane::testing
