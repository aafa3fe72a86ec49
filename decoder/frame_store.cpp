#include "frame_store.h"


namespace corvane {

FrameRecord& FrameStore::append() {
    if (count_ == chunks_.size() * ChunkFrames)
        chunks_.push_back(std::make_unique<FrameRecord[]>(ChunkFrames)); // every value 0
    return at(count_++);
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
