#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvane {

namespace kiss {
constexpr std::uint8_t FEND = 0xC0;
constexpr std::uint8_t FESC = 0xDB;
constexpr std::uint8_t TFEND = 0xDC;
constexpr std::uint8_t TFESC = 0xDD;
} // namespace kiss

// Room for a frame of up to 511 bytes between its FENDs plus the closing FEND.
constexpr int FrameBufSize = 512;

// The reader's working state between blocks. FrameBuf[0] holds the frame's first byte (the
// KISS type byte); a complete frame of n bytes has FrameLen n + 1 with the closing FEND last.
struct KissState {
    std::array<std::uint8_t, FrameBufSize> FrameBuf{};
    int FrameLen = 0;
    bool EscPending = false;
    bool InFrame = false;  // a FEND has been seen; every later FEND is a frame boundary
    bool Overflow = false; // the current frame outgrew FrameBuf and will be dropped
};

// Receives every complete frame, in file order.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void frame(const std::uint8_t* buf, int frameLen) = 0;
    // A frame dropped by the reader: too long, or cut short by the end of the log.
    virtual void dropped() = 0;
};

// Standard KISS deframing. Every FEND is a frame boundary and empty frames are ignored;
// bytes before the first FEND are skipped. FESC TFEND and FESC TFESC stand for FEND and FESC;
// a FESC before any other byte is a protocol error and both bytes are discarded.
class KissReader {
public:
    explicit KissReader(KissState& state) : s_(state) {}

    // Starts a new log.
    void reset();
    // Deframes the next block of the log.
    void feed(const std::uint8_t* data, std::size_t size, FrameSink& sink);
    // The log has ended: a frame still open is cut short and dropped.
    void finish(FrameSink& sink);

private:
    void append(const std::uint8_t* data, std::size_t size);
    void put(std::uint8_t byte) { append(&byte, 1); }
    // The byte after a FESC.
    void resolveEscape(std::uint8_t c);
    void endFrame(FrameSink& sink);

    KissState& s_;
};

} // namespace corvane
