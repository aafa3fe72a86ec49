// File > Open Recording... by keyboard alone: Ctrl+R opens the dialog, keys fill it and Enter
// decodes the recording on the worker; the log written is then shown as File > Open shows one.
// Recordings are made by the test: frames of the sample generator through the AFSK modulator.
#include "audio_kit.h"
#include "form1_fixture.h"
#include "recording_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace corvane::testing {
namespace {

constexpr int Rate = 48000;

class RecordingDialogTest : public Form1Test {
protected:
    // A WAV file of the frames of a short pass (PassFrames), repeated copies times.
    QString makeRecording(const QString& name, int telemetry, int copies = 1) {
        const std::vector<std::int16_t> pass = Modulate(PassFrames(telemetry), Rate).samples;
        std::vector<std::int16_t> samples;
        for (int i = 0; i < copies; ++i)
            samples.insert(samples.end(), pass.begin(), pass.end());
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, Rate, samples));
        return path;
    }
    RecordingDialog* dialogShown() { return form().findChild<RecordingDialog*>(); }
    // Ctrl+R where the focus is, and the dialog that opens, with the keyboard in it.
    RecordingDialog* openDialog() {
        form().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form()));
        press(Qt::Key_R, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() != nullptr; }, 5000));
        auto* box = qobject_cast<RecordingDialog*>(QApplication::activeModalWidget());
        if (!box) throw std::runtime_error("no RecordingDialog opened");
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->isAncestorOf(QApplication::focusWidget()); }, 5000));
        return box;
    }
    void press(int key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form();
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    // Replaces the text of the field with the focus.
    void type(const QString& text) {
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Delete);
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    // The recording (the field the dialog opens in), the baud (Up: 1200, Down: 9600) and the start,
    // then Enter; waits until the window has done with it.
    void decode(const QString& recording, Qt::Key baudKey, const QString& start) {
        RecordingDialog* box = openDialog();
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("RecordingEdit"));
        type(recording);
        press(Qt::Key_Tab); // the Browse button
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("BaudBox"));
        press(baudKey);
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("StartEdit"));
        type(start);
        const QPointer<RecordingDialog> shown(box);
        press(Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown; }, 60000)) << "the dialog stayed";
        waitForLoad();
    }
    QStringList files() {
        QStringList names = QDir(dir.path()).entryList(QDir::Files);
        names.removeAll(QStringLiteral("CorvaneCoef.csv"));
        names.removeAll(QStringLiteral("settings.ini"));
        return names;
    }
};

TEST_F(RecordingDialogTest, CleanRecordingShowsItsFrames) {
    const QString recording = makeRecording(QStringLiteral("pass.wav"), 3);
    decode(recording, Qt::Key_Up, QStringLiteral("2026-11-30T21:04:11Z"));
    const QString log = dir.filePath(QStringLiteral("pass.kss"));
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text.toStdString();
    EXPECT_EQ(form().module().FramesLog, log);
    EXPECT_EQ(text(QStringLiteral("Text4")), log);
    EXPECT_EQ(find<QWidget>(QStringLiteral("Text4"))->toolTip(),
              log + QStringLiteral("  (3 telemetry frames)"));
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 3"));
    EXPECT_EQ(text(QStringLiteral("Text5")), QStringLiteral("2009 October 05, 08:15:30"));
    EXPECT_EQ(value(1), QStringLiteral("18.50")); // raw 37 of the first frame, halved
    showFrame(2);
    EXPECT_EQ(value(1), QStringLiteral("24.00")); // raw 48
    EXPECT_EQ(files(), (QStringList{QStringLiteral("pass.csv"), QStringLiteral("pass.kss"),
                                    QStringLiteral("pass.wav")}));
}

struct BadRecording {
    const char* name;
    const char* file;
    QByteArray bytes; // empty: a recording of a pass
    Qt::Key baudKey;
    const char* title;
    const char* messageStart; // "@" stands for the test's folder
};

class RecordingFailures : public RecordingDialogTest, public ::testing::WithParamInterface<BadRecording> {};

// A recording that cannot be decoded is said in a message, and the log on screen stays, as the
// status line says; nothing is written beside the recording.
TEST_P(RecordingFailures, LeaveTheLogOnScreen) {
    const BadRecording& t = GetParam();
    const QString shownLog = writeFile(QStringLiteral("shown.kss"), TestLog(10));
    open(shownLog);
    const QString recording = t.bytes.isEmpty() ? makeRecording(QLatin1String(t.file), 2)
                                                : writeFile(QLatin1String(t.file), t.bytes);
    const QStringList before = files();
    decode(recording, t.baudKey, QString());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, QLatin1String(t.title));
    const QString start = QString::fromLatin1(t.messageStart).replace(QLatin1Char('@'), dir.path());
    EXPECT_TRUE(messages.shown[0].text.startsWith(start)) << messages.shown[0].text.toStdString();
    EXPECT_FALSE(messages.shown[0].text.contains(QLatin1Char('\n')));
    EXPECT_EQ(form().module().FramesLog, shownLog);
    EXPECT_EQ(text(QStringLiteral("Text4")), shownLog);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 10"));
    EXPECT_EQ(files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, RecordingFailures,
    ::testing::Values(BadRecording{"NoAudio", "notes.wav",
                                   QByteArray("These are notes of the pass, not audio.\n"), Qt::Key_Up,
                                   "Open Error",
                                   "Cannot read @/notes.wav: no audio file that libsndfile reads ("},
                      BadRecording{"WrongBaud", "pass.wav", QByteArray(), Qt::Key_Down, "Open Error",
                                   "Cannot decode @/pass.wav: no frame heard at 9600 baud in "},
                      BadRecording{"LogExistsBeside", "shown.wav", QByteArray(), Qt::Key_Up, "Write Error",
                                   "Cannot write @/shown.kss: it exists, and a log is never replaced"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordingDialogTest, OptionsAreRememberedFromOneRunToTheNext) {
    const QString recording = makeRecording(QStringLiteral("pass.wav"), 2);
    decode(recording, Qt::Key_Down, QStringLiteral("2026-11-30T22:04:11+01:00"));
    form_.reset(); // the program ends; the next run reads the same settings
    RecordingDialog* box = openDialog();
    EXPECT_EQ(Find<QLineEdit>(box, QStringLiteral("RecordingEdit"))->text(), recording);
    EXPECT_EQ(Find<QComboBox>(box, QStringLiteral("BaudBox"))->currentText(),
              QStringLiteral("9600 baud (G3RUH)"));
    EXPECT_EQ(Find<QLineEdit>(box, QStringLiteral("StartEdit"))->text(),
              QStringLiteral("2026-11-30T22:04:11+01:00"));
    EXPECT_EQ(Find<QLabel>(box, QStringLiteral("StartShown"))->text(),
              QStringLiteral("The log's times begin at 2026-11-30 21:04:11 UTC."));
    press(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogShown() == nullptr; }, 5000));
}

// Escape while the recording is demodulated stops it: no log, no CSV, and the log on screen stays.
TEST_F(RecordingDialogTest, CancelWritesNothing) {
    eventIntervalMs = 0;
    const QString shownLog = writeFile(QStringLiteral("shown.kss"), TestLog(10));
    open(shownLog);
    const QString recording = makeRecording(QStringLiteral("long.wav"), 4, 40); // about 5 minutes
    RecordingDialog* box = openDialog();
    type(recording);
    press(Qt::Key_Return);
    const auto* progress = Find<QProgressBar>(box, QStringLiteral("Progress"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->maximum() == 100; }, 30000)) << "no progress shown";
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(progress->text().startsWith(QStringLiteral("Demodulating long.wav")))
        << progress->text().toStdString();
    const QPointer<RecordingDialog> shown(box);
    press(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown; }, 5000));
    waitForLoad();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(files(), (QStringList{QStringLiteral("long.wav"), QStringLiteral("shown.csv"),
                                    QStringLiteral("shown.kss")}));
    EXPECT_EQ(form().module().FramesLog, shownLog);
    EXPECT_EQ(text(QStringLiteral("Text4")), shownLog);
}

// Without Dire Wolf's atest on the PATH, Ctrl+R says what to install and opens nothing.
TEST_F(RecordingDialogTest, MissingDemodulatorIsSaidAndNothingChanges) {
    const QString shownLog = writeFile(QStringLiteral("shown.kss"), TestLog(10));
    open(shownLog);
    QTemporaryDir emptyBin;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(emptyBin.path()));
    form().activateWindow();
    press(Qt::Key_R, Qt::ControlModifier);
    qputenv("PATH", path);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Cannot decode recordings: Dire Wolf's atest is not "
                                                     "installed (install the Debian package direwolf)"));
    EXPECT_EQ(dialogShown(), nullptr);
    EXPECT_EQ(form().module().FramesLog, shownLog);
}

// Browse... lists recordings; the start given belongs to the recording it was given for, so
// another one chosen goes without it, while the same one chosen again keeps it.
TEST(RecordingDialogBrowse, OffersRecordingsAndForgetsTheStartOfAnother) {
    QTemporaryDir folder;
    const QString first = WriteFile(folder.filePath(QStringLiteral("first.wav")), "RIFF");
    const QString second = WriteFile(folder.filePath(QStringLiteral("second.flac")), "fLaC");
    RecordingDialog box({first, 1200, QStringLiteral("2026-11-30T21:04:11Z")});
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const auto choose = [&](const QString& file) {
        QStringList filters;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!chooser) return; // not open yet
            answer.stop();
            filters = chooser->nameFilters();
            // The path typed whole, as a user may: selectFile() depends on the folder's listing,
            // which is read in the background.
            Find<QLineEdit>(chooser, QStringLiteral("fileNameEdit"))->setText(file);
            static_cast<QDialog*>(chooser)->accept(); // as the Open button does
        });
        answer.start(20);
        auto* browse = Find<QPushButton>(&box, QStringLiteral("BrowseButton"));
        browse->setFocus(Qt::TabFocusReason);
        QTest::keyClick(browse, Qt::Key_Space);
        return filters;
    };
    EXPECT_EQ(choose(first), (QStringList{QStringLiteral("Recordings (*.wav *.flac *.ogg)"),
                                          QStringLiteral("All Files (*)")}));
    EXPECT_EQ(Find<QLineEdit>(&box, QStringLiteral("StartEdit"))->text(),
              QStringLiteral("2026-11-30T21:04:11Z"));
    choose(second);
    EXPECT_EQ(Find<QLineEdit>(&box, QStringLiteral("RecordingEdit"))->text(), second);
    EXPECT_EQ(Find<QLineEdit>(&box, QStringLiteral("StartEdit"))->text(), QString());
}

struct Typed {
    const char* name;
    const char* recording; // "@" stands for a folder that holds pass.wav and corvane-20261130-210411.wav
    const char* start;
    const char* shown;   // StartShown's text
    bool chosen;         // false: Decode is disabled and Problem says why
    qint64 startMs = -1; // -1: none given
};

class RecordingDialogControls : public ::testing::TestWithParam<Typed> {};

TEST_P(RecordingDialogControls, MakeTheChoice) {
    const Typed& t = GetParam();
    QTemporaryDir folder;
    WriteFile(folder.filePath(QStringLiteral("pass.wav")), "RIFF");
    WriteFile(folder.filePath(QStringLiteral("corvane-20261130-210411.wav")), "RIFF");
    RecordingDialog box({});
    Find<QLineEdit>(&box, QStringLiteral("RecordingEdit"))
        ->setText(QString::fromLatin1(t.recording).replace(QLatin1Char('@'), folder.path()));
    Find<QLineEdit>(&box, QStringLiteral("StartEdit"))->setText(QLatin1String(t.start));
    EXPECT_EQ(Find<QLabel>(&box, QStringLiteral("StartShown"))->text(), QLatin1String(t.shown));
    const auto choice = box.choice();
    const QPushButton* decode =
        Find<QDialogButtonBox>(&box, QStringLiteral("Buttons"))->button(QDialogButtonBox::Ok);
    EXPECT_EQ(decode->isEnabled(), t.chosen);
    ASSERT_EQ(choice.has_value(), t.chosen);
    EXPECT_EQ(Find<QLabel>(&box, QStringLiteral("Problem"))->text().isEmpty(), t.chosen);
    if (!t.chosen) return;
    EXPECT_EQ(choice->startMs, t.startMs < 0 ? std::nullopt : std::optional<qint64>(t.startMs));
    EXPECT_EQ(choice->options.baud, 1200);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RecordingDialogControls,
    ::testing::Values(
        Typed{"StartGiven", "@/pass.wav", "2026-11-30T21:04:11Z",
              "The log's times begin at 2026-11-30 21:04:11 UTC.", true, 1796072651000},
        Typed{"StartWithOffsetShownInUtc", "@/pass.wav", " 2026-11-30T23:04:11+02:00 ",
              "The log's times begin at 2026-11-30 21:04:11 UTC.", true, 1796072651000},
        Typed{"StartFromTheName", "@/corvane-20261130-210411.wav", "",
              "From the file's name, the log's times begin at 2026-11-30 21:04:11 UTC.", true},
        Typed{"NoStartAnywhere", "@/pass.wav", "",
              "The file's name holds no time: without a start the log has no times, and its frames cannot be "
              "shared.",
              true},
        Typed{"BadStart", "@/pass.wav", "30.11.2026 21:04", "", false},
        Typed{"NoRecording", "  ", "", "", false},
        Typed{"RecordingMissing", "@/missing.wav", "",
              "The file's name holds no time: without a start the log "
              "has no times, and its frames cannot be shared.",
              false},
        Typed{"RecordingIsAFolder", "@", "",
              "The file's name holds no time: without a start the log has no times, "
              "and its frames cannot be shared.",
              false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane::testing
