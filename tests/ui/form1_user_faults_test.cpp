// Faults a user met in the window, one row each: what the user did, and what the window must show
// afterwards. Each row failed before its mend.
#include "form1_fixture.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

namespace corvane::testing {
namespace {

struct UserFault {
    const char* name;
    std::function<void(class Form1UserFault&)> steps; // what the user does and what must follow
};

class Form1UserFault : public Form1Test, public ::testing::WithParamInterface<UserFault> {
public:
    QString pass() { return writeFile(QStringLiteral("pass.kss"), TestLog(10)); }
    void press(const QString& at, int key) {
        QWidget* widget = find<QWidget>(at);
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key(key));
    }
    using Form1Test::action;
    using Form1Test::background;
    using Form1Test::chartCaption;
    using Form1Test::dialog;
    using Form1Test::dir;
    using Form1Test::find;
    using Form1Test::form;
    using Form1Test::messages;
    using Form1Test::open;
    using Form1Test::showFrame;
    using Form1Test::text;
    using Form1Test::waitForLoad;
    using Form1Test::writeFile;
};

const QColor Selected(255, 255, 192), White(255, 255, 255);

// The contrast of two colours as the Web Content Accessibility Guidelines define it, 1 to 21.
double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The darkest pixel of a widget as drawn: the colour of its text.
QColor Darkest(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    QColor darkest(255, 255, 255);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).lightness() < darkest.lightness())
                darkest = QColor(image.pixel(x, y));
    return darkest;
}

TEST_P(Form1UserFault, IsMended) {
    GetParam().steps(*this);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Form1UserFault,
    ::testing::Values(
        // The time box shows the time only: End in it steps the navigator, typing changes nothing.
        UserFault{"EndInTheTimeBoxGoesToTheLastFrame",
                  [](Form1UserFault& t) {
                      t.open(t.pass());
                      t.press(QStringLiteral("Text5"), Qt::Key_End);
                      EXPECT_EQ(t.text(QStringLiteral("Text2")), QStringLiteral("#10 / 10"));
                      QTest::keyClicks(t.find<QWidget>(QStringLiteral("Text5")), QStringLiteral("garbage"));
                      EXPECT_EQ(t.text(QStringLiteral("Text5")), QStringLiteral("2009 October 05, 08:24:30"));
                  }},
        // Turning the limit check off leaves the channel chosen charted and highlighted.
        UserFault{"CheckLimitsOffKeepsTheChannelChosen",
                  [](Form1UserFault& t) {
                      t.open(t.pass());
                      QTest::mouseClick(t.find<QRadioButton>(QStringLiteral("Option1_7")), Qt::LeftButton);
                      t.action(QStringLiteral("MnuCheckLimits"))->trigger();
                      t.action(QStringLiteral("MnuCheckLimits"))->trigger();
                      EXPECT_EQ(t.chartCaption(), QStringLiteral("Chan 7  [ U7 ]"));
                      EXPECT_EQ(t.background(7), Selected);
                      EXPECT_EQ(t.background(0), White);
                  }},
        // A refused open leaves the status line on the log still shown.
        UserFault{"ARefusedOpenLeavesTheStatusOnTheLogShown",
                  [](Form1UserFault& t) {
                      const QString log = t.pass();
                      t.open(log);
                      t.open(t.writeFile(QStringLiteral("picture.kss"), QByteArray("\x89PNG\r\n\x1a\n", 8)));
                      ASSERT_EQ(t.messages.shown.size(), 1u);
                      EXPECT_EQ(t.text(QStringLiteral("Text4")), log);
                      EXPECT_EQ(t.form().module().FramesLog, log);
                  }},
        // Show Archive without an archive leaves the status line on the log shown.
        UserFault{"AFailedShowArchiveLeavesTheStatusOnTheLogShown",
                  [](Form1UserFault& t) {
                      const QString log = t.pass();
                      t.open(log);
                      t.action(QStringLiteral("MenuArchiveShow"))->trigger();
                      t.waitForLoad();
                      ASSERT_EQ(t.messages.shown.size(), 1u);
                      EXPECT_EQ(t.text(QStringLiteral("Text4")), log);
                  }},
        // Alt pressed and released alone highlights the first menu; Right then moves to the next
        // menu, not to the next frame.
        UserFault{"AltReachesTheMenus",
                  [](Form1UserFault& t) {
                      t.open(t.pass());
                      QMenuBar* bar = t.form().menuBar();
                      QTest::keyPress(&t.form(), Qt::Key_Alt, Qt::AltModifier);
                      QTest::keyRelease(&t.form(), Qt::Key_Alt, Qt::NoModifier);
                      ASSERT_NE(bar->activeAction(), nullptr);
                      EXPECT_EQ(bar->activeAction()->text(), QStringLiteral("&File"));
                      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
                      EXPECT_EQ(bar->activeAction()->text(), QStringLiteral("&Archive"));
                      EXPECT_EQ(t.text(QStringLiteral("Text2")), QStringLiteral("#1 / 10"));
                  }},
        // The status line reads at a contrast of at least 4.5:1.
        UserFault{"TheStatusLineReadsWell",
                  [](Form1UserFault& t) {
                      t.open(t.pass());
                      const QColor darkest = Darkest(t.find<QWidget>(QStringLiteral("Text4")));
                      EXPECT_GE(Contrast(darkest, QColor(224, 224, 224)), 4.5)
                          << darkest.name().toStdString();
                  }},
        // The calibration message says what went wrong in the file's own name, and lets a long
        // path wrap only after a separator.
        UserFault{"TheCalibrationMessageReadsWell",
                  [](Form1UserFault& t) {
                      t.writeFile(QStringLiteral("CorvaneCoef.csv"),
                                  QByteArray("X;130;Bus Volt;0;0.004;0;0;0;0;V;0;9;Bus\r\n"));
                      t.form();
                      ASSERT_EQ(t.messages.shown.size(), 1u);
                      EXPECT_EQ(t.messages.shown[0].text.toStdString(),
                                "The calibration file CorvaneCoef.csv could not be read (error 6):\n"
                                "line 1: channel 130 is outside 0 to 129");
                  }},
        // The title names what is shown, and starts with no space.
        UserFault{"TheTitleNamesTheLogShown",
                  [](Form1UserFault& t) {
                      EXPECT_EQ(t.form().windowTitle(), QStringLiteral("Corvane Telemetry Decoder"));
                      t.open(t.pass());
                      EXPECT_EQ(t.form().windowTitle(),
                                QStringLiteral("pass.kss \u2013 Corvane Telemetry Decoder"));
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane::testing
