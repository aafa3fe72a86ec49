// The archive read back: into a store as the window shows it, and exported as a CSV that is byte
// for byte the CSV the converter writes for one log holding the same frames in the same order
// (satellite time, equal times in the order first stored), for any period.

#include "archive.h"
#include "archive_export.h"
#include "archive_import.h"
#include "archive_kit.h"
#include "batch_csv.h"
#include "golden.h"
#include "report_file.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace corvane::testing;

constexpr std::uint32_t S = Sep28;
const QByteArray B0 = FullAt(S - 60, 7);
const QByteArray A1 = FullAt(S, 1);
const QByteArray A2 = ShortAt(S + 60, 2);
const QByteArray A3 = FullAt(S + 120, 3);
const QByteArray B4 = FullAt(S + 120, 4); // the same time as A3, stored after it
const QByteArray B5 = ShortAt(S + 180, 5);
const QByteArray X6 = FullAt(S + 86400, 6); // the next day
const QByteArray C8 = FullAt(S + 120, 8);   // two more of that second, stored later still
const QByteArray C9 = ShortAt(S + 120, 9);
constexpr qint64 T1 = Sep28Ms + 250, T4 = Sep28Ms + 120900;

// Every channel c: 0.5 + 0.01 x raw, so the CSV's values depend on the coefficients.
CalibTable Calibration() {
    CalibTable calib;
    for (int c = 0; c < ChannelSlots; ++c) {
        calib[std::size_t(c)].A0 = 0.5;
        calib[std::size_t(c)].A1 = 0.01;
    }
    return calib;
}

class ArchiveReadBack : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(archive.open(path("station.sqlite"), Archive::CreateOrOpen), std::nullopt);
        import("a.kss", Stamp(T1) + Kiss(A1) + Kiss(A2) + Kiss(A3));
        import("b.kss", Kiss(B0) + Kiss(A2) + Stamp(T4) + Kiss(B4) + Kiss(B5) + Kiss(OtherFrame()));
        import("c.kss", Kiss(C8) + Kiss(X6) + Kiss(C9));
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    void import(const char* name, const QByteArray& bytes) {
        const ImportResult r = ImportLog(archive, {WriteFile(path(name), bytes)});
        ASSERT_EQ(r.status, ImportResult::Done) << r.error.toStdString();
    }
    // What the converter writes for one log of these frames, in this order.
    QByteArray converted(const std::vector<QByteArray>& frames, const TextForms& forms) const {
        QByteArray log;
        for (const QByteArray& f : frames)
            log += Kiss(f);
        return BatchCsv(calib, forms, WriteFile(path("equivalent.kss"), log));
    }
    ExportResult exportCsv(const SatelliteTimeRange& range, const TextForms& forms, const QString& csv) {
        ExportRequest request{csv, NumberedChannelNames(), Calibrator(calib), range};
        return ExportCsv(archive, forms, request);
    }

    QTemporaryDir dir;
    Archive archive;
    const CalibTable calib = Calibration();
};

TEST_F(ArchiveReadBack, ExportIsTheConvertersCsvOfTheFramesInTimeOrder) {
    for (const char* locale : {"C", "de_DE"}) {
        const TextForms forms{QLocale(QLatin1String(locale))};
        const ExportResult r = exportCsv({}, forms, path("all.csv"));
        ASSERT_EQ(r.status, ExportResult::Done) << r.error.toStdString();
        EXPECT_EQ(r.frames, 9);
        EXPECT_TRUE(
            SameLines(converted({B0, A1, A2, A3, B4, C8, C9, B5, X6}, forms), ReadFile(path("all.csv"))))
            << locale;
    }
}

struct Period {
    const char* name;
    SatelliteTimeRange range;
    std::vector<QByteArray> frames;
};

void PrintTo(const Period& p, std::ostream* os) {
    *os << p.name;
}

class Periods : public ArchiveReadBack, public ::testing::WithParamInterface<Period> {};

// Both ends belong to the period; frames of one time come in the order they were first stored.
TEST_P(Periods, ExportTheirFramesWithBothEndsIncluded) {
    const TextForms forms{QLocale::c()};
    const ExportResult r = exportCsv(GetParam().range, forms, path("period.csv"));
    ASSERT_EQ(r.status, ExportResult::Done) << r.error.toStdString();
    EXPECT_EQ(r.frames, qint64(GetParam().frames.size()));
    EXPECT_TRUE(SameLines(converted(GetParam().frames, forms), ReadFile(path("period.csv"))));
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, Periods,
    ::testing::Values(Period{"FirstToLastFrame", {S - 60, S + 86400}, {B0, A1, A2, A3, B4, C8, C9, B5, X6}},
                      Period{"EndsOnFrames", {S, S + 120}, {A1, A2, A3, B4, C8, C9}},
                      Period{"EndsASecondInside", {S + 1, S + 119}, {A2}},
                      Period{"OneSecond", {S + 120, S + 120}, {A3, B4, C8, C9}},
                      Period{"NoFrames", {S + 181, S + 86399}, {}},
                      Period{"ToTheEndOfTime", {S + 86400, 0xFFFFFFFFu}, {X6}}),
    [](const auto& info) { return std::string(info.param.name); });

// What the window shows: the frames in time order through the frame decoder, with their
// reception times beside them.
TEST_F(ArchiveReadBack, ReadsIntoAStoreInTimeOrderWithReceptionTimes) {
    ArchiveReadRequest request;
    request.calibrator = Calibrator(calib);
    const ArchiveReadResult r = ReadArchive(archive, request);
    ASSERT_EQ(r.status, ArchiveReadResult::Done) << r.error.toStdString();
    ASSERT_EQ(r.frames.count(), 9u);
    std::vector<std::uint32_t> times;
    for (std::size_t n = 1; n <= r.frames.count(); ++n)
        times.push_back(r.frames.time(n));
    EXPECT_EQ(times, (std::vector<std::uint32_t>{S - 60, S, S + 60, S + 120, S + 120, S + 120, S + 120,
                                                 S + 180, S + 86400}));
    EXPECT_EQ(r.receivedMs,
              (std::vector<qint64>{NoReceptionTime, T1, NoReceptionTime, NoReceptionTime, T4, NoReceptionTime,
                                   NoReceptionTime, NoReceptionTime, NoReceptionTime}));
    EXPECT_EQ(r.frames.kind(3), FrameKind::Short);
    EXPECT_DOUBLE_EQ(r.frames.value(2, 0), 0.5 + 0.01 * 1); // A1's channel 0 reads 1
    EXPECT_DOUBLE_EQ(r.frames.value(5, 0), 0.5 + 0.01 * 4); // B4 after A3
    EXPECT_DOUBLE_EQ(r.frames.value(3, 60), 0);             // a short frame lacks channel 60

    request.range = {S + 60, S + 120};
    const ArchiveReadResult period = ReadArchive(archive, request);
    EXPECT_EQ(period.frames.count(), 5u);
    EXPECT_EQ(period.receivedMs,
              (std::vector<qint64>{NoReceptionTime, NoReceptionTime, T4, NoReceptionTime, NoReceptionTime}));
    EXPECT_DOUBLE_EQ(period.frames.value(4, 0), 0.5 + 0.01 * 8);
}

// The period a dialog offers: from the first frame's time to the last's.
TEST_F(ArchiveReadBack, SpansItsFirstToItsLastFrame) {
    const auto span = archive.span();
    ASSERT_TRUE(span.has_value()) << archive.lastFailure().toStdString();
    EXPECT_EQ(span->first, S - 60);
    EXPECT_EQ(span->last, S + 86400);
    Archive empty;
    ASSERT_EQ(empty.open(path("empty.sqlite"), Archive::CreateOrOpen), std::nullopt);
    EXPECT_EQ(empty.span().has_value(), false);
    EXPECT_EQ(empty.lastFailure(), QString());
}

TEST_F(ArchiveReadBack, ReadingStopsWhenAskedAndWhenMemoryIsShort) {
    ArchiveReadRequest request;
    int reports = 0;
    request.progressIntervalMs = 0;
    request.progress = [&](const LoadProgress& p) {
        EXPECT_EQ(p.path, archive.path());
        EXPECT_EQ(p.total, 9);
        return ++reports < 3;
    };
    EXPECT_EQ(ReadArchive(archive, request).status, ArchiveReadResult::Stopped);
    EXPECT_EQ(reports, 3);

    ArchiveReadRequest small;
    small.availableMemory = [] { return std::optional<qint64>(1 << 20); };
    const ArchiveReadResult r = ReadArchive(archive, small);
    EXPECT_EQ(r.status, ArchiveReadResult::CannotRead);
    EXPECT_EQ(r.error.toStdString(),
              ("Cannot read archive " + archive.path() +
               ": its 9 frames could need up to 3 MB of memory, and only 1 MB are free")
                  .toStdString());
}

// The CSV is written as every output is: never over the archive or its companion files, nor
// over a protected file, nor through a link.
TEST_F(ArchiveReadBack, ExportRefusesTargetsItMustNotReplace) {
    const QString calibration = WriteFile(path("CorvaneCoef.csv"), "C;0;Ch0;0;1;0;0;0;0;V;0;1;d\r\n");
    QFile::link(path("elsewhere.csv"), path("link.csv"));
    const QString a = archive.path();
    const std::vector<std::pair<QString, QString>> targets = {
        {a, "it is the archive being read (" + a + ")"},
        {a + "-wal", "it is the archive being read (" + a + ")"},
        {calibration, "it is the calibration file in use (" + calibration + ")"},
        {path("link.csv"), "it is a symbolic link (to " + path("elsewhere.csv") +
                               "); an output is never written through a link"}};
    for (const auto& [target, reason] : targets) {
        const QByteArray before = Digest(target);
        ExportRequest request{target, NumberedChannelNames(), Calibrator(calib)};
        request.protectedFiles = {CalibrationInUse(calibration)};
        const ExportResult r = ExportCsv(archive, TextForms(QLocale::c()), request);
        EXPECT_EQ(r.status, ExportResult::CannotWrite);
        EXPECT_EQ(r.error.toStdString(), ("Cannot write " + target + ": " + reason).toStdString());
        EXPECT_EQ(Digest(target), before);
    }
    EXPECT_FALSE(QFileInfo::exists(path("elsewhere.csv")));
    EXPECT_EQ(archive.frameCount(), 9);
}

} // namespace
} // namespace corvane
