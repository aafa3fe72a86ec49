#pragma once

// A station archive of a few passes over a week, imported and summarised by the program's own
// import and build, for the chart over an archive: its frames and their values are written out
// here so that what the chart reads can be compared with them.

#include "archive.h"
#include "archive_import.h"
#include "archive_kit.h"
#include "archive_view.h"
#include "summary_build.h"
#include "summary_kit.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace corvane::testing {

// The start of a 4-day interval, so of an interval of every level (2009-09-29 00:00 UTC).
constexpr std::uint32_t WeekStart = 1254182400;
constexpr int Charted = 5; // the channel charted
constexpr int Beside = 7;  // a channel kept beside it: twice the charted one's reading

// A frame of time t whose charted channel reads raw (valued raw with the plain calibration).
inline QByteArray ChartedFrame(std::uint32_t t, int raw) {
    return Frame(Triples(78, {{Charted, raw}, {Beside, 2 * raw}}), t);
}

// The passes, frames a minute apart (values with the plain calibration, a0 = 0, a1 = 1):
//  A  day 0, 00:55 to 01:04, across an hour's edge: 10 20 30 40 500 | 60 70 80 90 100
//  B  day 0, 04:00 to 04:04: 200 210 220 230 240
//  C  day 2, 02:00 to 02:04: 1 2 3 4 5
//  D  day 6, 00:01:40, in the next 4 days: 4000
inline std::vector<QByteArray> WeekOfPasses() {
    std::vector<QByteArray> frames;
    frames.reserve(21);
    const int a[] = {10, 20, 30, 40, 500, 60, 70, 80, 90, 100};
    for (int i = 0; i < 10; ++i)
        frames.push_back(ChartedFrame(WeekStart + 3300 + 60 * std::uint32_t(i), a[i]));
    for (int i = 0; i < 5; ++i)
        frames.push_back(ChartedFrame(WeekStart + 14400 + 60 * std::uint32_t(i), 200 + 10 * i));
    for (int i = 0; i < 5; ++i)
        frames.push_back(ChartedFrame(WeekStart + 2 * 86400 + 7200 + 60 * std::uint32_t(i), 1 + i));
    frames.push_back(ChartedFrame(WeekStart + 6 * 86400 + 100, 4000));
    return frames;
}

// A real archive file in a folder of its own, its summaries built with calibration.
class ChartArchive {
public:
    ChartArchive() {
        EXPECT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("station.sqlite"));
        EXPECT_EQ(archive_.open(path_, Archive::CreateOrOpen), std::nullopt);
    }

    void import(const std::vector<QByteArray>& frames, const char* name = "week.kss") {
        QByteArray bytes;
        for (const QByteArray& frame : frames)
            bytes += Kiss(frame);
        ImportRequest request;
        request.log = WriteFile(dir_.filePath(QLatin1String(name)), bytes);
        ASSERT_EQ(ImportLog(archive_, request).status, ImportResult::Done);
    }

    void summarise(const Calibrator& calibrator) {
        SummaryBuildRequest request;
        request.calibrator = calibrator;
        ASSERT_EQ(BuildSummaries(archive_, request).status, SummaryBuildResult::Done);
    }

    // A view of the archive with calibrator, opened.
    std::unique_ptr<ArchiveView> view(const Calibrator& calibrator) {
        auto view = std::make_unique<ArchiveView>(archive_, calibrator);
        const auto failure = view->open();
        EXPECT_EQ(failure, std::nullopt) << failure->toStdString();
        return view;
    }

    Archive& archive() { return archive_; }

private:
    QTemporaryDir dir_;
    QString path_;
    Archive archive_;
};

} // namespace corvane::testing
