// kill -9 during an import, at fixed points: the archive holds whole batches only (what was
// committed before the kill), and importing the log again completes it, every frame once.

#include "archive.h"
#include "archive_import.h"
#include "archive_kit.h"
#include "kiss_deframer.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace corvane::testing;

constexpr int Frames = 1200;
constexpr int Batch = 50;

class KilledImport : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QByteArray bytes;
        for (int i = 0; i < Frames; ++i) {
            frames.push_back(FullAt(Sep28 + 30u * std::uint32_t(i), i));
            bytes += Kiss(frames.back());
            if (i % 7 == 0) bytes += Kiss(OtherFrame());
        }
        log = WriteFile(dir.filePath(QStringLiteral("pass.kss")), bytes);
        archive = dir.filePath(QStringLiteral("station.sqlite"));
    }
    // The telemetry frames among the first bytes of the log.
    qsizetype framesWithin(qint64 bytes) const {
        qsizetype n = 0;
        for (const QByteArray& frame : radiotools::KissFrames(ReadFile(log).left(bytes)))
            n += frame.size() == FullFrameLen - 1 ? 1 : 0;
        return n;
    }
    std::vector<Row> expected() const {
        std::vector<Row> rows;
        for (const QByteArray& frame : frames)
            rows.push_back(RowOf(frame, {}, QStringLiteral("log:") + log));
        return rows;
    }

    QTemporaryDir dir;
    std::vector<QByteArray> frames;
    QString log, archive;
};

TEST_P(KilledImport, LeavesWholeBatchesAndTheNextImportCompletesIt) {
    QProcess helper;
    helper.start(QStringLiteral(CORVANE_KILL_IMPORT),
                 {archive, log, QString::number(Batch), QString::number(GetParam())});
    ASSERT_TRUE(helper.waitForFinished(60000));
    ASSERT_EQ(helper.exitStatus(), QProcess::CrashExit) << helper.readAllStandardError().toStdString();
    const qint64 read = helper.readAllStandardError().trimmed().toLongLong();
    ASSERT_GT(read, 0);

    // Committed: every whole batch of the frames read; the batch under way is gone.
    const std::vector<Row> all = expected();
    const auto committed = std::size_t(framesWithin(read) / Batch * Batch);
    EXPECT_EQ(Rows(archive), std::vector<Row>(all.begin(), all.begin() + std::ptrdiff_t(committed)));

    Archive again;
    ASSERT_EQ(again.open(archive, Archive::ReadWrite), std::nullopt);
    const ImportResult r = ImportLog(again, {log});
    ASSERT_EQ(r.status, ImportResult::Done) << r.error.toStdString();
    EXPECT_EQ(r.duplicates, qint64(committed));
    EXPECT_EQ(r.added, Frames - qint64(committed));
    again.close();
    EXPECT_EQ(Rows(archive), all);
}

// The log is about 5 blocks: killed after the first, in the middle and at the last.
INSTANTIATE_TEST_SUITE_P(AtReport, KilledImport, ::testing::Values(1, 2, 3, 5));

} // namespace
} // namespace corvane
