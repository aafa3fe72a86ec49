// Stepping through frames, the limit check and the marking of rows by short and full frames.
#include "form1_fixture.h"

#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

namespace corvane::testing {
namespace {

const QColor White(255, 255, 255);
const QColor Selected(255, 255, 192);
const QColor Within(192, 255, 192);
const QColor Outside(255, 192, 192);
const QColor Grey(128, 128, 128);
const QColor Black(0, 0, 0);

TEST_F(Form1Test, NavigatorStepsToAnotherFrame) {
    open(writeFile(QStringLiteral("pass.kss"), TestLog(10)));
    showFrame(4);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#4 / 10"));
    EXPECT_EQ(text(QStringLiteral("Text5")), QStringLiteral("2009 October 05, 08:18:30"));
    EXPECT_EQ(value(0), QStringLiteral("1.03"));
    EXPECT_EQ(value(28), QStringLiteral("64.00"));
    // The chart does not follow the navigator, nor does the selection.
    EXPECT_EQ(chartPoints().size(), 10);
    EXPECT_EQ(background(0), Selected);
}

struct LimitCase {
    const char* name;
    int channel;
    double low, high;
    bool within;
};

class Form1LimitTest : public Form1Test, public ::testing::WithParamInterface<LimitCase> {};

// Frame 1: channel 0 holds 1.007 and shows 1.01; channel 27 holds 63.5 and shows 64. The check
// judges the value as shown.
TEST_P(Form1LimitTest, ValueBoxIsGreenWithinAndRedOutside) {
    const LimitCase& p = GetParam();
    std::array<CalibRow, 78> calibration = TestCalibration();
    calibration[std::size_t(p.channel)].low = p.low;
    calibration[std::size_t(p.channel)].high = p.high;
    writeCalibration(calibration);
    open(writeFile(QStringLiteral("pass.kss"), TestLog(3)));
    action(QStringLiteral("MnuCheckLimits"))->trigger();
    EXPECT_EQ(background(p.channel), p.within ? Within : Outside);
}

INSTANTIATE_TEST_SUITE_P(Limits, Form1LimitTest,
                         ::testing::Values(LimitCase{"EqualToLowAsShown", 0, 1.01, 2, true},
                                           LimitCase{"EqualToHighAsShown", 0, 0, 1.01, true},
                                           LimitCase{"BelowLow", 0, 1.02, 2, false},
                                           LimitCase{"AboveHigh", 0, 0, 1.00, false},
                                           LimitCase{"WholeNumberEqualToLowAsShown", 27, 64, 100, true},
                                           LimitCase{"WholeNumberAboveHighAsShown", 27, 0, 63.6, false}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Form1Test, ChannelWithoutCalibrationRowHasLimitsZeroToZero) {
    std::array<CalibRow, 78> calibration = TestCalibration();
    calibration[40].present = false;
    writeCalibration(calibration);
    open(writeFile(QStringLiteral("pass.kss"), TestLog(3)));
    action(QStringLiteral("MnuCheckLimits"))->trigger();
    EXPECT_EQ(value(40), QStringLiteral("0.00"));
    EXPECT_EQ(background(40), Within);
}

TEST_F(Form1Test, CheckedLimitsFollowTheNavigator) {
    std::array<CalibRow, 78> calibration = TestCalibration();
    calibration[0].low = 1.00;
    calibration[0].high = 1.02;
    writeCalibration(calibration);
    open(writeFile(QStringLiteral("pass.kss"), TestLog(10)));
    action(QStringLiteral("MnuCheckLimits"))->trigger();
    EXPECT_EQ(background(0), Within); // 1.01
    showFrame(4);
    EXPECT_EQ(background(0), Outside); // 1.03
    EXPECT_EQ(background(28), Within);
}

// Turning the check off paints the values plain again and leaves the channel chosen as it was.
TEST_F(Form1Test, CheckLimitsOffKeepsTheChosenChannel) {
    std::array<CalibRow, 78> calibration = TestCalibration();
    calibration[5].high = 1; // 52.50 is outside
    writeCalibration(calibration);
    open(writeFile(QStringLiteral("pass.kss"), TestLog(10)));
    auto* radio12 = find<QRadioButton>(QStringLiteral("Option1_12"));
    QTest::mouseClick(radio12, Qt::LeftButton);
    ASSERT_TRUE(radio12->isChecked());
    EXPECT_EQ(background(12), Selected);
    EXPECT_EQ(background(0), White);
    EXPECT_EQ(chartCaption(), QStringLiteral("Chan 12  [ U12 ]"));

    QAction* check = action(QStringLiteral("MnuCheckLimits"));
    check->trigger();
    EXPECT_EQ(background(12), Within);
    EXPECT_EQ(background(5), Outside);

    check->trigger();
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(background(12), Selected);
    EXPECT_EQ(background(0), White);
    EXPECT_EQ(background(5), White);
    EXPECT_EQ(chartCaption(), QStringLiteral("Chan 12  [ U12 ]"));
    EXPECT_TRUE(radio12->isChecked());
    EXPECT_FALSE(find<QRadioButton>(QStringLiteral("Option1_0"))->isChecked());
}

// Sets the default locale for as long as it lives.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) : saved_(QLocale()) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

TEST_F(Form1Test, DecimalCommaLocaleShowsAndChecksValuesWithCommas) {
    const DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    std::array<CalibRow, 78> calibration = TestCalibration();
    calibration[0].low = 1.01;
    writeCalibration(calibration);
    open(writeFile(QStringLiteral("pass.kss"), TestLog(3)));
    EXPECT_EQ(value(0), QStringLiteral("1,01"));
    EXPECT_EQ(value(27), QStringLiteral("64"));
    EXPECT_EQ(text(QStringLiteral("Text5")), QStringLiteral("2009 Oktober 05, 08:15:30"));
    action(QStringLiteral("MnuCheckLimits"))->trigger();
    EXPECT_EQ(background(0), Within); // 1,01 reads back as 1.01
}

class Form1MarkTest : public Form1Test {
protected:
    void expectRowColours(int first, int last, const QColor& colour) {
        for (int c = first; c <= last; ++c)
            for (const char* control : {"Label1", "Text1", "Label2"})
                EXPECT_EQ(textColour(QStringLiteral("%1_%2").arg(QLatin1String(control)).arg(c)), colour)
                    << control << ' ' << c;
    }
};

// The rows tell the truth about the frame on screen: a short frame's test log carries channels
// 0 to 54, so rows 55 to 77 are grey while it is shown, and a full frame shows every row black.
TEST_F(Form1MarkTest, RowsTheFrameOnScreenDoesNotCarryAreGrey) {
    open(writeFile(QStringLiteral("short.kss"), TestLog(3, true)));
    expectRowColours(0, 77, Black); // frame 1 is full
    showFrame(4);
    expectRowColours(0, 54, Black);
    expectRowColours(55, 77, Grey);
    showFrame(2);
    expectRowColours(0, 77, Black);
}

} // namespace
} // namespace corvane::testing
