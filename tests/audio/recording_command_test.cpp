// corvane-decode --audio on recordings the test makes: every format, rate and channel layout
// decodes to the frames the audio was made from, with the time each was heard where the start is
// known; bad recordings fail with one line and leave nothing beside them.

#include "audio_kit.h"
#include "timestamps.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace corvane {
namespace {

using namespace corvane::testing;

// Milliseconds since the Unix epoch. Every dated name in the table below spells this same instant,
// so each dated case expects the same start.
constexpr qint64 Nov30 = 1796072651000; // 2026-11-30T21:04:11Z

// One row of the table: the name to write the recording under, the libsndfile format, rate and
// channel count to write it with, and the start its name should yield.
struct RecordingCase {
    const char* label;
    const char* file;
    int format;
    int rate;
    int channels;
    // A nullopt here means the log must carry no timestamp frames and the run must report the
    // start as unknown.
    std::optional<qint64> startMs; // what the name says
};

// Lets gtest print a case by its label instead of dumping the struct's bytes.
void PrintTo(const RecordingCase& c, std::ostream* os) {
    *os << c.label;
}

class RecordingTable : public ::testing::TestWithParam<RecordingCase> {
protected:
    // Each test gets its own directory, deleted with the fixture, so the logs and CSVs of
    // different cases never meet.
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    // The CSV corvane-decode writes for the KISS log of the frames.
    QByteArray csvOfLog(const std::vector<QByteArray>& frames) {
        // The reference log goes in a subfolder. Several cases write their own pass.kss and
        // pass.csv beside the recording in the top folder, and the two must not collide.
        QDir(dir.path()).mkdir(QStringLiteral("log"));
        const QString log = WriteFile(path(QStringLiteral("log/pass.kss")), KissLog(frames));
        // The expected CSV comes from corvane-decode itself, run on a plain KISS log of the same
        // frames. The final check therefore compares the audio path against the log path, not
        // against fixed text.
        EXPECT_EQ(RunDecode({log}).status, 0);
        return ReadFile(path(QStringLiteral("log/pass.csv")));
    }
};

TEST_P(RecordingTable, DecodesToTheFramesOfTheAudioAndTheirTimes) {
    const RecordingCase c = GetParam();
    // Four telemetry frames, plus the other station's packet after the second, make five
    // transmissions. That is why the summary must say 5 frames heard and 4 telemetry frames.
    const std::vector<QByteArray> frames = PassFrames(4);
    const Modulated audio = Modulate(frames, c.rate);
    const QString recording = path(QString::fromLatin1(c.file));
    // With the default signal index 0, the stereo cases carry the frames on the left channel and
    // silence on the right.
    ASSERT_TRUE(WriteSound(recording, c.format, c.rate, audio.samples, c.channels));

    const DecodeRun run = RunDecode({QStringLiteral("--audio"), recording});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral(": 5 frames heard, 4 telemetry frames, ")))
        << run.out.toStdString();
    EXPECT_EQ(run.out.contains(QStringLiteral("(left channel of 2)")), c.channels == 2)
        << run.out.toStdString();

    // section(..., 0, -2) drops only the text after the last dot. The log and CSV are looked for
    // under the recording's name without its extension.
    const QString stem = path(QString::fromLatin1(c.file).section(QLatin1Char('.'), 0, -2));
    const QByteArray log = ReadFile(stem + QStringLiteral(".kss"));
    if (!c.startMs) {
        EXPECT_EQ(log, KissLog(frames)); // no timestamp frames at all
        EXPECT_TRUE(run.out.contains(QStringLiteral("start unknown"))) << run.out.toStdString();
    } else {
        // Every frame must have its timestamp frame, and once these are split off, the rest must
        // be byte for byte the plain KISS log.
        const Unstamped split = SplitTimestamps(log);
        EXPECT_TRUE(split.everyFrameStamped);
        EXPECT_EQ(split.frames, KissLog(frames));
        ASSERT_EQ(split.times.size(), audio.endsMs.size());
        // Each stamp is the start plus where that frame's transmission ends in the audio, within
        // one second. For example, a frame ending 1200 ms in is expected near Nov30 + 1200.
        for (std::size_t i = 0; i < split.times.size(); ++i)
            EXPECT_NEAR(double(split.times[i]), double(*c.startMs + audio.endsMs[i]), 1000.0)
                << "frame " << i;
    }
    // A CSV made from the audio must equal the CSV made from the KISS log: decoding from audio may
    // lose nothing the telemetry rows need.
    EXPECT_EQ(ReadFile(stem + QStringLiteral(".csv")), csvOfLog(frames));
}

// The cases span 8000 to 192000 Hz; 8-, 16-, 24- and 32-bit PCM, float, FLAC and Vorbis; and mono
// and stereo. The lambda names each test after its label.
INSTANTIATE_TEST_SUITE_P(
    FormatsRatesChannelsNames, RecordingTable,
    ::testing::Values(
        RecordingCase{"Wav16Mono48k", "pass.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, std::nullopt},
        RecordingCase{"Wav24StereoSatnogs", "satnogs_10123456_2026-11-30T21-04-11.wav",
                      SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, Nov30},
        RecordingCase{"Wav32CompactTime", "corvane-20261130-210411.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32,
                      22050, 1, Nov30},
        RecordingCase{"WavFloatIsoTime", "pass 2026-11-30T21:04:11.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                      96000, 1, Nov30},
        RecordingCase{"WavU8At8k", "low.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1, std::nullopt},
        RecordingCase{"Wav16At192k", "high.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 192000, 1, std::nullopt},
        RecordingCase{"FlacMono16k", "pass.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16000, 1, std::nullopt},
        RecordingCase{"OggStereoSatnogs", "satnogs_10123456_2026-11-30T21-04-11.ogg",
                      SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 2, Nov30},
        // The extension says nothing: libsndfile reads the content.
        RecordingCase{"FlacNamedWav", "pass.wav", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 1, std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RecordingTable, StartGivenOverridesTheName) {
    const std::vector<QByteArray> frames = PassFrames(1);
    const Modulated audio = Modulate(frames, 48000);
    const QString recording = path(QStringLiteral("corvane-20261130-210411.wav"));
    ASSERT_TRUE(WriteSound(recording, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, audio.samples));
    // The +02:00 offset makes --start resolve to 1796079600000 ms, which is 6949000 ms after what
    // the name encodes. Stamps taken from the name would miss the one-second tolerance.
    const DecodeRun run = RunDecode({QStringLiteral("--audio"), QStringLiteral("--start"),
                                     QStringLiteral("2026-12-01T01:00:00+02:00"), recording});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const Unstamped split = SplitTimestamps(ReadFile(path(QStringLiteral("corvane-20261130-210411.kss"))));
    ASSERT_EQ(split.times.size(), 1u);
    EXPECT_NEAR(double(split.times[0]), double(1796079600000 + audio.endsMs[0]), 1000.0); // 2026-11-30T23:00Z
}

} // namespace
} // namespace corvane
