#pragma once

#include "calibration.h"
#include "frame_table.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

// One decoded telemetry frame: its time stamp and a calibrated value per channel slot
// (0 for a channel the frame does not carry).
struct FrameRecord {
    std::uint32_t Time = 0;
    double Value[ChannelSlots] = {};
};

// Every telemetry frame of a log, numbered 1 to count(). Records live in fixed-size chunks,
// so growing the store never moves or copies the frames already stored.
class FrameStore final : public FrameTable {
public:
    // Four 2 MB huge pages a chunk.
    static constexpr std::size_t DefaultChunkFrames = (std::size_t(8) << 20) / sizeof(FrameRecord);

    explicit FrameStore(std::size_t chunkFrames = DefaultChunkFrames) : chunkFrames_(chunkFrames) {}

    std::size_t count() const override { return count_; }
    std::uint32_t time(std::size_t n) const override { return frame(n).Time; }
    double value(std::size_t n, int channel) const override { return frame(n).Value[channel]; }

    void values(std::size_t n, double (&out)[ShownChannels]) const override {
        std::copy_n(frame(n).Value, ShownChannels, out);
    }

    // Frame n, 1-based.
    const FrameRecord& frame(std::size_t n) const { return at(n - 1); }
    FrameRecord& frame(std::size_t n) { return at(n - 1); }

    // Appends a record with every value 0 and returns it.
    FrameRecord& append();
    void clear();
    void swap(FrameStore& other) noexcept;

private:
    const FrameRecord& at(std::size_t i) const { return chunks_[i / chunkFrames_][i % chunkFrames_]; }
    FrameRecord& at(std::size_t i) { return chunks_[i / chunkFrames_][i % chunkFrames_]; }

    struct ChunkDeleter {
        std::size_t bytes = 0;
        bool mapped = false;
        void operator()(FrameRecord* chunk) const;
    };
    using Chunk = std::unique_ptr<FrameRecord[], ChunkDeleter>;
    Chunk allocateChunk() const;

    std::size_t chunkFrames_;
    std::vector<Chunk> chunks_;
    std::size_t count_ = 0;
};

} // namespace corvane
