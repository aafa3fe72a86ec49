// The window by keyboard alone: the menus by their letters and F10, the shortcuts, the Tab
// chain, the marks of the focus, and the navigator's keys wherever the focus is but in a text
// field.
#include "form1_fixture.h"

#include "info.h"

#include <QApplication>
#include <QChartView>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

namespace corvane::testing {
namespace {

class Form1KeyboardTest : public Form1Test {
protected:
    // A key pressed where the focus is, as the keyboard delivers it.
    void press(int key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form();
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    QWidget* openPopup() { return QApplication::activePopupWidget(); }
    void closePopups() {
        while (QWidget* popup = openPopup())
            popup->close();
    }
    void focus(const char* name) {
        QWidget* widget = find<QWidget>(QLatin1String(name));
        widget->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }, 2000)) << name;
    }
    QString focusName() {
        const QWidget* focused = QApplication::focusWidget();
        if (!focused) return QStringLiteral("(none)");
        // The chart view's viewport stands for the view.
        if (const auto* view = qobject_cast<const QChartView*>(focused->parentWidget()))
            return view->objectName();
        return focused->objectName();
    }
};

struct MenuKey {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* menu;
};

class Form1MenuKeys : public Form1KeyboardTest, public ::testing::WithParamInterface<MenuKey> {};

TEST_P(Form1MenuKeys, OpenTheirMenu) {
    form().activateWindow();
    press(GetParam().key, GetParam().modifiers);
    EXPECT_TRUE(QTest::qWaitFor([&] { return openPopup() != nullptr; }, 2000));
    EXPECT_EQ(openPopup(), find<QMenu>(QLatin1String(GetParam().menu)));
    closePopups();
}

INSTANTIATE_TEST_SUITE_P(Keys, Form1MenuKeys,
                         ::testing::Values(MenuKey{"AltF", Qt::Key_F, Qt::AltModifier, "MnuFile"},
                                           MenuKey{"AltT", Qt::Key_T, Qt::AltModifier, "MnuSettings"},
                                           MenuKey{"AltL", Qt::Key_L, Qt::AltModifier, "MnuLimits"},
                                           MenuKey{"F10", Qt::Key_F10, Qt::NoModifier, "MnuFile"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Alt pressed and let go alone puts the keyboard on the menu bar, at its first menu.
TEST_F(Form1KeyboardTest, AltAloneGoesToTheMenuBar) {
    form().activateWindow();
    focus("Text5");
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form().menuBar()->activeAction() != nullptr; }, 2000));
    EXPECT_EQ(form().menuBar()->activeAction(), find<QMenu>(QStringLiteral("MnuFile"))->menuAction());
    press(Qt::Key_Escape);
}

// A menu's items by their letters: File, then O for Open...
TEST_F(Form1KeyboardTest, ItemsAreChosenByTheirLetters) {
    form().activateWindow();
    press(Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return openPopup() != nullptr; }, 2000));
    dialog.answer.clear();
    QTest::keyClick(openPopup(), Qt::Key_O);
    EXPECT_EQ(dialog.calls, 1);
    EXPECT_EQ(dialog.caption, QStringLiteral("Open"));
    closePopups();
}

struct Shortcut {
    const char* name;
    QKeySequence keys;
    std::function<bool(Form1KeyboardTest&)> done;
};

class Form1Shortcuts : public Form1KeyboardTest, public ::testing::WithParamInterface<Shortcut> {
public:
    FakeFileDialog& fileDialog() { return dialog; }
    FakeListenDialog& listening() { return listenDialog; }
    Form1& window() { return form(); }
    QString status() { return text(QStringLiteral("Text4")); }
};

TEST_P(Form1Shortcuts, RunTheirCommand) {
    form().activateWindow();
    const QKeyCombination keys = GetParam().keys[0];
    press(keys.key(), keys.keyboardModifiers());
    EXPECT_TRUE(GetParam().done(*this));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Form1Shortcuts,
    ::testing::Values(
        Shortcut{
            "CtrlOOpens", QKeySequence(QStringLiteral("Ctrl+O")),
            [](Form1KeyboardTest& t) { return static_cast<Form1Shortcuts&>(t).fileDialog().calls == 1; }},
        Shortcut{"CtrlLListens", QKeySequence(QStringLiteral("Ctrl+L")),
                 [](Form1KeyboardTest& t) { return static_cast<Form1Shortcuts&>(t).listening().calls == 1; }},
        Shortcut{
            "CtrlTWritesTheReport", QKeySequence(QStringLiteral("Ctrl+T")),
            [](Form1KeyboardTest& t) { return static_cast<Form1Shortcuts&>(t).status() == "no input file"; }},
        Shortcut{"F1ShowsTheAboutBox", QKeySequence(QStringLiteral("F1")),
                 [](Form1KeyboardTest& t) {
                     return static_cast<Form1Shortcuts&>(t).window().infoBox() != nullptr;
                 }},
        Shortcut{"CtrlQEnds", QKeySequence(QStringLiteral("Ctrl+Q")),
                 [](Form1KeyboardTest& t) { return !static_cast<Form1Shortcuts&>(t).window().isVisible(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Tab goes from the channels to the time box, the chart and the navigator; the value boxes are
// not on the way.
TEST_F(Form1KeyboardTest, TabSkipsTheValueBoxes) {
    open(writeFile(QStringLiteral("pass.kss"), TestLog(10)));
    focus("Option1_0");
    QStringList visited;
    for (int i = 0; i < 4; ++i) {
        press(Qt::Key_Tab);
        visited << focusName();
    }
    EXPECT_EQ(visited.join(u' ').toStdString(), "Text5 MSChart1 HScroll1 Option1_0");
    for (int c = 0; c < 78; ++c)
        EXPECT_EQ(find<QWidget>(QStringLiteral("Text1_%1").arg(c))->focusPolicy(), Qt::NoFocus) << c;
}

// The controls whose style marks no focus of their own mark it in the highlight colour.
class Form1FocusMark : public Form1KeyboardTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Pixels of the highlight colour in the control as drawn.
    int highlighted(QWidget* widget) {
        QWidget* drawn =
            qobject_cast<QChartView*>(widget) ? static_cast<QChartView*>(widget)->viewport() : widget;
        const QImage image = drawn->grab().toImage();
        const QRgb mark = drawn->palette().color(QPalette::Active, QPalette::Highlight).rgb();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += (image.pixel(x, y) & 0xFFFFFF) == (mark & 0xFFFFFF);
        return count;
    }
};

TEST_P(Form1FocusMark, ShowsWhereTheFocusIs) {
    open(writeFile(QStringLiteral("pass.kss"), TestLog(10)));
    QWidget* control = find<QWidget>(QLatin1String(GetParam()));
    focus("Text5");
    const int without = highlighted(control);
    focus(GetParam());
    EXPECT_GE(highlighted(control), without + 2 * (control->width() + control->height()))
        << "a frame around it";
}

INSTANTIATE_TEST_SUITE_P(Controls, Form1FocusMark, ::testing::Values("HScroll1", "MSChart1", "Option1_0"),
                         [](const auto& info) { return std::string(info.param); });

// The navigator's keys step through the frames from the chart, from the channels and from the time
// box, which only shows the time (typing changes nothing). Up and Down move between the channels.
TEST_F(Form1KeyboardTest, TheNavigatorsKeysWorkWhereverTheFocusIs) {
    open(writeFile(QStringLiteral("pass.kss"), TestLog(30)));
    focus("MSChart1");
    press(Qt::Key_Right);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#2 / 30"));
    press(Qt::Key_PageDown);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#5 / 30")) << "a tenth of the log";
    press(Qt::Key_End);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#30 / 30"));
    press(Qt::Key_Home);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 30"));

    focus("Option1_0");
    press(Qt::Key_Right);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#2 / 30"));
    press(Qt::Key_Down);
    EXPECT_EQ(focusName(), QStringLiteral("Option1_1"));
    EXPECT_EQ(chartCaption(), QStringLiteral("Chan 1  [ U1 ]")) << "the channel is charted";

    focus("Text5");
    press(Qt::Key_End);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#30 / 30"));
    press(Qt::Key_Left);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#29 / 30"));
    press(Qt::Key_Home);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 30"));
    const QString time = text(QStringLiteral("Text5"));
    QTest::keyClicks(find<QWidget>(QStringLiteral("Text5")), QStringLiteral("garbage"));
    EXPECT_EQ(text(QStringLiteral("Text5")), time);
}

// The about box closes with Escape and with its OK button.
TEST_F(Form1KeyboardTest, TheAboutBoxClosesWithEscapeOrOk) {
    action(QStringLiteral("MnuInfo"))->trigger();
    QPointer<Info> info = form().infoBox();
    ASSERT_TRUE(info);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(info));
    QTest::keyClick(info, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return info.isNull(); }, 2000)) << "closed and gone";
    action(QStringLiteral("MnuInfo"))->trigger();
    info = form().infoBox();
    ASSERT_TRUE(info);
    QTest::keyClick(info, Qt::Key_Return); // OK is the default button
    EXPECT_TRUE(QTest::qWaitFor([&] { return info.isNull(); }, 2000));
}

} // namespace
} // namespace corvane::testing
