// The list of frames over the window's model: rows for the frames shown, new rows for frames
// received live, a new list for a new log.
#include "frame_list.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Frame k, counted from 1, is a full frame stamped 60 * (k - 1) seconds after the first.
FrameStore Frames(int count) {
    FrameStore store;
    for (int k = 1; k <= count; ++k)
        store.appendReadings(1254730530u + 60u * std::uint32_t(k - 1), FrameKind::Full);
    return store;
}

TEST(FrameListModel, GrowsWithFramesReceivedAndStartsAfreshForANewLog) {
    const TextForms forms(QLocale(QLocale::English, QLocale::UnitedStates));
    LogModel model(forms);
    FrameListModel list(model, forms);
    model.replaceLog(Frames(2), QStringLiteral("/logs/live.kss"));
    EXPECT_EQ(list.rowCount(), 2);

    // Two readings added straight to the core store show up only when framesAppended is called, as
    // one rowsInserted for rows 2 to 3; the signal's arguments 1 and 2 are the first and last new
    // row.
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    model.core().Frames.appendReadings(1254730650u, FrameKind::Short);
    model.core().Frames.appendReadings(1254730710u, FrameKind::Full);
    model.framesAppended();
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 2) << "the first new row";
    EXPECT_EQ(inserted[0][2].toInt(), 3) << "the last new row";
    EXPECT_EQ(list.index(2, FrameListModel::Kind).data().toString(), QStringLiteral("short"));
    EXPECT_EQ(list.index(3, FrameListModel::Time).data().toString(),
              QStringLiteral("2009 October 05, 08:18:30"));
    EXPECT_EQ(list.index(3, FrameListModel::Source).data().toString(), QStringLiteral("live.kss"));

    model.framesAppended(); // nothing new
    EXPECT_EQ(inserted.count(), 1);

    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    // A new log resets the model as a whole instead of removing and inserting rows, and the row
    // count follows the new store.
    model.replaceLog(Frames(1), QStringLiteral("/logs/other.kss"));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(list.rowCount(), 1);
}

} // namespace
} // namespace corvane
