// Several channels in the chart at once: Ctrl+click or Ctrl+Space keeps a channel beside the one
// selected, at most four lines, each named in the legend, the choice remembered for the next run.
#include "form1_fixture.h"

#include "history_chart.h"

#include <QLabel>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>

namespace corvane::testing {
namespace {

class Form1KeptChannelsTest : public Form1Test {
protected:
    QRadioButton* radio(int channel) { return find<QRadioButton>(QStringLiteral("Option1_%1").arg(channel)); }
    // There is no name here and no failure if it is absent, unlike find. The first HistoryChart
    // found is used.
    HistoryChart* chart() { return form().findChild<HistoryChart*>(); }
    // A bold label marks a kept channel.
    bool bold(int channel) { return find<QLabel>(QStringLiteral("Label1_%1").arg(channel))->font().bold(); }
    void ctrlClick(int channel) {
        QTest::mouseClick(radio(channel), Qt::LeftButton, Qt::ControlModifier,
                          radio(channel)->rect().center());
    }
};

TEST_F(Form1KeptChannelsTest, KeyboardKeepsChannelsBesideTheSelectedOne) {
    writeCalibration();
    open(writeFile(QStringLiteral("pass.kss"), TestLog(5)));
    // A plain click selects channel 28, so the Ctrl+Space below keeps the selected channel.
    QTest::mouseClick(radio(28), Qt::LeftButton);
    QTest::keyClick(radio(28), Qt::Key_Space, Qt::ControlModifier); // keep channel 28
    QTest::keyClick(radio(28), Qt::Key_Down);                       // select channel 29
    QTest::keyClick(radio(29), Qt::Key_Down);                       // select channel 30
    EXPECT_TRUE(radio(30)->isChecked()) << "Ctrl+Space does not change the selection";
    // The caption is the selected channel with its unit, then the kept ones in the order they were
    // kept.
    EXPECT_EQ(chartCaption(), QStringLiteral("Chan 30  [ U30 ],  Chan 28"));
    // Kept channel 28 is raw 122 to 130 over frames 1 to 5, which at a1 0.5 reads 61.00 to 65.00.
    EXPECT_EQ(chart()->legend(), (QStringList{"Chan 30 U30", "Chan 28: 61.00 to 65.00 U28 (scaled)"}));
    EXPECT_TRUE(bold(28));
    EXPECT_FALSE(bold(30));

    QTest::keyClick(radio(30), Qt::Key_Space, Qt::ControlModifier); // and channel 30
    QTest::keyClick(radio(30), Qt::Key_Down);
    EXPECT_EQ(chartCaption(), QStringLiteral("Chan 31  [ U31 ],  Chan 28,  Chan 30"));
    QTest::keyClick(radio(31), Qt::Key_Space, Qt::ControlModifier); // 31 kept too
    QTest::keyClick(radio(31), Qt::Key_Up);
    // Ctrl+Space on a kept channel lets it go, even when it is the selected one.
    QTest::keyClick(radio(30), Qt::Key_Space, Qt::ControlModifier); // 30 let go
    EXPECT_EQ(chartCaption(), QStringLiteral("Chan 30  [ U30 ],  Chan 28,  Chan 31"));
    EXPECT_FALSE(bold(30));
}

TEST_F(Form1KeptChannelsTest, CtrlClickKeepsAtMostFourLines) {
    writeCalibration();
    open(writeFile(QStringLiteral("pass.kss"), TestLog(5)));
    for (int c : {10, 11, 12})
        ctrlClick(c);
    // Channel 0 is selected when the window opens.
    EXPECT_TRUE(radio(0)->isChecked()) << "a Ctrl+click keeps the channel, it does not select it";
    EXPECT_EQ(chartCaption(), QStringLiteral("Chan 0  [ U0 ],  Chan 10,  Chan 11,  Chan 12"));
    // The selected channel and three kept ones already make four lines, so 13 is refused and stays
    // unbolded.
    ctrlClick(13);
    EXPECT_EQ(chartCaption(), QStringLiteral("Chan 0  [ U0 ],  Chan 10,  Chan 11,  Chan 12"));
    EXPECT_EQ(
        form().statusBar()->currentMessage(),
        QStringLiteral("The chart shows four channels at most: Ctrl+click a channel in bold to let it go."));
    EXPECT_FALSE(bold(13));
    EXPECT_EQ(chart()->legend().size(), 4);
    // Ctrl+click on a kept channel lets it go.
    ctrlClick(11);
    EXPECT_EQ(chartCaption(), QStringLiteral("Chan 0  [ U0 ],  Chan 10,  Chan 12"));
}

TEST_F(Form1KeptChannelsTest, TheChoiceIsRememberedForTheNextRun) {
    writeCalibration();
    form();
    ctrlClick(28);
    ctrlClick(5);
    // The window is destroyed. open() builds a new one that reads the same settings file in the
    // test directory, and it restores 28 then 5 in that order.
    form_.reset();
    open(writeFile(QStringLiteral("pass.kss"), TestLog(5)));
    EXPECT_EQ(chartCaption(), QStringLiteral("Chan 0  [ U0 ],  Chan 28,  Chan 5"));
    EXPECT_TRUE(bold(28));
    EXPECT_TRUE(bold(5));
}

} // namespace
} // namespace corvane::testing
