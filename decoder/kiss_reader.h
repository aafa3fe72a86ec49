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

// Receives every complete frame, in stream order.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // A frame: buf[0] is its first byte (the KISS type byte), buf[frameLen - 1] the closing FEND.
    virtual void frame(const std::uint8_t* buf, int frameLen) = 0;
    // A frame dropped by the reader: too long, or cut short by the end of the stream.
    virtual void dropped() = 0;
    // The bytes of a frame too long to keep (over 511 bytes between its FENDs), unescaped, as
    // they are read: first its beginning (first is true), then each later run. Its end is the
    // dropped() that follows. For a recorder that keeps every frame, whatever its length.
    virtual void overlong(const std::uint8_t* /*data*/, std::size_t /*size*/, bool /*first*/) {}
};

// Standard KISS deframing. Every FEND is a frame boundary and empty frames are ignored;
// bytes before the first FEND are skipped. FESC TFEND and FESC TFESC stand for FEND and FESC;
// a FESC before any other byte is a protocol error and both bytes are discarded. The reader
// keeps its state between the blocks of one stream; reset() starts the next stream.
class KissReader {
public:
    // Starts a new stream.
    void reset();
    // Deframes the next block of the stream.
    void feed(const std::uint8_t* data, std::size_t size, FrameSink& sink);
    // The stream has ended: a frame still open is cut short and dropped.
    void finish(FrameSink& sink);

    // Bytes of a frame whose closing FEND has not come yet have been read.
    bool midFrame() const { return inFrame_ && (frameLen_ > 0 || escPending_ || overflow_); }

private:
    void append(const std::uint8_t* data, std::size_t size, FrameSink& sink);
    void put(std::uint8_t byte, FrameSink& sink) { append(&byte, 1, sink); }
    // The byte after a FESC.
    void resolveEscape(std::uint8_t c, FrameSink& sink);
    void endFrame(FrameSink& sink);

    std::array<std::uint8_t, FrameBufSize> frameBuf_{};
    int frameLen_ = 0;
    bool escPending_ = false;
    bool inFrame_ = false;  // a FEND has been seen; every later FEND is a frame boundary
    bool overflow_ = false; // the current frame outgrew the buffer and will be dropped
};

} // namespace corvane
