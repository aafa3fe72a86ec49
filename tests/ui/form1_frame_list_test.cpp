// View > Frame List: a row a frame of what is shown, chosen by keyboard or mouse, following the
// navigator, with the limit check's verdict, and growing with frames received live.
#include "form1_fixture.h"

#include "frame_list.h"

#include <QAbstractItemModel>
#include <QDockWidget>
#include <QMenuBar>
#include <QTableView>
#include <QTest>

namespace corvane::testing {
namespace {

class Form1FrameListTest : public Form1Test {
protected:
    QTableView* list() { return find<QTableView>(QStringLiteral("FrameList")); }
    QString cell(int row, int column) { return list()->model()->index(row, column).data().toString(); }
    QStringList row(int r) {
        QStringList cells;
        for (int c = 0; c < FrameListModel::ColumnCount; ++c)
            cells << cell(r, c);
        return cells;
    }
};

TEST_F(Form1FrameListTest, ListsEveryFrameAndShowsTheOneChosen) {
    open(writeFile(QStringLiteral("pass.kss"), TestLog(10, true)));
    EXPECT_FALSE(find<QDockWidget>(QStringLiteral("FrameListDock"))->isVisible()) << "hidden until asked for";
    QTest::keySequence(&form(), QKeySequence(Qt::CTRL | Qt::Key_F));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list()->isVisible() && list()->hasFocus(); }, 2000));
    ASSERT_EQ(list()->model()->rowCount(), 11);
    EXPECT_EQ(row(0), (QStringList{"1", "2009 October 05, 08:15:30", "full", "pass.kss", ""}));
    EXPECT_EQ(row(10), (QStringList{"11", "2009 October 05, 08:25:30", "short", "pass.kss", ""}));
    EXPECT_EQ(list()->currentIndex().row(), 0) << "the frame on screen";

    QTest::keyClick(list(), Qt::Key_Down);
    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#3 / 11"));
    showFrame(9);
    EXPECT_EQ(list()->currentIndex().row(), 8) << "the list follows the navigator";
    const QRect second = list()->visualRect(list()->model()->index(1, 1));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#2 / 11"));
}

// With the limit check on, each row says how many of its values lie outside their limits.
TEST_F(Form1FrameListTest, SaysHowManyValuesLieOutsideTheirLimits) {
    std::array<CalibRow, 78> calibration = TestCalibration();
    calibration[0].high = 1.015; // frames 3 and on: 1.02 and more as shown
    calibration[60].high = 10;   // full frames only: 80.00
    writeCalibration(calibration);
    open(writeFile(QStringLiteral("pass.kss"), TestLog(3, true)));
    action(QStringLiteral("MenuViewFrameList"))->trigger();
    action(QStringLiteral("MnuCheckLimits"))->trigger();
    EXPECT_EQ(cell(0, FrameListModel::Limits), QStringLiteral("1 outside"));
    EXPECT_EQ(cell(2, FrameListModel::Limits), QStringLiteral("2 outside"));
    EXPECT_EQ(cell(3, FrameListModel::Limits), QStringLiteral("1 outside"))
        << "a short frame lacks channel 60";
    action(QStringLiteral("MnuCheckLimits"))->trigger();
    EXPECT_EQ(cell(2, FrameListModel::Limits), QString());
}

} // namespace
} // namespace corvane::testing
