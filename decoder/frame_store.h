#pragma once

#include "calibration.h"
#include "frame_table.h"
#include "large_memory.h"

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvane {

// How long a telemetry frame was: the two lengths that carry channel triples, or any other.
enum class FrameKind : std::uint8_t { Other, Short, Full };

// What a short or full frame carried for the shown channels 0 to 77: each channel's raw
// reading, and which channels it carried at all.
struct FrameReadings {
    std::array<std::uint16_t, ShownChannels> raw{};
    std::array<std::uint8_t, (ShownChannels + 7) / 8> carried{}; // bit c: the frame carried channel c
    FrameKind kind = FrameKind::Other;

    bool carries(int c) const { return carried[std::size_t(c) / 8] >> (c % 8) & 1; }
    void setReading(int c, std::uint16_t reading) {
        raw[std::size_t(c)] = reading;
        carried[std::size_t(c) / 8] |= std::uint8_t(1u << (c % 8));
    }
    // A full frame's channels 1 and 2 read 0 or 4095 when their sensor is off or saturated: the
    // value is 0 then, not the polynomial's.
    bool sensorLimit(int c) const {
        const std::uint16_t r = raw[std::size_t(c)];
        return kind == FrameKind::Full && (c == 1 || c == 2) && (r == 0 || r == 4095);
    }
};

static_assert(sizeof(FrameReadings) == 168);

// Every telemetry frame of a log, numbered 1 to count(). It keeps what each frame carried (its
// time, its kind and its raw readings) and the coefficients the frames were decoded with, and
// computes a value when it is read: the calibration polynomial of the channel at the raw
// reading, exactly as decoding once did, so a later edit of the calibration file does not
// change a loaded log. A frame of another length costs 8 bytes, a short or full frame 8 + 168.
// Frames live in fixed-size chunks, so growing the store never moves the frames already stored.
class FrameStore final : public FrameTable {
public:
    explicit FrameStore(const Calibrator& calibrator = Calibrator()) : calibrator_(calibrator) {}
    FrameStore(const FrameStore&) = delete;
    FrameStore& operator=(const FrameStore&) = delete;
    FrameStore(FrameStore&&) noexcept = default;
    FrameStore& operator=(FrameStore&&) noexcept = default;
    ~FrameStore() override = default;

    std::size_t count() const override { return frames_.size(); }
    std::uint32_t time(std::size_t n) const override { return frames_[n - 1].time; }
    double value(std::size_t n, int channel) const override;
    void values(std::size_t n, double (&out)[ShownChannels]) const override;
    void channelValues(int channel, std::size_t first, std::size_t count, double* out) const override;

    FrameKind kind(std::size_t n) const;
    // Whether frame n carried channel (0 to 77): a frame of another length carries none, a short
    // frame those of its triples.
    bool carries(std::size_t n, int channel) const;
    const Calibrator& calibrator() const { return calibrator_; }

    // Appends a frame of another length: its time alone, every value 0.
    void appendOther(std::uint32_t time);
    // Appends a short or full frame and returns its readings, every channel reading 0.
    FrameReadings& appendReadings(std::uint32_t time, FrameKind kind);

    void clear();
    // Forgets every frame but keeps the memory, for the next block of frames of the same log.
    void reuse();
    void swap(FrameStore& other) noexcept;

    // Bytes held.
    std::size_t bytes() const;
    // The most a store can need for a log of logBytes: every 187 bytes of log a short frame.
    static qint64 MostBytesFor(qint64 logBytes);

private:
    // A vector in chunks of PerChunk elements that never moves what it holds. Elements are
    // trivial and written before they are read.
    template <class T, std::size_t PerChunk> class Chunked {
    public:
        static constexpr std::size_t ChunkBytes = PerChunk * sizeof(T);

        std::size_t size() const { return size_; }
        const T& operator[](std::size_t i) const { return chunks_[i / PerChunk].get()[i % PerChunk]; }
        T& push() {
            if (size_ == chunks_.size() * PerChunk)
                chunks_.emplace_back(static_cast<T*>(LargeMemory::allocate(ChunkBytes)));
            T& t = chunks_[size_ / PerChunk].get()[size_ % PerChunk];
            ++size_;
            return t;
        }
        void clear() {
            chunks_.clear();
            size_ = 0;
        }
        void rewind() { size_ = 0; }
        std::size_t bytes() const { return chunks_.size() * ChunkBytes; }

    private:
        struct Free {
            void operator()(T* chunk) const { LargeMemory::free(chunk, ChunkBytes); }
        };
        std::vector<std::unique_ptr<T, Free>> chunks_;
        std::size_t size_ = 0;
    };

    struct Entry {
        std::uint32_t time;
        std::uint32_t readings; // index into readings_, or NoReadings
    };
    static constexpr std::uint32_t NoReadings = 0xFFFFFFFF;

    // 16384 entries (128 KB) a chunk; the readings of 37449 frames fill three huge pages.
    static constexpr std::size_t EntriesPerChunk = std::size_t(1) << 14;
    static constexpr std::size_t ReadingsPerChunk = 3 * LargeMemory::HugePage / sizeof(FrameReadings);

    const FrameReadings* readingsOf(std::size_t n) const {
        const std::uint32_t r = frames_[n - 1].readings;
        return r == NoReadings ? nullptr : &readings_[r];
    }

    Calibrator calibrator_;
    Chunked<Entry, EntriesPerChunk> frames_;
    Chunked<FrameReadings, ReadingsPerChunk> readings_;
};

} // namespace corvane
