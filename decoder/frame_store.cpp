/*
 * FrameStore computes values on read. Each lookup follows frame n's entry to its readings index
 * and applies the store's own calibrator. It gives 0 when there are no readings, when the frame
 * lacks the channel, or when the sensor is at its limit. Appending pushes an entry, and for a
 * short or full frame a readings record too. reuse keeps the chunks for refilling, while clear
 * frees them.
 */
#include "frame_store.h"

#include <algorithm>

namespace corvane {

double FrameStore::value(std::size_t n, int channel) const {
    const FrameReadings* r = readingsOf(n);
    // Other-length frames, channels the frame did not carry, and a full frame's channel 1 or 2 at
    // 0 or 4095 all read 0.
    if (!r || !r->carries(channel) || r->sensorLimit(channel)) return 0;
    return calibrator_.value(channel, double(r->raw[std::size_t(channel)]));
}

void FrameStore::channelValues(int channel, std::size_t first, std::size_t count, double* out) const {
    const std::size_t c = std::size_t(channel);
    constexpr std::size_t Ahead = 16; // frames: the memory of each is far from the last
    for (std::size_t i = 0; i < count; ++i) {
        // Prefetches only while the frame 16 ahead lies inside the requested range, so the loop
        // never looks past first + count - 1.
        if (i + Ahead < count)
            if (const FrameReadings* later = readingsOf(first + i + Ahead))
                __builtin_prefetch(&later->raw[c]);
        const FrameReadings* r = readingsOf(first + i);
        out[i] = r && r->carries(channel) && !r->sensorLimit(channel)
                     ? calibrator_.value(channel, double(r->raw[c]))
                     : 0;
    }
}

void FrameStore::values(std::size_t n, double (&out)[ShownChannels]) const {
    const FrameReadings* r = readingsOf(n);
    if (!r) {
        std::fill(std::begin(out), std::end(out), 0.0);
        return;
    }
    for (int c = 0; c < ShownChannels; ++c)
        out[c] =
            r->carries(c) && !r->sensorLimit(c) ? calibrator_.value(c, double(r->raw[std::size_t(c)])) : 0;
}

bool FrameStore::carries(std::size_t n, int channel) const {
    const FrameReadings* r = readingsOf(n);
    return r && r->carries(channel);
}

FrameKind FrameStore::kind(std::size_t n) const {
    const FrameReadings* r = readingsOf(n);
    return r ? r->kind : FrameKind::Other;
}

void FrameStore::appendOther(std::uint32_t time) {
    // NoReadings tells readingsOf to return null, so every value of this frame reads 0.
    frames_.push() = {time, NoReadings};
}

FrameReadings& FrameStore::appendReadings(std::uint32_t time, FrameKind kind) {
    const auto index = std::uint32_t(readings_.size());
    FrameReadings& r = readings_.push();
    // Chunk memory is never zeroed and is written over after reuse(), so this reset clears the raw
    // readings and carried bits left by an earlier frame.
    r = FrameReadings();
    r.kind = kind;
    // The index is the readings count before the push: the third readings record gets index 2.
    frames_.push() = {time, index};
    return r;
}

void FrameStore::clear() {
    frames_.clear();
    readings_.clear();
}

void FrameStore::reuse() {
    frames_.rewind();
    readings_.rewind();
}

void FrameStore::swap(FrameStore& other) noexcept {
    // The calibrator moves with its frames, so each store keeps computing with the coefficients
    // its frames were decoded with.
    std::swap(calibrator_, other.calibrator_);
    std::swap(frames_, other.frames_);
    std::swap(readings_, other.readings_);
}

qint64 FrameStore::MostBytesFor(qint64 logBytes) {
    // The densest log for the store: short frames (186 bytes and a FEND shared with the next)
    // cost an entry and their readings each. Entries come in whole chunks, and the huge page the
    // last readings are written to is taken whole.
    constexpr qint64 ShortFrameLogBytes = 187;
    constexpr qint64 FrameBytes = sizeof(Entry) + sizeof(FrameReadings);
    constexpr qint64 Slack =
        qint64(Chunked<Entry, EntriesPerChunk>::ChunkBytes) + qint64(LargeMemory::HugePage);
    // Each short frame costs 8 + 168 = 176 bytes. For example, 1,870,000 log bytes / 187 gives
    // 10,000 frames, so 1,760,000 bytes plus the slack. A negative size counts as 0.
    return std::max<qint64>(logBytes, 0) / ShortFrameLogBytes * FrameBytes + Slack;
}

std::size_t FrameStore::bytes() const {
    return frames_.bytes() + readings_.bytes();
}

} // namespace corvane
