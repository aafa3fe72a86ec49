#pragma once

// Recordings made by the tests themselves: frames of the sample generator, modulated by the AFSK
// modulator of tools/, written in any format libsndfile writes.

#include "afsk_modulator.h"
#include "files.h"
#include "sample_log.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <vector>

namespace corvane::testing {

// AX.25 frames of a short pass: telemetry frames of 55 and of 78 channels with another
// station's packet between them.
inline std::vector<QByteArray> PassFrames(int telemetry) {
    std::vector<QByteArray> frames;
    for (int i = 0; i < telemetry; ++i) {
        const int channels = i % 2 ? samplelog::FullFrameChannels : samplelog::ShortFrameChannels;
        std::vector<std::pair<int, int>> raw;
        raw.reserve(std::size_t(channels));
        for (int c = 0; c < channels; ++c)
            raw.push_back({c, (c * 37 + i * 11) % 256});
        frames.push_back(samplelog::TelemetryFrame(1254730530u + 10u * std::uint32_t(i), raw).mid(1));
        if (i == 1)
            frames.push_back(samplelog::UiFrame({"APRS", 0}, {"DL1ABC", 7}, "!4903.50N/00857.33E-").mid(1));
    }
    return frames;
}

// The frames as a KISS log, without times.
inline QByteArray KissLog(const std::vector<QByteArray>& frames) {
    QByteArray log;
    for (const QByteArray& f : frames)
        log += samplelog::KissFrame(QByteArray(1, '\0') + f);
    return log;
}

struct Modulated {
    std::vector<std::int16_t> samples;
    std::vector<qint64> endsMs; // where each frame's transmission ends in the audio
};

inline Modulated Modulate(const std::vector<QByteArray>& frames, int rate) {
    radiotools::AfskOptions options;
    options.sampleRate = rate;
    radiotools::AfskModulator modulator(options);
    Modulated m;
    for (const QByteArray& f : frames) {
        modulator.transmit(f);
        const qint64 gap = qint64(options.gapMs) * rate / 1000;
        m.endsMs.push_back((modulator.samples() - gap) * 1000 / rate);
    }
    modulator.silence(options.trailingSilenceMs);
    const QByteArray bytes = modulator.takeAudio();
    m.samples.resize(std::size_t(bytes.size() / 2));
    std::memcpy(m.samples.data(), bytes.constData(), m.samples.size() * 2);
    return m;
}

// Writes the samples to path in format (SF_FORMAT_*), on channel signal of channels (the others
// silent); false when libsndfile refuses.
inline bool WriteSound(const QString& path, int format, int rate, const std::vector<std::int16_t>& samples,
                       int channels = 1, int signal = 0) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!file) {
        ADD_FAILURE() << "libsndfile cannot write " << path.toStdString() << ": " << sf_strerror(nullptr);
        return false;
    }
    std::vector<std::int16_t> interleaved(samples.size() * std::size_t(channels), 0);
    for (std::size_t i = 0; i < samples.size(); ++i)
        interleaved[i * std::size_t(channels) + std::size_t(signal)] = samples[i];
    const sf_count_t written = sf_writef_short(file, interleaved.data(), sf_count_t(samples.size()));
    sf_close(file);
    return written == sf_count_t(samples.size());
}

// corvane-decode with the project's calibration table, its output and exit code.
struct DecodeRun {
    int status = -1;
    QString out, err;
};

inline DecodeRun RunDecode(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(CORVANE_DECODE),
                  QStringList{QStringLiteral("--calibration"),
                              QStringLiteral(CORVANE_SOURCE_DIR "/data/CorvaneCoef.csv")} +
                      arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace corvane::testing
