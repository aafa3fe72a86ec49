#include "sound_file.h"

#include "file_names.h"

#include <QRegularExpression>

#include <sndfile.h>

#include <limits>

namespace corvane {

namespace {

// libsndfile reads a WAV or AIFF file whose data chunk is longer than the file up to the file's
// end, and notes it in its log as "data : 37284640 (should be 1999956)". Writers that stream
// leave the length open with one of the values below; such a file is not cut short.
bool HeaderPromisesMore(const QString& log) {
    static const QRegularExpression chunk(
        QStringLiteral(R"((?:^|\n)\s*(?:data|SSND)\s*: (\d+) \(should be (\d+)\))"));
    for (auto it = chunk.globalMatch(log); it.hasNext();) {
        const auto m = it.next();
        const qint64 said = m.captured(1).toLongLong(), found = m.captured(2).toLongLong();
        if (said > found && said != 0xFFFFFFFF && said != 0x7FFFFFFF && said != 0x7FFFF000) return true;
    }
    return false;
}

} // namespace

struct SoundFile::Handle {
    SNDFILE* file = nullptr;
    ~Handle() {
        if (file) sf_close(file);
    }
};

SoundFile::SoundFile() = default;
SoundFile::~SoundFile() = default;

std::optional<QString> SoundFile::open(const QString& path) {
    path_ = path;
    SF_INFO info{};
    handle_ = std::make_unique<Handle>();
    handle_->file = sf_open(NativePath(path).constData(), SFM_READ, &info);
    if (!handle_->file)
        return QStringLiteral("Cannot read %1: no audio file that libsndfile reads (%2)")
            .arg(ShownPath(path), QString::fromUtf8(sf_strerror(nullptr)));
    rate_ = info.samplerate;
    channels_ = info.channels;
    frames_ = info.frames;
    if (channels_ < 1 || frames_ <= 0)
        return QStringLiteral("Cannot read %1: it holds no audio").arg(ShownPath(path));
    char log[4096] = {};
    sf_command(handle_->file, SFC_GET_LOG_INFO, log, sizeof log);
    // An Ogg file without its last page has no length that libsndfile can find.
    cutShort_ = frames_ == SF_COUNT_MAX || HeaderPromisesMore(QString::fromLatin1(log));
    // Float samples beyond full scale are clipped, not wrapped, when they become 16-bit.
    sf_command(handle_->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return std::nullopt;
}

const std::vector<std::int16_t>& SoundFile::read(int max) {
    block_.clear();
    if (!handle_ || !handle_->file || !error_.isEmpty()) return block_;
    interleaved_.resize(std::size_t(max) * std::size_t(channels_));
    const sf_count_t got = sf_readf_short(handle_->file, interleaved_.data(), max);
    if (got <= 0) {
        if (sf_error(handle_->file) != SF_ERR_NO_ERROR)
            error_ = QString::fromUtf8(sf_strerror(handle_->file));
        return block_;
    }
    block_.resize(std::size_t(got));
    for (sf_count_t i = 0; i < got; ++i)
        block_[std::size_t(i)] = interleaved_[std::size_t(i) * std::size_t(channels_)];
    read_ += got;
    return block_;
}

QByteArray MonoWavHeader(int rate, qint64 frames) {
    // The data size a RIFF header can hold; atest reads on to the end of its input anyway.
    const qint64 limit = std::numeric_limits<std::uint32_t>::max() - 36;
    const auto data = std::uint32_t(std::min(frames * 2, limit));
    QByteArray h;
    const auto text = [&h](const char* s) { h.append(s, 4); };
    const auto u32 = [&h](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h += char(v >> (8 * i) & 0xFF);
    };
    const auto u16 = [&h](std::uint16_t v) {
        h += char(v & 0xFF);
        h += char(v >> 8);
    };
    text("RIFF");
    u32(36 + data);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(std::uint32_t(rate));
    u32(std::uint32_t(rate) * 2);
    u16(2);
    u16(16);
    text("data");
    u32(data);
    return h;
}

} // namespace corvane
