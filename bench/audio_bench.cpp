// corvane-decode --audio against Dire Wolf's atest with its default settings on the same audio:
// frames decoded on noisy passes (1200 AFSK from the project's modulator and from gen_packets,
// 9600 G3RUH from gen_packets, with white noise added), each demodulator profile alone and the
// runs merged, then the speed on a clean 1200 AFSK pass at 48 kHz, alone and with several files.
// Prints tables for docs/performance.md.

#include "afsk_modulator.h"
#include "atest_output.h"
#include "recording_decoder.h"
#include "sample_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

namespace {

using namespace corvane;
using Samples = std::vector<std::int16_t>;
constexpr int Rate = 48000;

// Builds n short telemetry frames whose channel readings differ from frame to frame. Channel c of
// frame i reads (c*37 + i*11) mod 256, so channel 3 of frame 2 reads (111 + 22) % 256 = 133. Each
// frame's time is 10 after the previous one, and mid(1) drops each frame's first byte.
std::vector<QByteArray> Frames(int n) {
    std::vector<QByteArray> frames;
    for (int i = 0; i < n; ++i) {
        std::vector<std::pair<int, int>> raw;
        raw.reserve(samplelog::ShortFrameChannels);
        for (int c = 0; c < samplelog::ShortFrameChannels; ++c)
            raw.push_back({c, (c * 37 + i * 11) % 256});
        frames.push_back(samplelog::TelemetryFrame(1254730530u + 10u * std::uint32_t(i), raw).mid(1));
    }
    return frames;
}

// Modulates the frames at Rate and copies the returned bytes into 16-bit samples, two bytes each
// in host byte order. Halving the size drops an odd trailing byte.
Samples Afsk(const std::vector<QByteArray>& frames) {
    radiotools::AfskOptions options;
    options.sampleRate = Rate;
    const QByteArray bytes = radiotools::AfskAudio(frames, options);
    Samples s(std::size_t(bytes.size() / 2));
    std::memcpy(s.data(), bytes.constData(), s.size() * 2);
    return s;
}

// Reads one short per sound-file frame, which is one per sample for mono files such as those
// WriteWav writes. The buffer is sized before sf_open's result is checked.
Samples ReadWav(const QString& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    Samples s(std::size_t(info.frames));
    if (f) {
        sf_readf_short(f, s.data(), info.frames);
        sf_close(f);
    }
    return s;
}

// Mono 16-bit PCM at Rate is the form in which every decoder here (atest, gr_satellites,
// DecodeRecording) is handed the same audio.
void WriteWav(const QString& path, const Samples& s) {
    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    sf_writef_short(f, s.data(), sf_count_t(s.size()));
    sf_close(f);
}

// White Gaussian noise of the given RMS (full scale 32767), the same for the same seed.
Samples WithNoise(const Samples& clean, double rms, unsigned seed) {
    // Each sum is rounded and clamped to the 16-bit range, so loud noise saturates rather than
    // wrapping: 30000 + 5000 becomes 32767.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, rms);
    Samples out(clean.size());
    for (std::size_t i = 0; i < clean.size(); ++i)
        out[i] = std::int16_t(std::clamp(std::lround(clean[i] + noise(random)), -32768L, 32767L));
    return out;
}

// Frames atest heard with these options (besides -B and -h) on the file.
std::size_t AtestFrames(int baud, const QStringList& options, const QString& wav) {
    // Merging stdout and stderr lets AtestOutput parse everything atest prints. The wait has no
    // timeout, so a hung atest stalls the benchmark.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStandardPaths::findExecutable(QStringLiteral("atest")),
            AtestArguments(baud, {QString(), options}, wav));
    p.waitForFinished(-1);
    // The count is the number of frames AtestOutput has gathered once finish() has flushed what it
    // still held.
    AtestOutput output(0);
    output.feed(p.readAll());
    output.finish();
    return output.take().size();
}

// gr-satellites' AX.25 decoder for a generic satellite of this baud (AFSK 1200/2200 Hz, or
// G3RUH FSK); nothing when it is not installed.
std::optional<std::size_t> GrSatellitesFrames(int baud, const QString& wav) {
    // Returns nothing before writing any file when gr_satellites is not on the search path.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gr_satellites"));
    if (program.isEmpty()) return std::nullopt;
    // The satellite description sits beside the audio, with .yml appended to its name.
    const QString yml = wav + QStringLiteral(".yml");
    QFile file(yml);
    if (!file.open(QIODevice::WriteOnly)) return std::nullopt;
    file.write(baud == 1200
                   ? "name: AFSK1200\nnorad: 99999\ndata:\n  &tlm Telemetry:\n    unknown\n"
                     "transmitters:\n  1k2 AFSK downlink:\n    frequency: 145.825e+6\n    modulation: AFSK\n"
                     "    baudrate: 1200\n    af_carrier: 1700\n    deviation: 500\n    framing: AX.25\n"
                     "    data:\n    - *tlm\n"
                   : "name: FSK9600\nnorad: 99999\ndata:\n  &tlm Telemetry:\n    unknown\n"
                     "transmitters:\n  9k6 FSK downlink:\n    frequency: 435.0e+6\n    modulation: FSK\n"
                     "    baudrate: 9600\n    framing: AX.25 G3RUH\n    data:\n    - *tlm\n");
    file.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, {yml, QStringLiteral("--wavfile"), wav, QStringLiteral("--hexdump")});
    p.waitForFinished(-1);
    // Counts the occurrences of "pdu length =" in the merged output, each taken as one decoded
    // frame.
    return std::size_t(p.readAll().count("pdu length ="));
}

std::size_t OurFrames(int baud, const QString& wav) {
    // On failure the error is printed under the row being built, and the frames decoded so far are
    // still counted.
    const DecodedRecording r = DecodeRecording({wav, baud});
    if (r.status != DecodedRecording::Done) std::printf("  (%s)\n", qPrintable(r.error));
    return r.frames.size();
}

// One table row: label, frames sent, atest with defaults, then atest with each profile's arguments
// in ProfilesFor order, gr_satellites, and our count in bold. The flush shows each row as soon as
// its slow decoders finish.
void CompareRow(int baud, const QString& label, const QString& wav, std::size_t sent) {
    std::printf("| %-28s | %4zu | %6zu |", qPrintable(label), sent, AtestFrames(baud, {}, wav));
    for (const DemodulatorProfile& profile : ProfilesFor(baud, Rate))
        std::printf(" %6zu |", AtestFrames(baud, profile.arguments, wav));
    const auto gr = GrSatellitesFrames(baud, wav);
    std::printf(" %s |", gr ? qPrintable(QString::number(*gr)) : "not installed");
    std::printf(" **%zu** |\n", OurFrames(baud, wav));
    std::fflush(stdout);
}

// Columns must match CompareRow: five fixed ones (audio, sent, atest default, gr_satellites, ours)
// plus one per profile. That is four fixed separators up front, one per profile, and one more at
// the end.
void Header(int baud) {
    std::printf("\n%d baud: frames decoded\n\n| audio | sent | atest default |", baud);
    for (const DemodulatorProfile& profile : ProfilesFor(baud, Rate))
        std::printf(" %s alone |", qPrintable(profile.name));
    std::printf(" gr_satellites | corvane-decode --audio |\n|---|---|---|---|");
    for (std::size_t i = 0; i < ProfilesFor(baud, Rate).size(); ++i)
        std::printf("---|");
    std::printf("---|\n");
}

// gen_packets' own test frames at baud with noise rising from frame to frame (-n), 48 kHz.
QString GenPackets(const QTemporaryDir& dir, int baud, int count) {
    // gen_packets writes count frames at the given baud and Rate to gen-<baud>.wav in the
    // temporary folder. Its exit status is not read.
    const QString wav = dir.filePath(QStringLiteral("gen-%1.wav").arg(baud));
    QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("gen_packets")),
                      {QStringLiteral("-B"), QString::number(baud), QStringLiteral("-r"),
                       QString::number(Rate), QStringLiteral("-n"), QString::number(count),
                       QStringLiteral("-o"), wav});
    return wav;
}

void NoisyPasses(const QTemporaryDir& dir) {
    // Our modulator's 60 frames come first, at six noise levels. Seed 7 is used throughout, so
    // only the level changes between rows.
    constexpr int Sent = 60;
    const Samples clean = Afsk(Frames(Sent));
    Header(1200);
    // Levels are RMS on a full scale of 32767, so 3000 is about 9% of full scale.
    for (const double rms : {0.0, 3000.0, 4500.0, 6000.0, 7500.0, 9000.0}) {
        const QString wav = dir.filePath(QStringLiteral("afsk-%1.wav").arg(rms));
        WriteWav(wav, WithNoise(clean, rms, 7));
        CompareRow(1200, QStringLiteral("corvane-afsk, noise RMS %1").arg(rms), wav, Sent);
    }
    // gen_packets' audio already carries its own rising noise. The added noise comes on top of it,
    // with seed 11 at 1200 baud and seed 13 at 9600.
    const Samples gen1200 = ReadWav(GenPackets(dir, 1200, 100));
    for (const double rms : {0.0, 1500.0, 3000.0}) {
        const QString wav = dir.filePath(QStringLiteral("gen1200-%1.wav").arg(rms));
        WriteWav(wav, WithNoise(gen1200, rms, 11));
        CompareRow(1200, QStringLiteral("gen_packets -n 100, +RMS %1").arg(rms), wav, 100);
    }
    Header(9600);
    const Samples gen9600 = ReadWav(GenPackets(dir, 9600, 100));
    for (const double rms : {0.0, 1500.0, 3000.0, 4500.0}) {
        const QString wav = dir.filePath(QStringLiteral("gen9600-%1.wav").arg(rms));
        WriteWav(wav, WithNoise(gen9600, rms, 13));
        CompareRow(9600, QStringLiteral("gen_packets -n 100, +RMS %1").arg(rms), wav, 100);
    }
}

// Nanoseconds since the timer started, in seconds.
double Seconds(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e9;
}

void Speed(const QTemporaryDir& dir) {
    // About ten minutes of a busy pass: 1200 AFSK, mono, 48 kHz, light noise.
    const Samples pass = WithNoise(Afsk(Frames(400)), 1500.0, 3);
    // The audio length follows from the sample count: 28,800,000 samples at 48000 Hz would be 600
    // s.
    const double seconds = double(pass.size()) / Rate;
    std::printf("\nSpeed, 1200 AFSK mono 48 kHz, %.0f s of audio a file\n\n", seconds);
    std::printf("| run | wall s | times real time |\n|---|---|---|\n");
    QStringList wavs;
    // Four identical copies of the pass, so the four-file run decodes as much audio as four
    // passes.
    for (int i = 0; i < 4; ++i) {
        wavs << dir.filePath(QStringLiteral("speed-%1.wav").arg(i));
        WriteWav(wavs.last(), pass);
    }
    // Each run alone, one core: the two together take as long when each has a core of its own.
    std::vector<DemodulatorProfile> alone = ProfilesFor(1200, Rate);
    // A profile with no arguments is put first, so atest with its defaults is timed before the
    // profiles. Its empty arguments print as "with its defaults".
    alone.insert(alone.begin(), DemodulatorProfile{QStringLiteral("default"), {}});
    for (const DemodulatorProfile& profile : alone) {
        QElapsedTimer clock;
        clock.start();
        // Only the first file is decoded, and its frame count is discarded: only the wall time is
        // wanted.
        AtestFrames(1200, profile.arguments, wavs.first());
        const double wall = Seconds(clock);
        const QString options = profile.arguments.isEmpty() ? QStringLiteral("with its defaults")
                                                            : profile.arguments.join(QLatin1Char(' '));
        // Times real time is audio seconds over wall seconds: 600 s of audio in 3 s prints 200.0.
        std::printf("| atest %s alone | %.2f | %.1f |\n", qPrintable(options), wall, seconds / wall);
    }
    for (const int files : {1, 4}) {
        QElapsedTimer clock;
        clock.start();
        // The files are handed to DecodeRecording one after another. With four files the audio is
        // four times seconds, so the ratio counts all of it.
        for (int i = 0; i < files; ++i)
            DecodeRecording({wavs[i], 1200});
        const double wall = Seconds(clock);
        std::printf("| DecodeRecording, %d file%s | %.2f | %.1f |\n", files, files > 1 ? "s" : "", wall,
                    seconds * files / wall);
    }
}

} // namespace

int main(int argc, char** argv) {
    // The application object comes before any QProcess or QStandardPaths use.
    QCoreApplication app(argc, argv);
    // When MissingDemodulator reports something, its message is printed and the program exits with
    // 1 before any audio is written.
    if (!MissingDemodulator().isEmpty()) {
        std::printf("%s\n", qPrintable(MissingDemodulator()));
        return 1;
    }
    // Every generated file lives in this folder and is removed with it when main returns.
    QTemporaryDir dir;
    // --speed skips the noisy-pass tables and prints only the speed table.
    const bool speedOnly = app.arguments().contains(QStringLiteral("--speed"));
    if (!speedOnly) NoisyPasses(dir);
    Speed(dir);
    return 0;
}
