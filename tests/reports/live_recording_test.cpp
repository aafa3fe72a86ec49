// The live recording without a network: the log and the CSV as pieces of a stream arrive, a log
// that is continued, cut-off frames, targets that must be refused and a disk that fills up.

#include "air_traffic.h"
#include "batch_csv.h"
#include "files.h"
#include "frame_builder.h"
#include "full_disk.h"
#include "golden.h"
#include "kiss_deframer.h"
#include "live_recording.h"
#include "module1.h"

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
        LoadResult r = recording.open({log, NumberedChannelNames(), Calibrator(m.Calib)});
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

    QTemporaryDir dir;
    Module1 m;
    const TextForms forms{QLocale::c()};
    LiveRecording recording{forms};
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
    recording.streamStarted();
    for (const char byte : stream) {
        ASSERT_TRUE(feed(QByteArray(1, byte)));
        const QByteArray now = ReadFile(log);
        ASSERT_TRUE(now.isEmpty() || now == Full1 || now == Full1 + Other || now == Full1 + Other + Short2)
            << now.size() << " bytes";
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
    EXPECT_EQ(ReadFile(path("air.kss")), sent);
    EXPECT_EQ(recording.total().stored, 3);
    EXPECT_EQ(recording.total().ignored, 3);
}

// A piece of the stream that holds many frames, as at full speed.
TEST_F(LiveRecordingTest, ManyFramesInOnePieceGiveTheBatchDecodersCsv) {
    const QString log = path("pass.kss");
    ASSERT_EQ(open(log).status, LoadResult::Done);
    QByteArray piece;
    for (int i = 0; i < 300; ++i)
        piece += Kiss(Frame(Triples(i % 3 ? 78 : 55, {{0, i}}), Oct5 + std::uint32_t(i) * 3000u)) + Other;
    recording.streamStarted();
    ASSERT_TRUE(feed(piece));
    EXPECT_EQ(ReadFile(log), piece);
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
    EXPECT_EQ(ReadFile(log), before + Full3);
    EXPECT_EQ(m.FrameCount(), 3u);
    EXPECT_EQ(ReadFile(path("pass.csv")), Header() + Line("5 Oct 2009 08:15:30", 78) +
                                              Line("5 Oct 2009 08:16:30", 55) +
                                              Line("5 Oct 2009 08:17:30", 78));
    EXPECT_EQ(ReadFile(path("pass.csv")), batchCsv(log)) << "the log reads back to the same CSV";
    EXPECT_EQ(recording.total().stored, 3);
}

struct OpenEnd {
    const char* name;
    QByteArray before; // the log, which does not end in a FEND
    qint64 stored;     // telemetry frames in the log once continued
    qint64 dropped;
};

class LiveRecordingOpenEnd : public LiveRecordingTest, public ::testing::WithParamInterface<OpenEnd> {};

// A log whose end was cut off: the FEND written before the first new frame closes whatever the
// end holds, so the store, the CSV and the counts are from the start what the log reads as.
TEST_P(LiveRecordingOpenEnd, LogCutOffIsClosedAndReadAsItWillRead) {
    const OpenEnd& c = GetParam();
    const QString log = WriteFile(path("pass.kss"), c.before);
    ASSERT_EQ(open(log).status, LoadResult::Done);
    EXPECT_EQ(ReadFile(log), c.before + "\xC0");
    recording.streamStarted();
    ASSERT_TRUE(feed(Full3));
    EXPECT_EQ(ReadFile(log), c.before + "\xC0" + Full3);
    EXPECT_EQ(recording.total().stored, c.stored);
    EXPECT_EQ(recording.total().dropped, c.dropped);
    EXPECT_EQ(ReadFile(path("pass.csv")), batchCsv(log));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, LiveRecordingOpenEnd,
    ::testing::Values(
        // 99 bytes of a telemetry frame hold its addresses and time: a frame without values.
        OpenEnd{"TelemetryCutOff", Full1 + Full3.left(100), 3, 0},
        OpenEnd{"AddressesCutOff", Full1 + Short2.left(10), 2, 1},
        OpenEnd{"DanglingEscape", Full1 + Short2.left(10) + "\xDB", 2, 1},
        OpenEnd{"NoFendAtAll", "line noise", 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A connection that ends mid-frame: the part is dropped, counted, and never written; the next
// connection's frame is written once.
TEST_F(LiveRecordingTest, CutOffFrameIsDroppedAndNeverWritten) {
    ASSERT_EQ(open(path("pass.kss")).status, LoadResult::Done);
    recording.streamStarted();
    ASSERT_TRUE(feed(Full1 + Short2.left(50)));
    recording.streamEnded();
    EXPECT_EQ(recording.total().dropped, 1);
    recording.streamStarted();
    ASSERT_TRUE(feed(Short2.mid(50, 20) + Short2));
    EXPECT_EQ(ReadFile(path("pass.kss")), Full1 + Short2);
    EXPECT_EQ(recording.total().stored, 2);
}

// Whatever the server sends, a frame longer than a frame can be is dropped, not kept.
TEST_F(LiveRecordingTest, OversizeFrameIsDropped) {
    ASSERT_EQ(open(path("pass.kss")).status, LoadResult::Done);
    recording.streamStarted();
    ASSERT_TRUE(feed("\xC0" + QByteArray(100000, 'x') + "\xC0" + Full1));
    EXPECT_EQ(ReadFile(path("pass.kss")), Full1);
    EXPECT_EQ(recording.total().dropped, 1);
}

TEST_F(LiveRecordingTest, ClosedRecordingTakesNothingMore) {
    ASSERT_EQ(open(path("pass.kss")).status, LoadResult::Done);
    recording.close();
    EXPECT_FALSE(feed(Full1));
    EXPECT_EQ(ReadFile(path("pass.kss")), QByteArray());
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
    const QString log = c.makeLog(dir);
    QElapsedTimer clock;
    clock.start();
    const LoadResult r = open(log);
    EXPECT_LT(clock.elapsed(), 5000) << "opening never blocks";
    EXPECT_EQ(r.status, LoadResult::CannotWrite);
    EXPECT_EQ(r.error, QStringLiteral("Cannot write %1: %2").arg(path(c.refused), QLatin1String(c.reason)));
    EXPECT_FALSE(recording.isOpen());
    EXPECT_FALSE(feed(Full1));
    EXPECT_EQ(ReadFile(path("target.kss")), "target") << "nothing is written through a link";
}

INSTANTIATE_TEST_SUITE_P(
    Targets, LiveRecordingRefusal,
    ::testing::Values(RefusedCase{"LogIsALink",
                                  [](const QTemporaryDir& d) {
                                      QFile::link(d.filePath("target.kss"), d.filePath("pass.kss"));
                                      return d.filePath("pass.kss");
                                  },
                                  "pass.kss", "it is a symbolic link"},
                      RefusedCase{"LogIsADanglingLink",
                                  [](const QTemporaryDir& d) {
                                      QFile::link(d.filePath("nowhere.kss"), d.filePath("pass.kss"));
                                      return d.filePath("pass.kss");
                                  },
                                  "pass.kss", "it is a symbolic link"},
                      RefusedCase{"LogIsAFolder",
                                  [](const QTemporaryDir& d) {
                                      QDir(d.path()).mkdir("pass.kss");
                                      return d.filePath("pass.kss");
                                  },
                                  "pass.kss", "it is a folder"},
                      RefusedCase{"LogIsAPipe",
                                  [](const QTemporaryDir& d) {
                                      ::mkfifo(QFile::encodeName(d.filePath("pass.kss")).constData(), 0600);
                                      return d.filePath("pass.kss");
                                  },
                                  "pass.kss", "it is not a regular file"},
                      RefusedCase{
                          "LogIsItsOwnCsv",
                          [](const QTemporaryDir& d) { return WriteFile(d.filePath("pass.csv"), Full1); },
                          "pass.csv", "it is the log being read"},
                      RefusedCase{"CsvIsALink",
                                  [](const QTemporaryDir& d) {
                                      QFile::link(d.filePath("target.kss"), d.filePath("pass.csv"));
                                      return d.filePath("pass.kss");
                                  },
                                  "pass.csv", "it is a symbolic link"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveRecordingTest, LogCreatedForARecordingThatCannotStartIsRemovedAgain) {
    ASSERT_TRUE(QFile::link(path("target.csv"), path("pass.csv")));
    EXPECT_EQ(open(path("pass.kss")).status, LoadResult::CannotWrite);
    EXPECT_FALSE(QFileInfo::exists(path("pass.kss")));
}

// A full disk, made with a file-size limit in a child process: the write that does not fit is
// taken back, so both files end in a whole frame and a whole line, and the recording stops.
TEST_F(LiveRecordingTest, FullDiskLeavesWholeFramesAndLines) {
    const QString log = path("pass.kss");
    const int status = ExitStatusOnAFullDisk(3000, [&] {
        if (open(log).status != LoadResult::Done) return 2;
        recording.streamStarted();
        int fed = 0;
        while (fed < 20 && feed(Kiss(Frame(Triples(78), Oct5 + std::uint32_t(fed)))))
            ++fed;
        const bool reason = recording.error().contains("File too large");
        if (!reason) fprintf(stderr, "%s\n", qPrintable(recording.error()));
        return fed < 20 && reason && !recording.isOpen() ? 0 : 1;
    });
    ASSERT_EQ(status, 0) << "a write must fail, and say why";

    radiotools::KissDeframer frames;
    frames.feed(ReadFile(log));
    const std::size_t logged = frames.take().size();
    EXPECT_EQ(frames.pending(), 0) << "the log ends in a whole frame";
    EXPECT_GT(logged, 0u);
    const QByteArray csv = ReadFile(path("pass.csv"));
    EXPECT_TRUE(csv.endsWith("\r\n"));
    // The log is written first: it may hold the frame whose line did not fit.
    const auto lines = std::size_t(csv.count('\n') - 1);
    EXPECT_TRUE(lines == logged || lines + 1 == logged) << lines << " lines, " << logged << " frames";
}

} // namespace
} // namespace corvane
