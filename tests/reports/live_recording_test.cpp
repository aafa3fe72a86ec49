// The live recording without a network: the log (each frame after a timestamp frame of its
// arrival, from a clock the test sets) and the CSV as pieces of a stream arrive, a log that is
// continued, cut-off and overlong frames, the frames told to an observer, targets that must be
// refused and a disk that fills up.

#include "air_traffic.h"
#include "batch_csv.h"
#include "files.h"
#include "frame_builder.h"
#include "full_disk.h"
#include "golden.h"
#include "kiss_deframer.h"
#include "live_recording.h"
#include "module1.h"
#include "timestamps.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane {
namespace {

using namespace corvane::testing;

constexpr std::uint32_t Oct5 = 1254730530; // 2009-10-05 08:15:30
constexpr qint64 Arrived = 1254730531250;  // 2009-10-05 08:15:31.250 UTC, the test's clock

// The header the numbered channel names give: "Time;Ch0;Ch1;...;Ch77;" and CR LF.
QByteArray Header() {
    QByteArray header = "Time;";
    for (int c = 0; c < ShownChannels; ++c)
        header += "Ch" + QByteArray::number(c) + ';';
    return header + "\r\n";
}

// The line of a frame of Triples(carried) at time text, with every value equal to its raw
// reading (100 + c) and 0 for the channels the frame does not carry.
QByteArray Line(const char* time, int carried) {
    QByteArray line = QByteArray(time) + ';';
    for (int c = 0; c < ShownChannels; ++c)
        line += (c < carried ? QByteArray::number(100 + c) : QByteArray("0")) + ".00;";
    return line + "\r\n";
}

const QByteArray Full1 = Kiss(Frame(Triples(78), Oct5));
const QByteArray Short2 = Kiss(Frame(Triples(55), Oct5 + 60));
const QByteArray Full3 = Kiss(Frame(Triples(78), Oct5 + 120));
const QByteArray Other = Kiss(Frame(Triples(4), Oct5, 0, "APRS", 0, "N0CALL", 0));

class LiveRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (int c = 0; c < ChannelSlots; ++c)
            m.Calib[std::size_t(c)].A1 = 1; // every value is its raw reading
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // Opens as the window does: the frames read are on screen and receive the frames to come.
    LoadResult open(const QString& log) {
        LoadResult r = recording.open({log, NumberedChannelNames(), Calibrator(m.Calib), protectedFiles});
        if (r.status == LoadResult::Done || r.status == LoadResult::CannotWrite) {
            m.Frames = std::move(r.frames);
            m.FramesLog = log;
        }
        if (r.status == LoadResult::Done) recording.begin(m.Frames);
        return r;
    }
    bool feed(const QByteArray& bytes) {
        return recording.streamData(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                    std::size_t(bytes.size()));
    }
    QByteArray batchCsv(const QString& log) const { return BatchCsv(m.Calib, forms, log); }
    // The log converted later gives the CSV and the counts the recording has.
    ::testing::AssertionResult convertsAsRecorded(const QString& log) const {
        const BatchConversion later = ConvertCopy(m.Calib, forms, log);
        if (later.csv != ReadFile(path("pass.csv")))
            return ::testing::AssertionFailure()
                   << "the CSV differs: " << SameLines(later.csv, ReadFile(path("pass.csv")));
        return SameCounts(later.stats, recording.total());
    }

    QTemporaryDir dir;
    Module1 m;
    std::vector<ProtectedFile> protectedFiles;
    const TextForms forms{QLocale::c()};
    qint64 now = Arrived;
    LiveRecording recording{forms, [this] { return now; }};
};

// Fed one byte at a time, both files only ever hold whole frames and whole lines.
TEST_F(LiveRecordingTest, RecordsIntoANewLogWholeFramesAndLinesAtEveryMoment) {
    const QString log = path("pass.kss");
    const LoadResult opened = open(log);
    ASSERT_EQ(opened.status, LoadResult::Done) << opened.error.toStdString();
    EXPECT_EQ(recording.csvPath(), path("pass.csv"));
    EXPECT_EQ(ReadFile(log), QByteArray());
    EXPECT_EQ(ReadFile(path("pass.csv")), Header());
    EXPECT_EQ(m.FramesLog, log);

    const QByteArray stream = "noise" + Full1 + Other + Short2;
    const QByteArray f1 = Timestamp(Arrived) + Full1, o = Timestamp(Arrived) + Other,
                     s2 = Timestamp(Arrived) + Short2;
    recording.streamStarted();
    for (const char byte : stream) {
        ASSERT_TRUE(feed(QByteArray(1, byte)));
        const QByteArray logged = ReadFile(log);
        ASSERT_TRUE(logged.isEmpty() || logged == f1 || logged == f1 + o || logged == f1 + o + s2)
            << logged.size() << " bytes";
        const QByteArray csv = ReadFile(path("pass.csv"));
        ASSERT_TRUE(csv.endsWith("\r\n"));
        ASSERT_EQ(csv.count('\n'), qsizetype(1 + m.FrameCount()));
    }
    EXPECT_EQ(ReadFile(path("pass.csv")),
              Header() + Line("5 Oct 2009 08:15:30", 78) + Line("5 Oct 2009 08:16:30", 55));
    EXPECT_EQ(ReadFile(path("pass.csv")), batchCsv(log)) << "the same bytes as the batch decoder's";
    const LogStats total = recording.total();
    EXPECT_EQ(total.stored, 2);
    EXPECT_EQ(total.ignored, 1);
    EXPECT_EQ(total.dropped, 0);
    EXPECT_EQ(total.timestamps, 3) << "the timestamp frames written, as a later conversion counts them";
    EXPECT_TRUE(convertsAsRecorded(log));
    EXPECT_EQ(m.Frames.kind(1), FrameKind::Full);
    EXPECT_EQ(m.Frames.kind(2), FrameKind::Short);
}

// Frames of both lengths and other stations' packets, with FEND and FESC in their data: the
// log holds them as a TNC sends them, escaped the standard way.
TEST_F(LiveRecordingTest, RecordsEveryFrameEscapedAsSent) {
    ASSERT_EQ(open(path("air.kss")).status, LoadResult::Done);
    const QByteArray sent = KissStream(MixedTraffic());
    recording.streamStarted();
    ASSERT_TRUE(feed(sent));
    std::vector<QByteArray> frames;
    for (const QByteArray& f : AsKissData(MixedTraffic()))
        frames.push_back(samplelog::KissFrame(f));
    EXPECT_EQ(ReadFile(path("air.kss")), Stamped(Arrived, frames));
    EXPECT_EQ(recording.total().stored, 3);
    EXPECT_EQ(recording.total().ignored, 3);
}

// A piece of the stream that holds many frames, as at full speed.
TEST_F(LiveRecordingTest, ManyFramesInOnePieceGiveTheBatchDecodersCsv) {
    const QString log = path("pass.kss");
    ASSERT_EQ(open(log).status, LoadResult::Done);
    QByteArray piece;
    std::vector<QByteArray> frames;
    for (int i = 0; i < 300; ++i) {
        frames.push_back(Kiss(Frame(Triples(i % 3 ? 78 : 55, {{0, i}}), Oct5 + std::uint32_t(i) * 3000u)));
        frames.push_back(Other);
        piece += frames[frames.size() - 2] + Other;
    }
    recording.streamStarted();
    ASSERT_TRUE(feed(piece));
    EXPECT_EQ(ReadFile(log), Stamped(Arrived, frames));
    EXPECT_EQ(m.FrameCount(), 300u);
    EXPECT_TRUE(SameLines(batchCsv(log), ReadFile(path("pass.csv"))));
}

// A station restarts during a pass: the log holds the frames of before.
TEST_F(LiveRecordingTest, ContinuesALogThatExists) {
    const QByteArray before = Full1 + Short2;
    const QString log = WriteFile(path("pass.kss"), before);
    const LoadResult opened = open(log);
    ASSERT_EQ(opened.status, LoadResult::Done) << opened.error.toStdString();
    EXPECT_EQ(recording.loaded().stored, 2);
    EXPECT_EQ(m.FrameCount(), 2u);
    EXPECT_EQ(ReadFile(path("pass.csv")),
              Header() + Line("5 Oct 2009 08:15:30", 78) + Line("5 Oct 2009 08:16:30", 55));

    recording.streamStarted();
    ASSERT_TRUE(feed(Full3));
    EXPECT_EQ(ReadFile(log), before + Timestamp(Arrived) + Full3);
    EXPECT_EQ(m.FrameCount(), 3u);
    EXPECT_EQ(ReadFile(path("pass.csv")), Header() + Line("5 Oct 2009 08:15:30", 78) +
                                              Line("5 Oct 2009 08:16:30", 55) +
                                              Line("5 Oct 2009 08:17:30", 78));
    EXPECT_EQ(ReadFile(path("pass.csv")), batchCsv(log)) << "the log reads back to the same CSV";
    EXPECT_EQ(recording.total().stored, 3);
}

struct OpenEnd {
    const char* name;
    QByteArray before;   // the log, which does not end in a FEND
    QByteArray appended; // at the open, before any frame received
    qint64 stored;       // telemetry frames in the log once continued
    qint64 dropped;
};

class LiveRecordingOpenEnd : public LiveRecordingTest, public ::testing::WithParamInterface<OpenEnd> {};

// Bytes that make the part of a frame a log ends in longer than any frame, closed by a FEND.
const QByteArray CutOffFill = QByteArray(513, '\0') + "\xC0";

// A log whose end was cut off inside a frame: the part stays the malformed frame the log was
// read as, for every later reader (the log's bytes are kept, and made a frame too long to decode),
// so the store, the CSV and the counts are from the start what the log converts to.
TEST_P(LiveRecordingOpenEnd, PartOfAFrameAtTheEndStaysMalformed) {
    const OpenEnd& c = GetParam();
    const QString log = WriteFile(path("pass.kss"), c.before);
    ASSERT_EQ(open(log).status, LoadResult::Done);
    EXPECT_EQ(ReadFile(log), c.before + c.appended);
    recording.streamStarted();
    ASSERT_TRUE(feed(Full3));
    EXPECT_EQ(ReadFile(log), c.before + c.appended + Timestamp(Arrived) + Full3);
    EXPECT_EQ(recording.total().stored, c.stored);
    EXPECT_EQ(recording.total().dropped, c.dropped);
    EXPECT_EQ(m.FrameCount(), std::size_t(c.stored));
    EXPECT_TRUE(convertsAsRecorded(log));
}

INSTANTIATE_TEST_SUITE_P(Ends, LiveRecordingOpenEnd,
                         ::testing::Values(
                             // 99 bytes of a telemetry frame hold its addresses and time: closed by a FEND
                             // alone it would be a frame whose every value is 0.
                             OpenEnd{"TelemetryCutOff", Full1 + Full3.left(100), CutOffFill, 2, 1},
                             OpenEnd{"AddressesCutOff", Full1 + Short2.left(10), CutOffFill, 2, 1},
                             OpenEnd{"DanglingEscape", Full1 + Short2.left(10) + "\xDB", CutOffFill, 2, 1},
                             OpenEnd{"EscapeOfTheLongestFrame", "\xC0" + QByteArray(510, 'a') + "\xDB",
                                     CutOffFill, 1, 1},
                             OpenEnd{"NoFendAtAll", "line noise", "", 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A connection that ends mid-frame: the part is neither written nor counted (the counts are
// those of the log); the next connection's frame is written once.
TEST_F(LiveRecordingTest, CutOffFrameIsNeitherWrittenNorCounted) {
    ASSERT_EQ(open(path("pass.kss")).status, LoadResult::Done);
    recording.streamStarted();
    ASSERT_TRUE(feed(Full1 + Short2.left(50)));
    recording.streamEnded();
    EXPECT_EQ(recording.total().dropped, 0);
    recording.streamStarted();
    ASSERT_TRUE(feed(Short2.mid(50, 20) + Short2));
    EXPECT_EQ(ReadFile(path("pass.kss")), Stamped(Arrived, {Full1, Short2}));
    EXPECT_EQ(recording.total().stored, 2);
    EXPECT_TRUE(convertsAsRecorded(path("pass.kss")));
}

struct OverlongCase {
    const char* name;
    std::vector<QByteArray> pieces; // "" ends the connection, and a new one begins
    QByteArray log;
    LogStats total;
};

class LiveRecordingOverlong : public LiveRecordingTest, public ::testing::WithParamInterface<OverlongCase> {};

// A frame longer than any frame can be is not decoded, but goes to the log whatever its length,
// as the TNC sent it: the log converts later to the same CSV and the same counts.
TEST_P(LiveRecordingOverlong, GoesToTheLogAndIsDropped) {
    const OverlongCase& c = GetParam();
    ASSERT_EQ(open(path("pass.kss")).status, LoadResult::Done);
    recording.streamStarted();
    for (const QByteArray& piece : c.pieces) {
        if (piece.isEmpty()) {
            recording.streamEnded();
            recording.streamStarted();
            continue;
        }
        ASSERT_TRUE(feed(piece));
    }
    recording.streamEnded();
    EXPECT_EQ(ReadFile(path("pass.kss")), c.log);
    EXPECT_TRUE(SameCounts(c.total, recording.total()));
    EXPECT_TRUE(convertsAsRecorded(path("pass.kss")));
}

std::vector<QByteArray> InPieces(const QByteArray& stream, int size) {
    std::vector<QByteArray> pieces;
    for (qsizetype at = 0; at < stream.size(); at += size)
        pieces.push_back(stream.mid(at, size));
    return pieces;
}

const QByteArray Long = "\xC0" + QByteArray(100000, 'x') + "\xC0";
// 600 bytes with a FEND and a FESC among them, escaped.
const QByteArray LongEscaped =
    "\xC0" + QByteArray(300, 'y') + "\xDB\xDC\xDB\xDD" + QByteArray(298, 'y') + "\xC0";

INSTANTIATE_TEST_SUITE_P(
    Frames, LiveRecordingOverlong,
    ::testing::Values(
        OverlongCase{"InOnePiece", {Long + Full1}, Stamped(Arrived, {Long, Full1}), {1, 0, 1, 2}},
        OverlongCase{
            "InManyPieces", InPieces(Long + Full1, 4096), Stamped(Arrived, {Long, Full1}), {1, 0, 1, 2}},
        OverlongCase{
            "EscapesKept", {LongEscaped + Other}, Stamped(Arrived, {LongEscaped, Other}), {0, 1, 1, 2}},
        // Cut off by the end of the connection: what came is in the log, closed.
        OverlongCase{"ConnectionEndsInside",
                     {"\xC0" + QByteArray(5000, 'z'), "", Full1},
                     Stamped(Arrived, {"\xC0" + QByteArray(5000, 'z') + "\xC0", Full1}),
                     {1, 0, 1, 2}},
        OverlongCase{"LongestFrameIsNoneOfThem",
                     {"\xC0" + QByteArray(511, 'w') + "\xC0"},
                     Stamped(Arrived, {"\xC0" + QByteArray(511, 'w') + "\xC0"}),
                     {0, 1, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveRecordingTest, ClosedRecordingTakesNothingMore) {
    WriteFile(path("pass.kss"), Full1);
    ASSERT_EQ(open(path("pass.kss")).status, LoadResult::Done);
    recording.close();
    EXPECT_FALSE(feed(Full3));
    EXPECT_EQ(ReadFile(path("pass.kss")), Full1);
}

struct RefusedCase {
    const char* name;
    std::function<QString(const QTemporaryDir&)> makeLog; // returns the log to record into
    const char* refused;                                  // the file named in the message
    const char* reason;
};

class LiveRecordingRefusal : public LiveRecordingTest, public ::testing::WithParamInterface<RefusedCase> {};

// A target that a path could make something else is refused before anything is written to it.
TEST_P(LiveRecordingRefusal, RefusesAndWritesNothing) {
    const RefusedCase& c = GetParam();
    WriteFile(path("target.kss"), "target");
    protectedFiles = {CalibrationInUse(path("mycal.csv"))};
    const QString log = c.makeLog(dir);
    QElapsedTimer clock;
    clock.start();
    const LoadResult r = open(log);
    EXPECT_LT(clock.elapsed(), 5000) << "opening never blocks";
    EXPECT_EQ(r.status, LoadResult::CannotWrite);
    EXPECT_EQ(r.error, QStringLiteral("Cannot write %1: %2")
                           .arg(path(c.refused), QString::fromLatin1(c.reason).replace('@', dir.path())));
    EXPECT_FALSE(recording.isOpen());
    EXPECT_FALSE(feed(Full1));
    EXPECT_EQ(ReadFile(path("target.kss")), "target") << "nothing is written through a link";
    if (QFileInfo::exists(path("mycal.csv"))) {
        EXPECT_EQ(ReadFile(path("mycal.csv")), "C;0;Ch0;0;1;0;0;0;0;V;0;1;d\r\n")
            << "the calibration is kept";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, LiveRecordingRefusal,
    ::testing::Values(
        RefusedCase{"LogIsALink",
                    [](const QTemporaryDir& d) {
                        QFile::link(d.filePath("target.kss"), d.filePath("pass.kss"));
                        return d.filePath("pass.kss");
                    },
                    "pass.kss",
                    "it is a symbolic link (to @/target.kss); an output is never written through a link"},
        RefusedCase{"LogIsADanglingLink",
                    [](const QTemporaryDir& d) {
                        QFile::link(d.filePath("nowhere.kss"), d.filePath("pass.kss"));
                        return d.filePath("pass.kss");
                    },
                    "pass.kss",
                    "it is a symbolic link (to @/nowhere.kss); an output is never written through a link"},
        RefusedCase{"LogIsAFolder",
                    [](const QTemporaryDir& d) {
                        QDir(d.path()).mkdir("pass.kss");
                        return d.filePath("pass.kss");
                    },
                    "pass.kss", "a folder of that name is in the way"},
        RefusedCase{"LogIsAPipe",
                    [](const QTemporaryDir& d) {
                        ::mkfifo(QFile::encodeName(d.filePath("pass.kss")).constData(), 0600);
                        return d.filePath("pass.kss");
                    },
                    "pass.kss", "it is not a regular file"},
        RefusedCase{"LogIsItsOwnCsv",
                    [](const QTemporaryDir& d) { return WriteFile(d.filePath("pass.csv"), Full1); },
                    "pass.csv", "it is the log being read"},
        RefusedCase{"CsvIsALink",
                    [](const QTemporaryDir& d) {
                        QFile::link(d.filePath("target.kss"), d.filePath("pass.csv"));
                        return d.filePath("pass.kss");
                    },
                    "pass.csv",
                    "it is a symbolic link (to @/target.kss); an output is never written through a link"},
        // The calibration file in use is never a target, as log nor as CSV.
        RefusedCase{"CsvIsTheCalibrationInUse",
                    [](const QTemporaryDir& d) {
                        WriteFile(d.filePath("mycal.csv"), "C;0;Ch0;0;1;0;0;0;0;V;0;1;d\r\n");
                        return d.filePath("mycal.kss");
                    },
                    "mycal.csv", "it is the calibration file in use (@/mycal.csv)"},
        RefusedCase{"LogIsTheCalibrationInUse",
                    [](const QTemporaryDir& d) {
                        WriteFile(d.filePath("mycal.csv"), "C;0;Ch0;0;1;0;0;0;0;V;0;1;d\r\n");
                        return d.filePath("mycal.csv");
                    },
                    "mycal.csv", "it is the calibration file in use (@/mycal.csv)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveRecordingTest, LogCreatedForARecordingThatCannotStartIsRemovedAgain) {
    ASSERT_TRUE(QFile::link(path("target.csv"), path("pass.csv")));
    EXPECT_EQ(open(path("pass.kss")).status, LoadResult::CannotWrite);
    EXPECT_FALSE(QFileInfo::exists(path("pass.kss")));
}

struct UnusedCase {
    const char* name;
    bool logExisted;
    QByteArray logBefore;
    QByteArray fed;       // what the TNC sent before Stop Listening
    const char* logAfter; // nullptr: the log is gone; "=": as before
    bool csvAfter;
};

class LiveRecordingUnused : public LiveRecordingTest, public ::testing::WithParamInterface<UnusedCase> {};

// Stop Listening before any frame came: a log the recording made is removed with the CSV it made,
// while a log that existed, and one that got any frame at all, stay with their CSV.
TEST_P(LiveRecordingUnused, LeavesNothingItMadeForNothing) {
    const UnusedCase& c = GetParam();
    if (c.logExisted) WriteFile(path("pass.kss"), c.logBefore);
    ASSERT_EQ(open(path("pass.kss")).status, LoadResult::Done);
    recording.streamStarted();
    if (!c.fed.isEmpty()) {
        ASSERT_TRUE(feed(c.fed));
    }
    recording.streamEnded();
    recording.close();
    EXPECT_EQ(QFileInfo::exists(path("pass.kss")), c.logAfter != nullptr);
    if (c.logAfter && std::string(c.logAfter) == "=") {
        EXPECT_EQ(ReadFile(path("pass.kss")), c.logBefore);
    }
    EXPECT_EQ(QFileInfo::exists(path("pass.csv")), c.csvAfter);
    EXPECT_FALSE(QFileInfo::exists(path("pass.csv.lock")));
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, LiveRecordingUnused,
    ::testing::Values(UnusedCase{"NewLogNothingReceived", false, {}, {}, nullptr, false},
                      UnusedCase{"NewLogOtherStationsFrame", false, {}, Other, "frames", true},
                      UnusedCase{"NewLogTelemetryFrame", false, {}, Full1, "frames", true},
                      UnusedCase{"ExistingLogNothingReceived", true, Full1, {}, "=", true},
                      UnusedCase{"ExistingEmptyLogNothingReceived", true, {}, {}, "=", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct FullDiskCase {
    const char* name;
    rlim_t maxFileBytes;
    QByteArray frame;  // fed again and again
    const char* error; // "@" for the test folder
    int csvLinesLacking;
};

class LiveRecordingFullDisk : public LiveRecordingTest, public ::testing::WithParamInterface<FullDiskCase> {};

// A full disk, made with a file-size limit in a child process: the write that does not fit is
// taken back, so both files end in a whole frame and a whole line, and the recording stops. When
// the log got frames the CSV could not take, the message says how to make the CSV again.
TEST_P(LiveRecordingFullDisk, LeavesWholeFramesAndLinesAndSaysHowToRebuild) {
    const FullDiskCase& c = GetParam();
    const QString log = path("pass.kss");
    const QString expected = QString::fromLatin1(c.error).replace('@', dir.path());
    const int status = ExitStatusOnAFullDisk(c.maxFileBytes, [&] {
        if (open(log).status != LoadResult::Done) return 2;
        recording.streamStarted();
        int fed = 0;
        while (fed < 40 && feed(c.frame))
            ++fed;
        if (recording.error() != expected) fprintf(stderr, "%s\n", qPrintable(recording.error()));
        return fed < 40 && recording.error() == expected && !recording.isOpen() ? 0 : 1;
    });
    ASSERT_EQ(status, 0) << "a write must fail, and say why";

    const Unstamped logged = SplitTimestamps(ReadFile(log));
    EXPECT_TRUE(logged.everyFrameStamped);
    radiotools::KissDeframer frames;
    frames.feed(ReadFile(log));
    const std::size_t count = frames.take().size() - logged.times.size();
    EXPECT_EQ(frames.pending(), 0) << "the log ends in a whole frame";
    EXPECT_GT(count, 0u);
    const QByteArray csv = ReadFile(path("pass.csv"));
    EXPECT_TRUE(csv.endsWith("\r\n"));
    const auto telemetry = c.frame == Other ? 0 : count;
    EXPECT_EQ(std::size_t(csv.count('\n') - 1) + std::size_t(c.csvLinesLacking), telemetry);
}

INSTANTIATE_TEST_SUITE_P(
    Disks, LiveRecordingFullDisk,
    ::testing::Values(
        // The CSV's lines are longer than the log's frames: the CSV fills first, after the log
        // took the frame.
        FullDiskCase{
            "CsvFillsFirst", 3000, Full1,
            "Cannot write @/pass.csv: File too large; @/pass.kss holds frames the CSV lacks: rebuild "
            "the CSV with corvane-decode @/pass.kss",
            1},
        // Frames of other stations make no lines: the log fills, and the CSV lacks nothing.
        FullDiskCase{"LogFillsFirst", 1500, Other, "Cannot write @/pass.kss: File too large", 0}),
    [](const auto& info) { return std::string(info.param.name); });

class Told final : public FrameObserver {
public:
    void frameStored(std::size_t n, const ReceivedFrame& frame) override {
        stored.push_back({n, frame.receivedMs.value_or(-1)});
    }
    std::vector<std::pair<std::size_t, qint64>> stored;
};

class LiveRecordingObserver : public LiveRecordingTest, public ::testing::WithParamInterface<bool> {};

// The station archive hooks in here: every telemetry frame stored is told, numbered in the log,
// with the time it arrived, or the time a timestamp frame of the TNC gave it, which the log
// keeps as it came (without a timestamp frame of the recording's own before that frame).
TEST_P(LiveRecordingObserver, IsToldOfEveryTelemetryFrameWithItsTime) {
    const bool keepFrames = GetParam();
    const QString log = WriteFile(path("pass.kss"), Full1 + Other);
    RecordingRequest request{log, NumberedChannelNames(), Calibrator(m.Calib)};
    request.keepFrames = keepFrames;
    LoadResult opened = recording.open(request);
    ASSERT_EQ(opened.status, LoadResult::Done) << opened.error.toStdString();
    EXPECT_EQ(opened.frames.count(), keepFrames ? 1u : 0u);
    Told told;
    m.Frames = std::move(opened.frames);
    if (keepFrames)
        recording.begin(m.Frames, &told);
    else
        recording.begin(&told);
    constexpr qint64 FromTheTnc = 1254730500000;
    recording.streamStarted();
    ASSERT_TRUE(feed(Short2 + Other));
    now = Arrived + 1000;
    ASSERT_TRUE(feed(Timestamp(FromTheTnc) + Full3));
    EXPECT_EQ(told.stored, (std::vector<std::pair<std::size_t, qint64>>{{2, Arrived}, {3, FromTheTnc}}));
    EXPECT_EQ(ReadFile(log),
              Full1 + Other + Stamped(Arrived, {Short2, Other}) + Timestamp(FromTheTnc) + Full3);
    EXPECT_EQ(m.FrameCount(), keepFrames ? 3u : 0u);
    EXPECT_TRUE(convertsAsRecorded(log));
}

INSTANTIATE_TEST_SUITE_P(Stores, LiveRecordingObserver, ::testing::Values(true, false), [](const auto& info) {
    return std::string(info.param ? "WithStore" : "WithoutStore");
});

// Values beyond what a number holds are said once for each channel, and written as always.
TEST_F(LiveRecordingTest, ValuesBeyondANumberAreSaidOnceAChannel) {
    m.Calib[3].A5 = 1e300; // raw 103 to the fifth power times 1e300: beyond a double
    QStringList said;
    RecordingRequest request{path("pass.kss"), NumberedChannelNames(), Calibrator(m.Calib)};
    request.warn = [&](const QString& line) { said << line; };
    LoadResult opened = recording.open(request);
    ASSERT_EQ(opened.status, LoadResult::Done);
    m.Frames = std::move(opened.frames); // decoded with the coefficients of the request
    recording.begin(m.Frames);
    recording.streamStarted();
    ASSERT_TRUE(feed(Full1 + Full3));
    EXPECT_EQ(said,
              QStringList{QStringLiteral("%1: channel 3 (Ch3) is beyond what a number holds from frame 1 on "
                                         "(written as inf): check its coefficients in the calibration file")
                              .arg(path("pass.kss"))});
    EXPECT_TRUE(ReadFile(path("pass.csv")).contains(";102.00;inf;104.00;"));
}

} // namespace
} // namespace corvane
