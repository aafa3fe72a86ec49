// Recordings that cannot be decoded, and the runs that must not start: one line naming the file,
// exit status 1 (2 for a usage error), and nothing written beside the recording.

#include "audio_kit.h"
#include "signal_process.h"
#include "sqlite_rows.h"
#include "timestamps.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace corvane {
namespace {

using namespace corvane::testing;

// 16-bit PCM WAV, the format written unless a case asks for another.
constexpr int Wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// Each folder is a fresh temporary directory, removed when the folder goes out of scope. Cases
// build their recordings in it, and the tests compare its listing before and after a run.
class RecordingFolder {
public:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    // Hidden and System are included so that a leftover dotfile, or a special entry such as a
    // broken link, still shows up in the before-and-after comparisons.
    QStringList names() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    // A clean recording of frames at rate, truncated to keep bytes when keep > 0.
    QString record(const QString& name, int rate, int format = Wav16, qint64 keep = 0) {
        // The recording holds three telemetry frames and the other station's packet, modulated at
        // the given rate.
        const QString file = path(name);
        EXPECT_TRUE(WriteSound(file, format, rate, Modulate(PassFrames(3), rate).samples));
        // Truncation rewrites the file with only its first keep bytes, so it ends partway through
        // its audio. At 16-bit mono 48000 Hz, 100000 bytes is a little over one second of samples.
        if (keep > 0) WriteFile(file, ReadFile(file).left(keep));
        return file;
    }
};

// One undecodable recording. make builds it in the folder and returns its path, options go before
// --audio, and says is text the single error line must contain.
struct BadCase {
    const char* label;
    std::function<QString(RecordingFolder&)> make; // makes the recording, returns its path
    QStringList options;
    const char* says;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.label;
}

class BadRecording : public ::testing::TestWithParam<BadCase> {};

// The folder is listed after make, so the final check proves the run itself added or removed no
// entry.
TEST_P(BadRecording, OneLineNamingItStatusOneNothingWritten) {
    RecordingFolder folder;
    const QString recording = GetParam().make(folder);
    const QStringList before = folder.names();
    // RunDecode puts --calibration first, then these options, then --audio and the recording.
    const DecodeRun run = RunDecode(GetParam().options + QStringList{QStringLiteral("--audio"), recording});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    // Exactly one newline on stderr and an empty stdout: a failure is one line and nothing else.
    EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(recording)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromLatin1(GetParam().says))) << run.err.toStdString();
    EXPECT_EQ(folder.names(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, BadRecording,
    ::testing::Values(
        BadCase{"NoAudio",
                [](RecordingFolder& f) {
                    // 4000 copies of one byte: there is no header libsndfile recognises, so the
                    // file is refused before any audio is read.
                    return WriteFile(f.path(QStringLiteral("pass.wav")), QByteArray(4000, '\x5a'));
                },
                {},
                "no audio file that libsndfile reads"},
        BadCase{"Empty",
                [](RecordingFolder& f) { return WriteFile(f.path(QStringLiteral("pass.ogg")), {}); },
                {},
                "no audio file"},
        BadCase{"WavCutShort",
                [](RecordingFolder& f) { return f.record(QStringLiteral("pass.wav"), 48000, Wav16, 100000); },
                {},
                "cut short"},
        BadCase{"FlacCutShort",
                [](RecordingFolder& f) {
                    // The compressed formats are cut at 20000 bytes, a fifth of the WAV cut, so
                    // the file ends inside the encoded stream.
                    return f.record(QStringLiteral("pass.flac"), 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                                    20000);
                },
                {},
                "cut short"},
        BadCase{"OggCutShort",
                [](RecordingFolder& f) {
                    // The same cut as FLAC, applied to Vorbis inside Ogg.
                    return f.record(QStringLiteral("pass.ogg"), 48000, SF_FORMAT_OGG | SF_FORMAT_VORBIS,
                                    20000);
                },
                {},
                "cut short"},
        BadCase{"Silent",
                [](RecordingFolder& f) {
                    const QString file = f.path(QStringLiteral("pass.wav"));
                    // 48000 * 3 = 144000 zero samples: a well-formed three-second file with
                    // nothing to hear.
                    WriteSound(file, Wav16, 48000, std::vector<std::int16_t>(48000 * 3, 0));
                    return file;
                },
                {},
                "it is silent"},
        // The signal on the right channel: the left one, which is decoded, is silent.
        BadCase{"SignalOnlyRight",
                [](RecordingFolder& f) {
                    const QString file = f.path(QStringLiteral("pass.wav"));
                    // With channels 2 and signal 1, the frames are written at every odd
                    // interleaved index. The even, left-channel indices stay zero, and the left
                    // channel is the one decoded.
                    WriteSound(file, Wav16, 48000, Modulate(PassFrames(1), 48000).samples, 2, 1);
                    return file;
                },
                {},
                "it is silent"},
        BadCase{"WrongBaud",
                [](RecordingFolder& f) { return f.record(QStringLiteral("pass.wav"), 48000); },
                {QStringLiteral("--baud"), QStringLiteral("9600")},
                "no frame heard at 9600 baud"},
        BadCase{"RateTooLowFor9600",
                [](RecordingFolder& f) { return f.record(QStringLiteral("pass.wav"), 8000); },
                {QStringLiteral("--baud"), QStringLiteral("9600")},
                "9600 baud needs a sample rate of 19200 Hz"},
        BadCase{"RateBelow8k",
                [](RecordingFolder& f) { return f.record(QStringLiteral("pass.wav"), 6000); },
                {},
                "sample rate of 6000 Hz is outside 8000 to 192000 Hz"},
        // A log beside the recording may be the station's own recording of the pass.
        BadCase{"LogExists",
                [](RecordingFolder& f) {
                    // The existing log is the only reason for the refusal. The recording beside it
                    // is a good one, so any other failure would not match the expected text.
                    WriteFile(f.path(QStringLiteral("pass.kss")), QByteArray("\xc0\x00station's own\xc0"));
                    return f.record(QStringLiteral("pass.wav"), 48000);
                },
                {},
                "a log is never replaced"}),
    [](const auto& info) { return std::string(info.param.label); });

// The failure list only checks that names did not change; this test also checks that the existing
// log's bytes are untouched.
TEST(RecordingFailure, ExistingLogIsLeftAsItWas) {
    RecordingFolder folder;
    const QByteArray own("\xc0\x00station's own\xc0");
    WriteFile(folder.path(QStringLiteral("pass.kss")), own);
    const QString recording = folder.record(QStringLiteral("pass.wav"), 48000);
    EXPECT_EQ(RunDecode({QStringLiteral("--audio"), recording}).status, 1);
    EXPECT_EQ(ReadFile(folder.path(QStringLiteral("pass.kss"))), own);
}

// A link at the log's or the CSV's place (planted in a shared folder) is refused before the audio
// is decoded, in a line that names it: neither the file it points to nor the folder gets anything.
TEST(RecordingFailure, TargetThatIsALinkIsRefused) {
    // Each pass uses a fresh folder, once with the link at the log's place and once at the CSV's.
    for (const QString& target : {QStringLiteral("pass.kss"), QStringLiteral("pass.csv")}) {
        RecordingFolder folder;
        QTemporaryDir elsewhere;
        // The file behind the link lives in another directory, so any write through the link would
        // show up as changed content.
        const QString victim = WriteFile(elsewhere.filePath(QStringLiteral("mine.txt")), "keep me");
        // QFile::link creates a symbolic link named after the target, pointing at the file
        // elsewhere.
        ASSERT_TRUE(QFile::link(victim, folder.path(target)));
        const QString recording = folder.record(QStringLiteral("pass.wav"), 48000);
        const DecodeRun run = RunDecode({QStringLiteral("--audio"), recording});
        EXPECT_EQ(run.status, 1);
        // The message must start with the link's path, so the refusal is the first and only thing
        // the run reports.
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("Cannot write ") + folder.path(target) +
                                       QStringLiteral(": it is a symbolic link")))
            << run.err.toStdString();
        EXPECT_EQ(ReadFile(victim), QByteArray("keep me"));
        // Sorted to match the name order entryList returns. The link and the recording must be the
        // whole listing: no temporary file is left either.
        QStringList expected{target, QStringLiteral("pass.wav")};
        expected.sort();
        EXPECT_EQ(folder.names(), expected);
    }
}

// The bad file comes first on the command line. The run must go on to the good one, and the exit
// status must still report the failure.
TEST(RecordingFailure, OneBadRecordingDoesNotStopTheOthers) {
    RecordingFolder folder;
    const QString bad = WriteFile(folder.path(QStringLiteral("bad.wav")), QByteArray(100, 'x'));
    const QString good = folder.record(QStringLiteral("good.wav"), 48000);
    const DecodeRun run = RunDecode({QStringLiteral("--audio"), bad, good});
    EXPECT_EQ(run.status, 1);
    // The good recording has three telemetry frames and the other packet, so its summary line says
    // 4 frames heard and 3 telemetry frames.
    EXPECT_TRUE(run.out.startsWith(good + QStringLiteral(": 4 frames heard, 3 telemetry frames")))
        << run.out.toStdString();
    EXPECT_TRUE(QFile::exists(folder.path(QStringLiteral("good.kss"))));
    // The bad recording gets no log, while the good one beside it does.
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("bad.kss"))));
}

struct UsageCase {
    const char* label;
    QStringList arguments; // "REC" stands for a good recording
    const char* says;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.label;
}

class AudioUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(AudioUsage, StatusTwoBeforeAnythingIsRead) {
    RecordingFolder folder;
    // The recording is valid but at 8000 Hz. A case that slipped past the usage checks would then
    // fail in decoding with status 1, not the 2 expected here.
    const QString recording = folder.record(QStringLiteral("pass.wav"), 8000);
    QStringList arguments = GetParam().arguments;
    // Each whole-argument placeholder becomes a real path. StartForTwo lists REC twice, and both
    // copies become the same recording.
    arguments.replaceInStrings(QStringLiteral("REC"), recording);
    // DB becomes a database path that does not exist yet; the final listing shows it was never
    // created.
    arguments.replaceInStrings(QStringLiteral("DB"), folder.path(QStringLiteral("station.sqlite")));
    const DecodeRun run = RunDecode(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains(QString::fromLatin1(GetParam().says))) << run.err.toStdString();
    // Only the recording remains: a usage error writes no log, CSV or archive.
    EXPECT_EQ(folder.names(), QStringList{QStringLiteral("pass.wav")});
}

INSTANTIATE_TEST_SUITE_P(
    Options, AudioUsage,
    ::testing::Values(
        UsageCase{"NoRecording", {"--audio"}, "--audio needs a recording"},
        UsageCase{"Baud4800", {"--audio", "--baud", "4800", "REC"}, "Bad --baud 4800"},
        UsageCase{"StartNoTime", {"--audio", "--start", "yesterday", "REC"}, "Bad --start yesterday"},
        UsageCase{"StartNoDay", {"--audio", "--start", "2026-02-30T10:00:00Z", "REC"}, "Bad --start"},
        UsageCase{"StartForTwo",
                  {"--audio", "--start", "2026-11-30T21:04:11Z", "REC", "REC"},
                  "--start is when one recording began"},
        UsageCase{"BaudWithoutAudio", {"--baud", "9600", "REC"}, "--baud and --start go with --audio"},
        UsageCase{"WithImport", {"--audio", "--archive", "DB", "--import", "REC"}, "--import is a run"},
        UsageCase{"WithListen", {"--audio", "--listen", "127.0.0.1:8001", "REC"}, "--listen is a run"}),
    [](const auto& info) { return std::string(info.param.label); });

// Without Dire Wolf the run says which package to install, before it reads anything.
TEST(AudioSetup, WithoutDireWolfSaysWhichPackage) {
    RecordingFolder folder;
    const QString recording = folder.record(QStringLiteral("pass.wav"), 8000);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // PATH names a directory that was never created, so no program can be found through it.
    environment.insert(QStringLiteral("PATH"), folder.path(QStringLiteral("no-programs")));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CORVANE_DECODE), {QStringLiteral("--calibration"),
                                                   QStringLiteral(CORVANE_SOURCE_DIR "/data/CorvaneCoef.csv"),
                                                   QStringLiteral("--audio"), recording});
    // A shorter wait than RunDecode's, since the run must stop before any decoding.
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("install the Debian package direwolf"));
    // The missing decoder is found before anything is written beside the recording.
    EXPECT_EQ(folder.names(), QStringList{QStringLiteral("pass.wav")});
}

TEST(AudioArchive, FramesGoInWithTheTimeTheyWereHeard) {
    RecordingFolder folder;
    const Modulated audio = Modulate(PassFrames(3), 48000);
    // The satnogs-style name supplies the start, so the archived times can be checked against it.
    const QString recording = folder.path(QStringLiteral("satnogs_10123456_2026-11-30T21-04-11.wav"));
    ASSERT_TRUE(WriteSound(recording, Wav16, 48000, audio.samples));
    const QString archive = folder.path(QStringLiteral("station.sqlite"));
    const DecodeRun run =
        RunDecode({QStringLiteral("--archive"), archive, QStringLiteral("--audio"), recording});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Exactly one line of output for the single recording, even with --archive.
    EXPECT_EQ(run.out.count(QLatin1Char('\n')), 1) << run.out.toStdString(); // one line a recording
    EXPECT_TRUE(run.out.contains(QStringLiteral("3 telemetry frames added, 0 duplicates skipped")))
        << run.out.toStdString();
    const auto received =
        ReadRows<qint64>(archive, QStringLiteral("SELECT received_ms FROM frame ORDER BY received_ms"),
                         [](const QSqlQuery& q) { return q.value(0).toLongLong(); });
    // The telemetry frames are the 1st, 2nd and 4th transmissions (the 3rd is another station's).
    ASSERT_EQ(received.size(), 3u);
    // The instant the recording's name encodes.
    const qint64 start = 1796072651000; // 2026-11-30T21:04:11Z
    EXPECT_NEAR(double(received[0]), double(start + audio.endsMs[0]), 1000.0);
    EXPECT_NEAR(double(received[1]), double(start + audio.endsMs[1]), 1000.0);
    EXPECT_NEAR(double(received[2]), double(start + audio.endsMs[3]), 1000.0);
}

// Ctrl-C at any moment of a long decode leaves the recording alone and no partial or temporary
// file beside it: either nothing, or the log and its CSV whole.
TEST(AudioSignal, InterruptLeavesNoPartialLog) {
    // Twelve copies of a five-transmission pass give 60 frames: audio long enough that a signal at
    // 150, 600 or 1200 ms can land in different phases of the run.
    std::vector<QByteArray> frames;
    for (int i = 0; i < 12; ++i)
        for (const QByteArray& f : PassFrames(4))
            frames.push_back(f);
    const std::vector<std::int16_t> samples = Modulate(frames, 48000).samples;
    // Each delay gets a fresh folder and a fresh process, so one run's leftovers cannot hide
    // another's.
    for (const int afterMs : {150, 600, 1200}) {
        RecordingFolder folder;
        const QString recording = folder.path(QStringLiteral("pass.wav"));
        ASSERT_TRUE(WriteSound(recording, Wav16, 48000, samples));
        QProcess process;
        process.start(QStringLiteral(CORVANE_DECODE),
                      {QStringLiteral("--calibration"),
                       QStringLiteral(CORVANE_SOURCE_DIR "/data/CorvaneCoef.csv"), QStringLiteral("--audio"),
                       recording});
        ASSERT_TRUE(process.waitForStarted());
        QTest::qWait(afterMs);
        testing::SignalProcess(process, SIGINT); // unless the decode has ended already
        // Either the process had already ended or it must end within 30 s of the signal; a hang
        // fails here.
        ASSERT_TRUE(process.state() == QProcess::NotRunning || process.waitForFinished(30000));
        const QStringList names = folder.names();
        // Only two outcomes are allowed: the recording alone, or the recording with a complete log
        // and CSV. Any temporary or partial file makes the listing differ.
        EXPECT_TRUE(names == QStringList{QStringLiteral("pass.wav")} ||
                    names == (QStringList{QStringLiteral("pass.csv"), QStringLiteral("pass.kss"),
                                          QStringLiteral("pass.wav")}))
            << names.join(QLatin1Char(' ')).toStdString() << " after " << afterMs << " ms";
        if (names.contains(QStringLiteral("pass.kss"))) {
            // The name carries no start, so a kept log must be exactly the plain KISS log of all
            // 60 frames, none lost to the interruption.
            EXPECT_EQ(ReadFile(folder.path(QStringLiteral("pass.kss"))), KissLog(frames));
        }
    }
}

} // namespace
} // namespace corvane
