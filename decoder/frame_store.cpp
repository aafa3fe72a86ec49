#include "frame_store.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace corvane {

double FrameStore::value(std::size_t n, int channel) const {
    const FrameReadings* r = readingsOf(n);
    if (!r || !r->carries(channel) || r->sensorLimit(channel)) return 0;
    return calibrator_.value(channel, double(r->raw[std::size_t(channel)]));
}

void FrameStore::channelValues(int channel, std::size_t first, std::size_t count, double* out) const {
    const std::size_t c = std::size_t(channel);
    constexpr std::size_t Ahead = 16; // frames: the memory of each is far from the last
    for (std::size_t i = 0; i < count; ++i) {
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

void FrameStore::reuse() {
    frames_.rewind();
    readings_.rewind();
}

void FrameStore::swap(FrameStore& other) noexcept {
    std::swap(calibrator_, other.calibrator_);
    std::swap(frames_, other.frames_);
    std::swap(readings_, other.readings_);
}

namespace {
std::size_t RoundUp(std::size_t bytes, std::size_t to) {
    return (bytes + to - 1) / to * to;
}
} // namespace

void* FrameStore::ChunkMemory::allocate(std::size_t bytes) {
#ifdef __linux__
    if (bytes >= HugePage) {
        // Recent kernels start a large mapping on a huge page; where one does not, the huge
        // pages inside the chunk serve it all the same.
        const std::size_t size = RoundUp(bytes, HugePage);
        void* chunk = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (chunk == MAP_FAILED) throw std::bad_alloc();
        madvise(chunk, size, MADV_HUGEPAGE);
        return chunk;
    }
#endif
    void* memory = std::malloc(bytes);
    if (!memory) throw std::bad_alloc();
    return memory;
}

void FrameStore::ChunkMemory::free(void* memory, std::size_t bytes) {
#ifdef __linux__
    if (bytes >= HugePage) {
        munmap(memory, RoundUp(bytes, HugePage));
        return;
    }
#endif
    std::free(memory);
}

qint64 FrameStore::MostBytesFor(qint64 logBytes) {
    // The densest log for the store: short frames (186 bytes and a FEND shared with the next)
    // cost an entry and their readings each. Entries come in whole chunks, and the huge page the
    // last readings are written to is taken whole.
    constexpr qint64 ShortFrameLogBytes = 187;
    constexpr qint64 FrameBytes = sizeof(Entry) + sizeof(FrameReadings);
    constexpr qint64 Slack =
        qint64(Chunked<Entry, EntriesPerChunk>::ChunkBytes) + qint64(ChunkMemory::HugePage);
    return std::max<qint64>(logBytes, 0) / ShortFrameLogBytes * FrameBytes + Slack;
}

std::size_t FrameStore::bytes() const {
    return frames_.bytes() + readings_.bytes();
}

} // namespace corvane
