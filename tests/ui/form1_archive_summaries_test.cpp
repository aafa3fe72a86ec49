// Show Archive brings the archive's summaries up to date before it shows it: built the first
// time (an archive only imports wrote has none), kept by the imports that follow, built anew when
// the calibration file changed.
#include "form1_fixture.h"

#include "archive.h"
#include "archive_view.h"
#include "summary_build.h"

namespace corvane::testing {
namespace {

class Form1ArchiveSummariesTest : public Form1Test {
protected:
    QString archive() { return dir.filePath(QStringLiteral("archive.sqlite")); }
    void trigger(const char* name) {
        action(QLatin1String(name))->trigger();
        waitForLoad();
    }
    void import(int first, int last) {
        QByteArray frames;
        for (int k = first; k <= last; ++k)
            frames += TestFrame(k);
        dialog.answers = {writeFile(QStringLiteral("frames-%1.kss").arg(first), frames)};
        trigger("MenuArchiveImport");
    }
    // Whether the archive's summaries are up to date with calibration, read with a connection of
    // the test's own.
    bool ready(const CalibTable& calibration) {
        Archive read;
        EXPECT_EQ(read.open(archive(), Archive::ReadOnly), std::nullopt);
        QString error;
        return SummariesReady(read, Calibrator(calibration), &error).value_or(false);
    }
    // The count, lowest, highest and mean of channel 28 as the summaries give them.
    std::tuple<qint64, double, double, double> channel28(const CalibTable& calibration) {
        Archive read;
        EXPECT_EQ(read.open(archive(), Archive::ReadOnly), std::nullopt);
        ArchiveView view(read, Calibrator(calibration));
        EXPECT_EQ(view.open(), std::nullopt);
        const auto stats = view.stats({});
        if (!stats) return {};
        return {stats->count, stats->min[28], stats->max[28], stats->mean(28)};
    }
};

TEST_F(Form1ArchiveSummariesTest, ShowBuildsThemAndImportsKeepThem) {
    import(1, 10);
    const CalibTable calibration = form().module().Calib;
    EXPECT_FALSE(ready(calibration)) << "an import alone builds none";
    trigger("MenuArchiveShow");
    EXPECT_EQ(text(QStringLiteral("Text4")),
              QStringLiteral("Archive %1: 10 telemetry frames").arg(archive()));
    ASSERT_TRUE(ready(calibration));
    // Channel 28 reads (120 + 2k) / 2 in frame k.
    EXPECT_EQ(channel28(calibration), std::make_tuple(qint64(10), 61.0, 70.0, 65.5));
    import(11, 15);
    EXPECT_TRUE(ready(calibration));
    EXPECT_EQ(channel28(calibration), std::make_tuple(qint64(15), 61.0, 75.0, 68.0));
}

TEST_F(Form1ArchiveSummariesTest, AChangedCalibrationHasThemBuiltAnew) {
    import(1, 15);
    trigger("MenuArchiveShow");
    const CalibTable before = form().module().Calib;
    ASSERT_TRUE(ready(before));
    auto rows = TestCalibration();
    rows[28].a1 = 1; // channel 28 reads its raw reading
    writeCalibration(rows);
    trigger("MenuArchiveShow");
    const CalibTable after = form().module().Calib;
    EXPECT_TRUE(ready(after));
    EXPECT_FALSE(ready(before));
    EXPECT_EQ(channel28(after), std::make_tuple(qint64(15), 122.0, 150.0, 136.0));
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 15"));
}

} // namespace
} // namespace corvane::testing
