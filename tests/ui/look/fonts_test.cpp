// Every fixed box of the window shows its widest text whole in the font the window gives it:
// measured with the font's metrics against the room the box leaves its text.
#include "channel_grid.h"
#include "fonts.h"
#include "frame_view.h"
#include "info.h"
#include "navigator.h"
#include "text_fit.h"
#include "text_forms.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QRawFont>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace corvane {
namespace {

// Whether the window's family draws every character of texts itself, without a fallback font.
bool FamilyDrawsAll(const QRawFont& family, const QStringList& texts) {
    for (const QString& text : texts)
        for (char32_t c : text.toUcs4())
            if (!family.supportsCharacter(c)) return false;
    return true;
}

TEST(Fonts, TheWindowsFamilyIsInstalled) {
    for (const QFont& font : {fonts::Plain(), fonts::ValueBox(), fonts::StatusLine(), fonts::Caption(8.25)})
        ASSERT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"))
            << "the window's fonts come from the Debian package fonts-dejavu-core";
}

// Every distinct decimal separator of the locales Qt knows, in an eight-character value.
TEST(Fonts, EveryValueBoxShowsEightCharactersWhole) {
    ChannelGrid sheet;
    QSet<QString> separators;
    for (const QLocale& locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
        separators.insert(locale.decimalPoint());
    ASSERT_GT(separators.size(), 1);
    for (const QString& separator : separators) {
        const QStringList widest{QStringLiteral("88888888"), QStringLiteral("-8888888"),
                                 QStringLiteral("88888") + separator + "88",
                                 QStringLiteral("-8888") + separator + "88"};
        for (int c = 0; c < ChannelGrid::Count; ++c) {
            const auto* box = sheet.findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(c));
            for (const QString& text : widest)
                EXPECT_TRUE(FitsWhole(box, text)) << "Text1_" << c << ": " << text.toStdString();
        }
    }
}

struct ValueCase {
    const char* name;
    const char* text;
    bool tooltip; // shown in the tooltip as well: the box cannot show it whole
};

class ValueBoxTooltip : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueBoxTooltip, HoldsTheWholeTextOfAValueTooLongForTheBox) {
    ChannelGrid sheet;
    sheet.setValueText(14, QStringLiteral("123456789.00")); // a tooltip from a text before
    const QString text = QLatin1String(GetParam().text);
    sheet.setValueText(14, text);
    const auto* box = sheet.findChild<QLineEdit*>(QStringLiteral("Text1_14"));
    EXPECT_EQ(box->text(), text);
    EXPECT_EQ(box->cursorPosition(), 0) << "the box shows the start of its text";
    EXPECT_EQ(box->toolTip(), GetParam().tooltip ? text : QString());
}

INSTANTIATE_TEST_SUITE_P(Values, ValueBoxTooltip,
                         ::testing::Values(ValueCase{"SevenCharacters", "1023.75", false},
                                           ValueCase{"EightCharacters", "-1024,00", false},
                                           ValueCase{"EightDigits", "99999999", false},
                                           ValueCase{"ThirteenCharacters", "-123456789,00", true},
                                           ValueCase{"Empty", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The counter shows the largest log the window takes, its digits grouped the locale's way, whole,
// and sits beside the navigator on one row.
TEST(Fonts, TheCounterShowsTheLargestLogWhole) {
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
          QLocale(QLocale::French, QLocale::France), QLocale(QLocale::Hindi, QLocale::India)}) {
        FrameNavigator navigator(locale);
        navigator.resize(navigator.sizeHint());
        navigator.layout()->activate();
        const auto* counter = navigator.findChild<QLineEdit*>(QStringLiteral("Text2"));
        EXPECT_TRUE(FitsWhole(counter, navigator.counterText(9999999, 9999999)))
            << locale.name().toStdString();
        const QWidget* bar = navigator.scrollBar();
        EXPECT_EQ(bar->size(), QSize(89, 25)) << "1335 x 375 twips";
        EXPECT_EQ(bar->x() - counter->geometry().right() - 1, 7) << "the designed gap";
        EXPECT_EQ(counter->height(), 19);
    }
    EXPECT_EQ(FrameNavigator(QLocale(QLocale::English, QLocale::UnitedStates)).counterText(1234, 390960),
              QStringLiteral("#1,234 / 390,960"));
    EXPECT_EQ(FrameNavigator(QLocale(QLocale::German, QLocale::Germany)).counterText(3, 120),
              QStringLiteral("#3 / 120"));
}

// The satellite time of every month, in every locale Qt knows whose month names the window's
// family draws itself, fits the time box. Makonde does not, even in the smallest font the box
// takes: its month names are phrases ("Mwedi wa Nnyano na Nnyano na M", December).
const QStringList TooLongForTheTimeBox{QStringLiteral("kde_TZ")};

TEST(Fonts, TheTimeBoxShowsEveryMonthWhole) {
    const TextForms english(QLocale(QLocale::English, QLocale::UnitedStates));
    const LogModel m(english);
    FrameView view(m, english);
    QLineEdit* box = view.timeBox();
    const QRawFont family = QRawFont::fromFont(fonts::Plain());
    QStringList tooLong;
    int checked = 0;
    for (const QLocale& locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        const TextForms forms(locale);
        const QStringList months = fonts::MonthTexts(forms);
        if (!FamilyDrawsAll(family, months)) continue;
        ++checked;
        box->setFont(fonts::TimeBox(box, forms));
        for (const QString& month : months) {
            if (FitsWhole(box, month)) continue;
            tooLong << locale.name();
            break;
        }
    }
    tooLong.removeDuplicates();
    EXPECT_GT(checked, 400);
    EXPECT_EQ(tooLong.join(u' ').toStdString(), TooLongForTheTimeBox.join(u' ').toStdString());
    // Those show the start of the time, and the whole of it in the tooltip.
    const TextForms makonde(QLocale(QStringLiteral("kde_TZ")));
    box->setFont(fonts::TimeBox(box, makonde));
    const QString december = fonts::MonthTexts(makonde).at(11);
    ShowFromStart(box, december);
    EXPECT_EQ(box->cursorPosition(), 0);
    EXPECT_EQ(box->toolTip(), december);
}

struct TimeBoxCase {
    const char* name;
    QLocale::Language language;
    QLocale::Territory territory;
    int pixels; // 13.5 pt is 18 px
};

class TimeBoxFont : public ::testing::TestWithParam<TimeBoxCase> {};

// The two languages the program is used in most keep the size of the layout, only narrower.
TEST_P(TimeBoxFont, KeepsTheLayoutsSizeWhereNarrowerIsEnough) {
    const TextForms forms(QLocale(GetParam().language, GetParam().territory));
    const LogModel m(forms);
    FrameView view(m, forms);
    QLineEdit* box = view.timeBox();
    EXPECT_EQ(box->font().pixelSize(), GetParam().pixels);
    EXPECT_LT(box->font().stretch(), 100);
    for (const QString& month : fonts::MonthTexts(forms))
        EXPECT_TRUE(FitsWhole(box, month)) << month.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, TimeBoxFont,
                         ::testing::Values(TimeBoxCase{"English", QLocale::English, QLocale::UnitedStates,
                                                       18},
                                           TimeBoxCase{"German", QLocale::German, QLocale::Germany, 18}),
                         [](const auto& info) { return std::string(info.param.name); });

// Names and units of the calibration the program ships with fit their labels.
TEST(Fonts, TheShippedChannelNamesAndUnitsFitTheirLabels) {
    CalibTable calib;
    ASSERT_FALSE(ReadCalibrationFile(QStringLiteral(CORVANE_CALIBRATION_FILE), calib).has_value());
    ChannelGrid sheet;
    sheet.relabel(calib);
    for (int c = 0; c < ChannelGrid::Count; ++c)
        for (const char* control : {"Label1", "Label2"}) {
            const auto* label =
                sheet.findChild<QLabel*>(QStringLiteral("%1_%2").arg(QLatin1String(control)).arg(c));
            EXPECT_TRUE(FitsWhole(label, label->text()))
                << control << "_" << c << ": " << label->text().toStdString();
        }
}

TEST(Fonts, TheAboutBoxShowsEveryTextWholeAtItsSize) {
    Info info;
    info.show(); // laid out at the size it opens at
    const auto* image = info.findChild<QLabel*>(QStringLiteral("Image1"));
    EXPECT_EQ(image->size(), QSize(154, 190)) << "2310 x 2850 twips";
    for (const QLabel* label : info.findChildren<QLabel*>()) {
        if (label == image) continue;
        const std::string name = label->objectName().toStdString();
        EXPECT_FALSE(label->text().isEmpty()) << name;
        EXPECT_TRUE(FitsWhole(label, label->text())) << name;
        const QRect place(label->mapTo(&info, QPoint(0, 0)), label->size());
        EXPECT_TRUE(info.rect().contains(place)) << name;
        EXPECT_FALSE(place.intersects(image->geometry())) << name << " is covered by the picture";
    }
}

} // namespace
} // namespace corvane
