// The window on the screen it runs on. CTest runs these once for each screen stations have (a
// 1366 x 768 laptop; a 1920 x 1080 screen at the desktop scales 1, 1.25, 1.5 and 2), each in a
// process of its own; run alone, they check the screen the tests are given.
#include "form1_fixture.h"

#include "fonts.h"
#include "text_fit.h"
#include "text_forms.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>

namespace corvane::testing {
namespace {

class ScreenFit : public Form1Test {
protected:
    void SetUp() override {
        Form1Test::SetUp();
        writeFile(QStringLiteral("CorvaneCoef.csv"), ReadFile(QStringLiteral(CORVANE_CALIBRATION_FILE)));
        open(writeFile(QStringLiteral("pass.kss"), TestLog(20, true)));
    }
    QRect available() { return form().screen()->availableGeometry(); }
    // Where a control lies in the window, and whether all of it lies within the window.
    QRect inWindow(const QWidget* widget) {
        return QRect(widget->mapTo(&form(), QPoint(0, 0)), widget->size());
    }
    // A control the window must always show: visible, all of it inside the window and inside every
    // widget that holds it (no scroll area or frame cuts it off).
    ::testing::AssertionResult whole(const char* name) {
        const QWidget* widget = find<QWidget>(QLatin1String(name));
        if (!widget->isVisible()) return ::testing::AssertionFailure() << name << " is hidden";
        const QRect place = inWindow(widget);
        for (const QWidget* holder = widget->parentWidget(); holder && holder != &form();
             holder = holder->parentWidget())
            if (!inWindow(holder).contains(place))
                return ::testing::AssertionFailure()
                       << name << " is cut off by " << holder->objectName().toStdString();
        if (!form().rect().contains(place))
            return ::testing::AssertionFailure() << name << " lies outside the window";
        return ::testing::AssertionSuccess();
    }
};

TEST_F(ScreenFit, TheWindowOpensOnTheScreenAtTheLargestSizeThatFits) {
    const QRect screen = available();
    const QSize designed(Form1::DesignedClientSize.width(),
                         Form1::DesignedClientSize.height() + form().menuBar()->height());
    const QSize frame = form().frameGeometry().size() - form().size();
    EXPECT_TRUE(screen.contains(form().frameGeometry()))
        << "window " << form().frameGeometry().width() << "x" << form().frameGeometry().height() << " on "
        << screen.width() << "x" << screen.height();
    if (screen.width() >= designed.width() + frame.width() &&
        screen.height() >= designed.height() + frame.height()) {
        EXPECT_EQ(form().size(), designed) << "the designed size where the screen takes it";
    } else {
        EXPECT_EQ(form().height() + frame.height(), screen.height()) << "as tall as the screen allows";
        EXPECT_EQ(form().width(), std::min(designed.width(), screen.width() - frame.width()));
    }
}

// The menu bar, the time box, the chart, the status line, the counter and the navigator always
// show, whole; the channel rows scroll where there is no room for all of them.
TEST_F(ScreenFit, EveryPartShowsAndTheRowsScrollWhereNeeded) {
    for (const char* name : {"Text5", "MSChart1", "Text4", "Text2", "HScroll1", "ROM", "Frame1"})
        EXPECT_TRUE(whole(name));
    const QMenuBar* bar = form().menuBar();
    EXPECT_TRUE(form().rect().contains(inWindow(bar)));
    for (QAction* menu : bar->actions())
        EXPECT_TRUE(bar->rect().contains(bar->actionGeometry(menu))) << menu->text().toStdString();
    EXPECT_GE(find<QWidget>(QStringLiteral("MSChart1"))->height(), 120) << "a chart one can read";
    // Every row can be brought into view, and none lies under the time box.
    auto* rows = find<QScrollArea>(QStringLiteral("ChannelRows"));
    const QRect timeBox = inWindow(find<QWidget>(QStringLiteral("Text5")));
    for (int c : {0, 26, 53, 77}) {
        QWidget* box = find<QWidget>(QStringLiteral("Text1_%1").arg(c));
        const QRect inRows(box->mapTo(rows->widget(), QPoint(0, 0)), box->size());
        rows->ensureVisible(inRows.center().x(), inRows.center().y(), inRows.width() / 2 + 1,
                            inRows.height() / 2 + 1);
        QCoreApplication::processEvents();
        const QRect place = inWindow(box);
        EXPECT_TRUE(inWindow(rows->viewport()).contains(place)) << "Text1_" << c;
        EXPECT_FALSE(place.intersects(timeBox)) << "Text1_" << c << " under the time box";
    }
}

// The measured fonts: every text shows whole at this scale as it does on any other.
TEST_F(ScreenFit, EveryTextIsWhole) {
    const TextForms forms{QLocale()};
    const auto* time = find<QLineEdit>(QStringLiteral("Text5"));
    for (const QString& month : fonts::MonthTexts(forms))
        EXPECT_TRUE(FitsWhole(time, month)) << month.toStdString();
    EXPECT_TRUE(
        FitsWhole(find<QLineEdit>(QStringLiteral("Text2")), QStringLiteral("#9,999,999 / 9,999,999")));
    for (int c = 0; c < 78; ++c) {
        const auto* value = find<QLineEdit>(QStringLiteral("Text1_%1").arg(c));
        for (const QString& widest : fonts::WidestValues(forms))
            ASSERT_TRUE(FitsWhole(value, widest)) << "Text1_" << c;
        for (const char* label : {"Label1", "Label2"}) {
            const auto* text = find<QLabel>(QStringLiteral("%1_%2").arg(QLatin1String(label)).arg(c));
            EXPECT_TRUE(FitsWhole(text, text->text()))
                << label << "_" << c << ": " << text->text().toStdString();
        }
    }
    for (const char* frame : {"ROM", "Frame1"}) {
        const auto* box = find<QGroupBox>(QLatin1String(frame));
        EXPECT_LE(QFontMetricsF(box->font()).horizontalAdvance(box->title()), box->width()) << frame;
    }
}

} // namespace
} // namespace corvane::testing
