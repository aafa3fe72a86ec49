// The main window as it opens: caption, size, menus, the rows' places and the state before
// the first log.
#include "form1_fixture.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>

namespace corvane::testing {
namespace {

// The text colour that every row's name, value and unit must have before any log is shown.
const QColor Black(0, 0, 0);

// The window can be resized and maximised; at its designed size every part is in its place.
TEST_F(Form1Test, WindowIsResizableCaptionedAndIconed) {
    Form1& w = form();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Corvane Telemetry Decoder"));
    // Differing minimum and maximum sizes mean the user can resize the window; equal ones would
    // fix it at one size.
    EXPECT_NE(w.minimumSize(), w.maximumSize());
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_EQ(w.palette().color(QPalette::Window), QColor(224, 224, 224));
    // The designed size covers only the client area, so the menu bar's height is added to give the
    // area below it exactly that size.
    w.resize(Form1::DesignedClientSize.width(), Form1::DesignedClientSize.height() + w.menuBar()->height());
    // Lets the layout apply the resize before any geometry is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.centralWidget()->height() + w.statusBar()->height(), Form1::DesignedClientSize.height());
    const auto place = [&](const char* name) {
        const QWidget* widget = find<QWidget>(QLatin1String(name));
        // Maps the widget's origin into window coordinates and subtracts the menu bar's height, so
        // each rectangle is measured from the top of the client area rather than from the window's
        // top.
        return QRect(widget->mapTo(&w, QPoint(0, 0)) - QPoint(0, w.menuBar()->height()), widget->size());
    };
    // The designed places below the menu bar, in pixels (twips / 15).
    EXPECT_EQ(place("ROM"), QRect(8, 8, 793, 473));
    EXPECT_EQ(place("Frame1"), QRect(8, 488, 793, 297));
    EXPECT_EQ(place("Text5"), QRect(8 + 528, 8 + 424, 249, 27));
    EXPECT_EQ(place("HScroll1"), QRect(712, 792, 89, 25));
    // QRect::right() is left + width - 1. With the navigator starting at 712, the counter's last
    // pixel is 704, which leaves pixels 705 to 711 as the 7-pixel gap.
    EXPECT_EQ(place("Text2").right(), 712 - 7 - 1) << "the counter ends 7 pixels before the navigator";
    EXPECT_EQ(place("Text4").left(), 8);
    // The log path box must end before the counter begins, so the two boxes on the bottom line
    // never overlap.
    EXPECT_LT(place("Text4").right(), place("Text2").left());
    // Larger: the chart takes the room, the rest keeps its size.
    w.resize(w.width() + 300, w.height() + 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(place("ROM").height(), 473);
    // Frame1 takes both increases in full: 793 + 300 = 1093 wide and 297 + 200 = 497 high.
    EXPECT_EQ(place("Frame1").size(), QSize(793 + 300, 297 + 200));
    // Text5 keeps its offset of 528, 424 inside the top group.
    EXPECT_EQ(place("Text5").topLeft(), QPoint(8 + 528, 8 + 424));
    EXPECT_EQ(place("HScroll1").size(), QSize(89, 25));
}

// One menu entry to check. An & in the caption marks the mnemonic, and an empty QKeySequence means
// the entry has no shortcut.
struct MenuItem {
    const char* name;
    const char* caption;
    const char* container; // the menu that holds the item, or the menu bar
    QKeySequence shortcut;
};

class Form1MenuTest : public Form1Test, public ::testing::WithParamInterface<MenuItem> {};

TEST_P(Form1MenuTest, ItemHasItsCaptionMnemonicPlaceAndShortcut) {
    QAction* item = action(QLatin1String(GetParam().name));
    EXPECT_EQ(item->text(), QLatin1String(GetParam().caption));
    EXPECT_EQ(item->shortcut(), GetParam().shortcut);
    const QString container = QLatin1String(GetParam().container);
    const QWidget* holder =
        container == u"bar" ? static_cast<QWidget*>(form().menuBar()) : find<QMenu>(container);
    // An item counts as placed in a menu when it is in that holder's action list; the item's
    // parent object is not checked.
    EXPECT_TRUE(holder->actions().contains(item));
}

// Each case is named after the action's object name, so a failure names the menu item directly.
INSTANTIATE_TEST_SUITE_P(
    Menus, Form1MenuTest,
    ::testing::Values(
        MenuItem{"MenuFileOpen", "&Open...", "MnuFile", QKeySequence(QStringLiteral("Ctrl+O"))},
        MenuItem{"MenuFileOpenRecording", "Open &Recording...", "MnuFile",
                 QKeySequence(QStringLiteral("Ctrl+R"))},
        MenuItem{"MenuFileListen", "&Listen to TNC...", "MnuFile", QKeySequence(QStringLiteral("Ctrl+L"))},
        MenuItem{"MenuFileStopListening", "&Stop Listening", "MnuFile", QKeySequence()},
        MenuItem{"MenuFileExit", "E&xit", "MnuFile", QKeySequence(QStringLiteral("Ctrl+Q"))},
        MenuItem{"WriteTLMFile", "&Write TLM File", "MnuSettings", QKeySequence(QStringLiteral("Ctrl+T"))},
        MenuItem{"MnuCheckLimits", "&Check Limits", "MnuLimits", QKeySequence()},
        MenuItem{"MenuViewFrameList", "Frame &List", "MnuView", QKeySequence(QStringLiteral("Ctrl+F"))},
        MenuItem{"MnuInfo", "&Info", "bar", QKeySequence(QStringLiteral("F1"))}),
    [](const ::testing::TestParamInfo<MenuItem>& info) { return std::string(info.param.name); });

TEST_F(Form1Test, FileMenuListensBetweenOpenAndExit) {
    QStringList items;
    // Separators are skipped so that only the order of the real entries is compared.
    for (const QAction* item : find<QMenu>(QStringLiteral("MnuFile"))->actions())
        if (!item->isSeparator()) items << item->objectName();
    EXPECT_EQ(items, (QStringList{"MenuFileOpen", "MenuFileOpenRecording", "MenuFileListen",
                                  "MenuFileStopListening", "MenuFileExit"}));
    EXPECT_FALSE(action(QStringLiteral("MenuFileStopListening"))->isEnabled()) << "nothing to stop yet";
}

TEST_F(Form1Test, MenusCarryTheirTitles) {
    EXPECT_EQ(find<QMenu>(QStringLiteral("MnuFile"))->title(), QStringLiteral("&File"));
    EXPECT_EQ(find<QMenu>(QStringLiteral("MnuSettings"))->title(), QStringLiteral("&TLM File"));
    EXPECT_EQ(find<QMenu>(QStringLiteral("MnuLimits"))->title(), QStringLiteral("&Limits"));
    EXPECT_EQ(find<QMenu>(QStringLiteral("MnuView"))->title(), QStringLiteral("&View"));
    // Check Limits is a toggle, so its check mark carries the on/off state.
    EXPECT_TRUE(action(QStringLiteral("MnuCheckLimits"))->isCheckable());
}

// The expected top-left corners of one channel's four controls, relative to the ROM group box.
struct RowPlace {
    int channel;
    int top; // pixels, in the "Telemetry" frame
    int optionLeft, nameLeft, valueLeft, unitLeft;
};

class Form1RowTest : public Form1Test, public ::testing::WithParamInterface<RowPlace> {};

TEST_P(Form1RowTest, RowSitsInItsColumn) {
    // The cases take the first and last row of each column: channels 0 to 26, 27 to 53 and 54 to
    // 77. So channel 26 sits at 24 + 26 × 16 = 440 and channel 77 at 24 + 23 × 16 = 392. Within a
    // row, the name, value and unit start 24, 128 and 184 pixels right of the radio button.
    const RowPlace& p = GetParam();
    const QWidget* rom = find<QGroupBox>(QStringLiteral("ROM"));
    const auto topLeft = [&](const char* control) {
        // Controls are named control_channel, e.g. "Text1_27" for channel 27's value box.
        const QWidget* w = find<QWidget>(QStringLiteral("%1_%2").arg(QLatin1String(control)).arg(p.channel));
        return w->mapTo(rom, QPoint(0, 0));
    };
    EXPECT_EQ(topLeft("Option1"), QPoint(p.optionLeft, p.top));
    EXPECT_EQ(topLeft("Label1"), QPoint(p.nameLeft, p.top));
    EXPECT_EQ(topLeft("Text1"), QPoint(p.valueLeft, p.top));
    EXPECT_EQ(topLeft("Label2"), QPoint(p.unitLeft, p.top));
}

// Rows 16 pixels apart from 24 down; columns at 16, 264 and 528 pixels.
INSTANTIATE_TEST_SUITE_P(
    Rows, Form1RowTest,
    ::testing::Values(RowPlace{0, 24, 16, 40, 144, 200}, RowPlace{26, 440, 16, 40, 144, 200},
                      RowPlace{27, 24, 264, 288, 392, 448}, RowPlace{53, 440, 264, 288, 392, 448},
                      RowPlace{54, 24, 528, 552, 656, 712}, RowPlace{77, 392, 528, 552, 656, 712}),
    [](const ::testing::TestParamInfo<RowPlace>& info) {
        // Cases are named after the channel, e.g. Channel53.
        return "Channel" + std::to_string(info.param.channel);
    });

TEST_F(Form1Test, BeforeTheFirstLogNothingIsShown) {
    // Channels run from 0 to 77, 78 rows in all.
    for (int c = 0; c < 78; ++c) {
        const auto* radio = find<QRadioButton>(QStringLiteral("Option1_%1").arg(c));
        EXPECT_FALSE(radio->isChecked()) << c;
        // Each radio button must belong to an exclusive button group, so checking one row's button
        // unchecks the one checked before.
        EXPECT_TRUE(radio->group() && radio->group()->exclusive());
        EXPECT_EQ(value(c), QString());
        // A white background means no limit colouring has been applied.
        EXPECT_EQ(background(c), QColor(255, 255, 255));
        for (const char* control : {"Label1", "Text1", "Label2"})
            EXPECT_EQ(textColour(QStringLiteral("%1_%2").arg(QLatin1String(control)).arg(c)), Black);
    }
    for (const char* box : {"Text5", "Text4", "Text2"})
        EXPECT_EQ(text(QLatin1String(box)), QString()) << box;
    const auto* navigator = find<QScrollBar>(QStringLiteral("HScroll1"));
    // With no frames the navigator cannot be moved; its lowest position is 1, the number of the
    // first frame.
    EXPECT_FALSE(navigator->isEnabled());
    EXPECT_EQ(navigator->minimum(), 1);
    EXPECT_EQ(navigator->value(), 1);
    EXPECT_TRUE(chartPoints().isEmpty());
    EXPECT_EQ(chartCaption(), QString());
    EXPECT_FALSE(action(QStringLiteral("MnuCheckLimits"))->isChecked());
    EXPECT_EQ(find<QChartView>(QStringLiteral("MSChart1"))->toolTip(), QStringLiteral("graphical value"));
}

TEST_F(Form1Test, StartUpLabelsTheRowsFromTheCalibration) {
    // Building the window reads the calibration; when that read succeeds, no message box may
    // appear.
    form();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(find<QLabel>(QStringLiteral("Label1_5"))->text(), QStringLiteral("Chan 5"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("Label1_5"))->toolTip(), QStringLiteral("What channel 5 measures"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("Label2_5"))->text(), QStringLiteral("U5"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("Label1_77"))->text(), QStringLiteral("Chan 77"));
}

TEST_F(Form1Test, FailingCalibrationIsReportedBeforeTheWindowShows) {
    // Written before the window is built, so this failing file is what start-up reads.
    writeFile(QStringLiteral("CorvaneCoef.csv"), "C;0;Bus Volt;0;0.004;0;0;0;0;V;6.5\r\n"); // too few fields
    form();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Open Error"));
    // The error box appears while the window is still hidden, before it is first shown.
    EXPECT_FALSE(messages.shown[0].windowVisible);
    // The calibration failure does not stop the window from opening.
    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(find<QLabel>(QStringLiteral("Label1_0"))->text(), QString());
    EXPECT_EQ(find<QLabel>(QStringLiteral("Label2_0"))->text(), QString());
}

TEST_F(Form1Test, CheckLimitsBeforeAnyLogOnlySetsTheCheckMark) {
    // Triggering a checkable action toggles it on.
    action(QStringLiteral("MnuCheckLimits"))->trigger();
    EXPECT_TRUE(action(QStringLiteral("MnuCheckLimits"))->isChecked());
    // With no frame to hold against the limits, every row keeps a white background.
    for (int c = 0; c < 78; ++c)
        EXPECT_EQ(background(c), QColor(255, 255, 255)) << c;
}

} // namespace
} // namespace corvane::testing
