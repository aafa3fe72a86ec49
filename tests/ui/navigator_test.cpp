// The frame navigator: arrows and track step one frame; the keyboard moves it too.
#include "navigator.h"
#include "text_fit.h"

#include <QLayout>
#include <QLineEdit>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

// One row: a log of frames 1..frames, the value to start at, the key pressed, and the value
// expected after it.
struct KeyCase {
    const char* name;
    int frames;
    int from;
    Qt::Key key;
    int to;
};

class NavigatorKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(NavigatorKeys, MoveTheNavigator) {
    const KeyCase& c = GetParam();
    Navigator navigator;
    navigator.setRange(1, c.frames);
    navigator.setValue(c.from);
    // The spy counts valueChanged, so a key that does not move the value must emit nothing.
    QSignalSpy changed(&navigator, &QScrollBar::valueChanged);
    QTest::keyClick(&navigator, c.key);
    EXPECT_EQ(navigator.value(), c.to);
    // For example, RightAtTheLastStays goes from 3 to 3 and expects no signal.
    EXPECT_EQ(changed.count(), c.to == c.from ? 0 : 1);
}

// A page is a tenth of the log. With 1000 frames, 500 goes to 600, and it stops at the ends (950
// to 1000, 50 to 1). A page is at least one frame: in a 5-frame log, 2 goes to 3. In a log of
// 782020 frames, 1 goes to 1 + 78202 = 78203.
INSTANTIATE_TEST_SUITE_P(
    Keys, NavigatorKeys,
    ::testing::Values(KeyCase{"RightStepsOne", 1000, 500, Qt::Key_Right, 501},
                      KeyCase{"LeftStepsOne", 1000, 500, Qt::Key_Left, 499},
                      KeyCase{"PageDownATenth", 1000, 500, Qt::Key_PageDown, 600},
                      KeyCase{"PageUpATenth", 1000, 500, Qt::Key_PageUp, 400},
                      KeyCase{"PageDownStopsAtTheLast", 1000, 950, Qt::Key_PageDown, 1000},
                      KeyCase{"PageUpStopsAtTheFirst", 1000, 50, Qt::Key_PageUp, 1},
                      KeyCase{"HomeToTheFirst", 1000, 500, Qt::Key_Home, 1},
                      KeyCase{"EndToTheLast", 1000, 500, Qt::Key_End, 1000},
                      KeyCase{"PageDownInAShortLogIsOneFrame", 5, 2, Qt::Key_PageDown, 3},
                      KeyCase{"PageDownInAHugeLog", 782020, 1, Qt::Key_PageDown, 78203},
                      KeyCase{"RightAtTheLastStays", 3, 3, Qt::Key_Right, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The arrows and a click on the track each step one frame, however long the log.
TEST(Navigator, ArrowsAndTrackStepOneFrame) {
    // A navigator at its designed 89 x 25, over a log far longer than its track has pixels.
    Navigator navigator;
    navigator.resize(89, 25);
    navigator.setRange(1, 782020);
    navigator.setValue(1);
    navigator.show();
    // 5 px from the right edge is on the right arrow, which steps one frame from 1 to 2.
    QTest::mouseClick(&navigator, Qt::LeftButton, {}, QPoint(navigator.width() - 5, navigator.height() / 2));
    EXPECT_EQ(navigator.value(), 2) << "right arrow";
    // Just right of centre is track to the right of the handle, which sits near the left. That
    // click moves one frame, not a page.
    QTest::mouseClick(&navigator, Qt::LeftButton, {},
                      QPoint(navigator.width() / 2 + 10, navigator.height() / 2));
    EXPECT_EQ(navigator.value(), 3) << "track right of the handle";
    // Strong focus lets the navigator take keyboard focus by Tab and by click, so the keys above
    // can reach it.
    EXPECT_EQ(navigator.focusPolicy(), Qt::StrongFocus);
}

// An archive of ten million frames and more: the counter widens to say so whole, and the
// navigator reaches its last frame.
TEST(FrameNavigator, CountsBeyondNineMillionShowWhole) {
    FrameNavigator navigator(QLocale(QLocale::English, QLocale::UnitedStates));
    auto* counter = navigator.findChild<QLineEdit*>(QStringLiteral("Text2"));
    // The counter's designed width, kept to check that it returns after the large log.
    const int designed = counter->width();
    navigator.reset(12345678, 12345678);
    // Activating the layout applies the widened geometry before FitsWhole measures the counter.
    navigator.layout()->activate();
    EXPECT_EQ(counter->text(), QStringLiteral("#12,345,678 / 12,345,678"));
    EXPECT_TRUE(FitsWhole(counter, counter->text()));
    EXPECT_EQ(navigator.frame(), 12345678);
    navigator.reset(120, 1);
    // After a small log is loaded, the counter goes back to its designed width instead of staying
    // wide.
    EXPECT_EQ(counter->width(), designed) << "a log's counter keeps its designed width";
}

} // namespace
} // namespace corvane
