#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// A recording as libsndfile reads it (WAV of any PCM or float sample, FLAC, OGG Vorbis and the
// other formats it knows, told by the content, not the name). The demodulator hears one channel:
// the first, which is the left one of a stereo recording.
class SoundFile {
public:
    SoundFile();
    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // Opens path; why not, naming the file, when it is no audio libsndfile reads.
    std::optional<QString> open(const QString& path);

    int sampleRate() const { return rate_; }
    int channels() const { return channels_; }
    // Sample frames the file says it holds.
    qint64 frames() const { return frames_; }
    double seconds() const { return rate_ > 0 ? double(frames_) / rate_ : 0.0; }
    // The file ends before the audio its header promises (or its end cannot be found): read
    // after open, from the header. A cut that only the reading finds ends read() early instead.
    bool cutShort() const { return cutShort_; }

    // The next block of the first channel as 16-bit samples (at most max); an empty block at
    // the end. A read error ends the file early: error() then says why.
    const std::vector<std::int16_t>& read(int max);
    qint64 framesRead() const { return read_; }
    const QString& error() const { return error_; }

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    QString path_;
    int rate_ = 0;
    int channels_ = 0;
    qint64 frames_ = 0;
    qint64 read_ = 0;
    bool cutShort_ = false;
    std::vector<std::int16_t> interleaved_;
    std::vector<std::int16_t> block_;
    QString error_;
};

// The 44-byte header of a WAV file of frames 16-bit mono samples at rate: what atest reads.
QByteArray MonoWavHeader(int rate, qint64 frames);

} // namespace corvane
