#include "frame_store.h"

#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif


namespace corvane {

FrameRecord& FrameStore::append() {
    if (count_ == chunks_.size() * ChunkFrames)
        chunks_.push_back(allocateChunk());
    return at(count_++);
}

// Chunks come zeroed from the system, and records are handed out once per chunk, so no
// record needs clearing. A large log stores hundreds of megabytes: on Linux the chunks are
// mapped directly and backed by huge pages where the kernel allows, which saves most of the
// page-fault cost of filling them.
namespace {
constexpr std::size_t ChunkBytes = FrameStore::ChunkFrames * sizeof(FrameRecord);
}

FrameStore::Chunk FrameStore::allocateChunk() {
#ifdef __linux__
    void* memory = mmap(nullptr, ChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    madvise(memory, ChunkBytes, MADV_HUGEPAGE);
#else
    void* memory = std::calloc(ChunkFrames, sizeof(FrameRecord));
    if (!memory) throw std::bad_alloc();
#endif
    return Chunk(static_cast<FrameRecord*>(memory)); // FrameRecord is an aggregate: zero bytes are a record
}

void FrameStore::ChunkDeleter::operator()(FrameRecord* chunk) const {
#ifdef __linux__
    munmap(chunk, ChunkBytes);
#else
    std::free(chunk);
#endif
}

void FrameStore::clear() {
    chunks_.clear();
    count_ = 0;
}

void FrameStore::swap(FrameStore& other) noexcept {
    chunks_.swap(other.chunks_);
    std::swap(count_, other.count_);
}

} // namespace corvane
