// The welcome of a new station: once at the first start while no station is set, again from
// Settings > Welcome..., each of its first steps leading where it says.
#include "form1_fixture.h"

#include "station_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <string>

namespace corvane::testing {
namespace {

// Each test starts with the welcome allowed at the first start and with XDG_DATA_HOME pointed into
// the test's temporary folder, so writable application data lands there.
class Form1WelcomeTest : public Form1Test {
protected:
    void SetUp() override {
        Form1Test::SetUp();
        // The sample's copy goes to this test's own folder, never the user's (tests run at once).
        oldDataHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
        welcomeAtFirstStart = true;
    }
    void TearDown() override {
        Form1Test::TearDown();
        // A null saved value means the variable was unset before, so it is removed rather than
        // left set to an empty value.
        if (oldDataHome_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldDataHome_);
    }
    // Builds the window anew, as a start of the program, and lets its first events run.
    void start() {
        // Destroying the window first makes form() build a new one, which is how one test sees two
        // starts; the welcome dialog's call count carries across them.
        form_.reset();
        form();
        QCoreApplication::processEvents();
    }

private:
    QByteArray oldDataHome_;
};

TEST_F(Form1WelcomeTest, ComesOnceAtTheFirstStartWithoutAStation) {
    start();
    EXPECT_EQ(welcomeDialog.calls, 1);
    start();
    EXPECT_EQ(welcomeDialog.calls, 1) << "not at the next start";
    action(QStringLiteral("MenuSettingsWelcome"))->trigger();
    EXPECT_EQ(welcomeDialog.calls, 2) << "Settings > Welcome... brings it back";
}

TEST_F(Form1WelcomeTest, DoesNotComeWhenTheStationIsSet) {
    {
        // The settings object lives only in this scope; its destructor writes the call sign to the
        // file before start() builds the window that reads it.
        QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        StationSettings station;
        station.callSign = QStringLiteral("DL1ABC");
        SaveStationSettings(settings, station);
    }
    start();
    EXPECT_EQ(welcomeDialog.calls, 0);
}

TEST_F(Form1WelcomeTest, OpensTheSamplePassFromACopyOfItsOwn) {
    // The sample is copied from the samples folder beside the calibration file into the test
    // folder, where it plays the part of the installed copy.
    const QString installed = dir.filePath(QStringLiteral("samples/pass.kss")); // beside the program
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("samples")));
    ASSERT_TRUE(QFile::copy(QFileInfo(QStringLiteral(CORVANE_CALIBRATION_FILE)).absolutePath() +
                                QStringLiteral("/samples/pass.kss"),
                            installed));
    welcomeDialog.answer = WelcomeChoice::OpenSample;
    start();
    waitForLoad();
    // SetUp moved XDG_DATA_HOME into the test folder, so this application data path lies there
    // wherever that variable is honoured.
    const QString copy = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                         QStringLiteral("/samples/pass.kss");
    EXPECT_EQ(form().module().FramesLog, copy);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 150"));
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(copy).absolutePath() + QStringLiteral("/pass.csv")))
        << "its CSV beside the copy";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("samples/pass.csv"))))
        << "none beside the program";
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Form1WelcomeTest, LeadsToTheStationAndTheArchive) {
    welcomeDialog.answer = WelcomeChoice::SetStation;
    start();
    EXPECT_EQ(sharingDialog.calls, 1) << "the station's settings";
    welcomeDialog.answer = WelcomeChoice::ChooseArchive;
    // Counting file dialogs only from here on leaves out any that the start itself opened.
    const int dialogs = dialog.calls;
    action(QStringLiteral("MenuSettingsWelcome"))->trigger();
    EXPECT_EQ(dialog.calls, dialogs + 1) << "the archive file chosen in the file dialog";
}

TEST_F(Form1WelcomeTest, TheSettingsMenuReachesTheStationAndTheArchive) {
    // With the welcome off, only the two Settings menu items open the station and archive dialogs
    // here.
    welcomeAtFirstStart = false;
    start();
    EXPECT_EQ(welcomeDialog.calls, 0);
    action(QStringLiteral("MenuSettingsStation"))->trigger();
    EXPECT_EQ(sharingDialog.calls, 1);
    const int dialogs = dialog.calls;
    action(QStringLiteral("MenuSettingsArchive"))->trigger();
    EXPECT_EQ(dialog.calls, dialogs + 1);
}

} // namespace
} // namespace corvane::testing
