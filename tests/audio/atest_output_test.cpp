// What atest prints read into frames, the runs' frames merged, the start read from names and
// --start, and the road a window takes: progress and cancel.

#include "atest_output.h"
#include "audio_kit.h"
#include "calibration.h"
#include "fake_window_ops.h"
#include "heard_frames.h"
#include "module1.h"
#include "recording_log.h"
#include "recording_start.h"
#include "temp_file.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <signal.h>
#include <unistd.h>

namespace corvane {
namespace {

using namespace corvane::testing;

// atest -h's output for two frames as Dire Wolf 1.6 prints it, colour escapes included.
const QByteArray AtestPrinted =
    "\x1b[48;2;255;255;255m\x1b[0J\x1b[38;2;0;0;0m44100 samples per second.  16 bits per sample.  1 audio "
    "channels.\n"
    "Channel 0: 1200 baud, AFSK 1200 & 2200 Hz, D, 44100 sample rate / 3.\n"
    "\n"
    "DECODED[1] 0:00.771 WB2OSZ-15 audio level = 53(26/26)     \n"
    "\x1b[38;2;0;192;0m[0] WB2OSZ-15>TEST:,The quick brown fox jumps over the lazy dog!  0001 of 0020\n"
    "\x1b[38;2;0;192;0m------\n"
    "U frame UI: p/f=0, No layer 3 protocol implemented., length = 20\n"
    " dest    TEST    0 c/r=1 res=3 last=0\n"
    " source  WB2OSZ 15 c/r=1 res=3 last=1\n"
    "  000:  a8 8a a6 a8 40 40 e0 ae 84 64 9e a6 b4 ff 03 f0  ....@@...d......\n"
    "  010:  2c 54 68 65                                      ,The\n"
    "------\n"
    "\n"
    "DECODED[2] 72:05.5 N0CALL audio level = 40(20/20)\n"
    "[0.2] N0CALL>TEST:x\n"
    "------\n"
    "  000:  41 42 43 30 31 32 33 34  35 36                    ABC0123\n"
    "------\n"
    "\n"
    "2 from /dev/stdin\n";

TEST(AtestOutput, FramesWithTheirPlaceWhateverTheChunks) {
    for (const int chunk : {1, 7, 4096}) {
        AtestOutput output(3);
        for (qsizetype at = 0; at < AtestPrinted.size(); at += chunk)
            output.feed(AtestPrinted.mid(at, chunk));
        output.finish();
        const std::vector<HeardFrame> frames = output.take();
        ASSERT_EQ(frames.size(), 2u) << "chunk " << chunk;
        EXPECT_EQ(frames[0].bytes.toHex(), QByteArray("a88aa6a84040e0ae84649ea6b4ff03f02c546865"));
        EXPECT_EQ(frames[0].offsetMs, 771);
        EXPECT_EQ(frames[0].profile, 3);
        // A dump cut by a blank at column 32 ends the frame's bytes: nothing of the text is taken.
        EXPECT_EQ(frames[1].bytes, QByteArray("ABC01234"));
        EXPECT_EQ(frames[1].offsetMs, 72 * 60000 + 5500);
        EXPECT_TRUE(output.lastWords().endsWith(QStringLiteral("2 from /dev/stdin")))
            << output.lastWords().toStdString();
    }
}

TEST(AtestOutput, FailureSaysAtestsLastLines) {
    AtestOutput output(0);
    output.feed("\x1b[38;2;255;0;0mThis is not a .WAV format file.");
    output.finish();
    EXPECT_TRUE(output.take().empty());
    EXPECT_EQ(output.lastWords(), QStringLiteral("This is not a .WAV format file."));
}

HeardFrame Heard(const char* bytes, qint64 ms, int profile) {
    return {QByteArray(bytes), ms, profile};
}

TEST(MergeHeard, EachTransmissionOnce) {
    const std::vector<HeardFrame> merged = MergeHeard({
        Heard("A", 1000, 0), Heard("A", 1004, 1), // one transmission, both runs
        Heard("B", 2000, 1),                      // only one run
        Heard("A", 6000, 0), Heard("A", 5990, 1), // A sent again later, heard by both
        Heard("C", 9000, 0), Heard("C", 9800, 0), // one run heard C twice: sent twice
        Heard("C", 9810, 1),                      // the second of them, by the other run
    });
    std::vector<std::pair<QByteArray, qint64>> got;
    got.reserve(merged.size());
    for (const HeardFrame& f : merged)
        got.emplace_back(f.bytes, f.offsetMs);
    const std::vector<std::pair<QByteArray, qint64>> expected = {
        {"A", 1000}, {"B", 2000}, {"A", 5990}, {"C", 9000}, {"C", 9800}};
    EXPECT_EQ(got, expected);
}

TEST(MergeHeard, SameBytesFartherApartThanATransmissionAreTwo) {
    EXPECT_EQ(MergeHeard({Heard("A", 0, 0), Heard("A", 1501, 1)}).size(), 2u);
    EXPECT_EQ(MergeHeard({Heard("A", 0, 0), Heard("A", 1500, 1)}).size(), 1u);
}

struct NameCase {
    const char* name;
    std::optional<qint64> startMs;
};

class StartFromName : public ::testing::TestWithParam<NameCase> {};

TEST_P(StartFromName, ReadsTheTimeInUtc) {
    EXPECT_EQ(StartFromFileName(QString::fromUtf8(GetParam().name)), GetParam().startMs) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, StartFromName,
    ::testing::Values(NameCase{"/rec/satnogs_10123456_2026-11-30T21-04-11.ogg", 1796072651000},
                      NameCase{"corvane-20261130-210411.wav", 1796072651000},
                      NameCase{"pass_20261130_210411.flac", 1796072651000},
                      NameCase{"pass-2026-11-30T21:04:11.wav", 1796072651000},
                      NameCase{"2026-11-30 210411.wav", 1796072651000},
                      // The folder's name is not the recording's.
                      NameCase{"/2026-11-30T21:04:11/pass.wav", std::nullopt},
                      NameCase{"pass.wav", std::nullopt},
                      NameCase{"satnogs_10123456_2026-02-30T21-04-11.ogg", std::nullopt}, // no such day
                      NameCase{"20261130-256011.wav", std::nullopt},                      // no such hour
                      NameCase{"12345678920261130-210411.wav", std::nullopt}));           // part of a number

TEST(ParseStartTime, IsoUtcWithOrWithoutOffset) {
    EXPECT_EQ(ParseStartTime(QStringLiteral("2026-11-30T21:04:11Z")), 1796072651000);
    EXPECT_EQ(ParseStartTime(QStringLiteral("2026-11-30T21:04:11")), 1796072651000);
    EXPECT_EQ(ParseStartTime(QStringLiteral("2026-11-30T22:04:11.250+01:00")), 1796072651250);
    EXPECT_EQ(ParseStartTime(QStringLiteral("2026-11-30 21:04:11")), std::nullopt);
    EXPECT_EQ(ParseStartTime(QStringLiteral("30.11.2026")), std::nullopt);
}

// The window's road: DecodeRecordingToLog on a worker, with progress and cancel.
class RecordingRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Module1 m;
        FakeWindowOps ops;
        ASSERT_TRUE(LoadCalibration(m, ops, QStringLiteral(CORVANE_SOURCE_DIR "/data/CorvaneCoef.csv")));
        for (int c = 0; c < ShownChannels; ++c)
            request.channelNames << m.Calib[std::size_t(c)].Name;
        request.calibrator = Calibrator(m.Calib);
        recording = dir.filePath(QStringLiteral("pass.wav"));
        ASSERT_TRUE(WriteSound(recording, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000,
                               Modulate(PassFrames(3), 48000).samples));
        request.recording = recording;
    }
    QTemporaryDir dir;
    QString recording;
    RecordingLogRequest request;
};

TEST_F(RecordingRoad, ProgressCountsTheAudioToItsEnd) {
    qint64 last = 0, total = 0;
    request.progress = [&](const LoadProgress& p) {
        if (p.phase == LoadProgress::Reading && p.path == recording) {
            EXPECT_GE(p.done, last);
            last = p.done;
            total = p.total;
        }
        return true;
    };
    const RecordingLogResult result = DecodeRecordingToLog(TextForms(QLocale::c()), request);
    ASSERT_EQ(result.status, RecordingLogResult::Done) << result.error.toStdString();
    EXPECT_EQ(result.heard, 4);
    EXPECT_EQ(result.stats.stored, 3);
    EXPECT_GT(total, 0);
    EXPECT_GT(last, 0);
}

TEST_F(RecordingRoad, CancelWritesNothing) {
    int calls = 0;
    request.progress = [&](const LoadProgress&) { return ++calls < 2; };
    const RecordingLogResult result = DecodeRecordingToLog(TextForms(QLocale::c()), request);
    EXPECT_EQ(result.status, RecordingLogResult::Stopped);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("pass.wav")});
}

// A signal that ends the program while the CSV is made takes the new log with the temporary
// files: a log without its CSV would make the next run refuse to replace it.
TEST_F(RecordingRoad, NewLogIsRemovedOnASignalUntilItsCsvIsWritten) {
    const QString log = dir.filePath(QStringLiteral("pass.kss"));
    request.progressIntervalMs = 0;
    std::optional<bool> goneOnSignal;
    request.progress = [&](const LoadProgress& p) {
        if (p.path == log && !goneOnSignal) {
            RemoveListedFilesNow(); // what the signal handler of corvane-decode does
            goneOnSignal = !QFile::exists(log);
        }
        return true;
    };
    DecodeRecordingToLog(TextForms(QLocale::c()), request);
    ASSERT_TRUE(goneOnSignal.has_value());
    EXPECT_TRUE(*goneOnSignal);
}

// What a signal handler saw when it ran: only async-signal-safe calls in it.
volatile std::sig_atomic_t HandlerRan = 0, LogThere = 0, CsvThere = 0;
char LogPath[4096], CsvPath[4096];
void NoteWhatIsThere(int) {
    HandlerRan = 1;
    RemoveListedFilesNow(); // what the signal handler of corvane-decode does before it ends
    LogThere = ::access(LogPath, F_OK) == 0;
    CsvThere = ::access(CsvPath, F_OK) == 0;
}

// A signal that comes while the CSV is written waits until the log and its CSV are both whole:
// taken between the CSV's commit and the log's leaving the removal list, it left the CSV alone.
TEST_F(RecordingRoad, ASignalWhileTheCsvIsWrittenWaitsUntilTheLogAndItsCsvAreWhole) {
    std::strncpy(LogPath, QFile::encodeName(dir.filePath(QStringLiteral("pass.kss"))).constData(),
                 sizeof LogPath - 1);
    std::strncpy(CsvPath, QFile::encodeName(dir.filePath(QStringLiteral("pass.csv"))).constData(),
                 sizeof CsvPath - 1);
    const QString log = dir.filePath(QStringLiteral("pass.kss"));
    HandlerRan = 0;
    LogThere = 0;
    CsvThere = 0;
    struct sigaction action {};
    struct sigaction old {};
    action.sa_handler = &NoteWhatIsThere;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGTERM, &action, &old), 0);
    request.progressIntervalMs = 0;
    bool raised = false;
    request.progress = [&](const LoadProgress& p) {
        if (p.path == log && !raised) { // the new log read back into its CSV
            raised = true;
            ::raise(SIGTERM); // to this thread, which writes the CSV
            EXPECT_EQ(HandlerRan, 0) << "the signal is held while the CSV is written";
        }
        return true;
    };
    const RecordingLogResult result = DecodeRecordingToLog(TextForms(QLocale::c()), request);
    ::sigaction(SIGTERM, &old, nullptr);
    ASSERT_TRUE(raised);
    EXPECT_EQ(result.status, RecordingLogResult::Done) << result.error.toStdString();
    EXPECT_EQ(HandlerRan, 1);
    EXPECT_EQ(LogThere, 1);
    EXPECT_EQ(CsvThere, 1);
}

} // namespace
} // namespace corvane
