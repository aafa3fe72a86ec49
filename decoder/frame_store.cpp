#include "frame_store.h"

#include <algorithm>

namespace corvane {

double FrameStore::value(std::size_t n, int channel) const {
    const FrameReadings* r = readingsOf(n);
    if (!r || !r->isCalibrated(channel)) return 0;
    return calibrator_.value(channel, double(r->raw[std::size_t(channel)]));
}

void FrameStore::values(std::size_t n, double (&out)[ShownChannels]) const {
    const FrameReadings* r = readingsOf(n);
    for (int c = 0; c < ShownChannels; ++c)
        out[c] = r && r->isCalibrated(c) ? calibrator_.value(c, double(r->raw[std::size_t(c)])) : 0;
}

FrameKind FrameStore::kind(std::size_t n) const {
    const FrameReadings* r = readingsOf(n);
    return r ? r->kind : FrameKind::Other;
}

void FrameStore::appendOther(std::uint32_t time) {
    frames_.push() = {time, NoReadings};
}

FrameReadings& FrameStore::appendReadings(std::uint32_t time, FrameKind kind) {
    const auto index = std::uint32_t(readings_.size());
    FrameReadings& r = readings_.push();
    r = FrameReadings();
    r.kind = kind;
    frames_.push() = {time, index};
    return r;
}

void FrameStore::clear() {
    frames_.clear();
    readings_.clear();
}

void FrameStore::swap(FrameStore& other) noexcept {
    std::swap(calibrator_, other.calibrator_);
    std::swap(frames_, other.frames_);
    std::swap(readings_, other.readings_);
}

qint64 FrameStore::MostBytesFor(qint64 logBytes) {
    // The densest log for the store: short frames (186 bytes and a FEND shared with the next)
    // cost an entry and their readings each. Chunks are taken whole.
    constexpr qint64 ShortFrameLogBytes = 187;
    constexpr qint64 FrameBytes = sizeof(Entry) + sizeof(FrameReadings);
    constexpr qint64 Chunks = (qint64(1) << FrameChunkBits) * qint64(sizeof(Entry)) +
                              (qint64(1) << ReadingsChunkBits) * qint64(sizeof(FrameReadings));
    return std::max<qint64>(logBytes, 0) / ShortFrameLogBytes * FrameBytes + Chunks;
}

std::size_t FrameStore::bytes() const {
    return frames_.bytes() + readings_.bytes();
}

} // namespace corvane
