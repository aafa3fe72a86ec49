#include "frame_store.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace corvane {

FrameRecord& FrameStore::append() {
    if (count_ == chunks_.size() * chunkFrames_) chunks_.push_back(allocateChunk());
    return at(count_++);
}

// Chunks come zeroed from the system, and records are handed out once per chunk, so no
// record needs clearing. A large log stores hundreds of megabytes: on Linux the chunks are
// mapped directly and backed by huge pages where the kernel allows, which saves most of the
// page-fault cost of filling them.
namespace {
constexpr std::size_t HugePage = std::size_t(2) << 20;

#ifdef __linux__
// Anonymous memory aligned to a huge page, so the whole chunk can be backed by huge pages.
void* MapAligned(std::size_t bytes) {
    const std::size_t padded = bytes + HugePage;
    void* raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + HugePage - 1) & ~(HugePage - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + padded;
    // NOLINTBEGIN(performance-no-int-to-ptr): page addresses are computed as integers
    if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
    return reinterpret_cast<void*>(aligned);
    // NOLINTEND(performance-no-int-to-ptr)
}
#endif
} // namespace

FrameStore::Chunk FrameStore::allocateChunk() const {
    // FrameRecord is an aggregate: zero bytes are a record with every value 0.
    const std::size_t bytes = chunkFrames_ * sizeof(FrameRecord);
#ifdef __linux__
    if (bytes >= HugePage) {
        void* memory = MapAligned(bytes);
        madvise(memory, bytes, MADV_HUGEPAGE);
        return Chunk(static_cast<FrameRecord*>(memory), ChunkDeleter{bytes, true});
    }
#endif
    void* memory = std::calloc(chunkFrames_, sizeof(FrameRecord));
    if (!memory) throw std::bad_alloc();
    return Chunk(static_cast<FrameRecord*>(memory), ChunkDeleter{bytes, false});
}

void FrameStore::ChunkDeleter::operator()(FrameRecord* chunk) const {
#ifdef __linux__
    if (mapped) {
        munmap(chunk, bytes);
        return;
    }
#endif
    std::free(chunk);
}

void FrameStore::clear() {
    chunks_.clear();
    count_ = 0;
}

void FrameStore::swap(FrameStore& other) noexcept {
    std::swap(chunkFrames_, other.chunkFrames_);
    chunks_.swap(other.chunks_);
    std::swap(count_, other.count_);
}

} // namespace corvane
