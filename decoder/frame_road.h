#pragma once

#include "frame_decoder.h"
#include "kiss_reader.h"

#include <QtGlobal>

#include <cstdint>
#include <optional>

namespace corvane {

// What a stream of frames held. Timestamp frames are counted apart: they carry the time the
// next frame was received, not a frame of their own.
struct LogStats {
    qint64 stored = 0;     // telemetry frames kept
    qint64 ignored = 0;    // other stations' and other kinds of frames
    qint64 dropped = 0;    // malformed: too long, too short, cut short by the end of the stream
    qint64 timestamps = 0; // KISS timestamp frames read
    qint64 ax25 = 0;       // frames that carry AX.25 addresses, the telemetry frames among them
};

// A complete frame as the KISS reader cut it.
struct ReceivedFrame {
    const std::uint8_t* bytes = nullptr; // the type byte first, the closing FEND last
    int length = 0;                      // with the closing FEND
    std::optional<qint64> receivedMs;    // from a timestamp frame just before it: ms since 1970 UTC
};

// Told of each frame as the road takes it in.
class FrameObserver {
public:
    virtual ~FrameObserver() = default;
    // Every frame the reader cut, timestamp frames included.
    virtual void frameReceived(const ReceivedFrame& /*frame*/) {}
    // A telemetry frame was stored as frame n of the store.
    virtual void frameStored(std::size_t /*n*/, const ReceivedFrame& /*frame*/) {}
    // Part of a frame too long to decode (over 511 bytes), unescaped, as it is read: first its
    // beginning (first is true, part.receivedMs from a timestamp frame before it), then each
    // later run. The frame ends in frameDropped().
    virtual void frameOverlong(const ReceivedFrame& /*part*/, bool /*first*/) {}
    // The reader dropped a frame: one too long (its bytes came through frameOverlong), or one
    // cut short by the end of the stream.
    virtual void frameDropped() {}
};

// The road every frame travels, whatever its source: the KISS reader cuts the bytes into
// frames, a timestamp frame gives the frame after it its time of reception, and the frame
// decoder keeps the telemetry frames in the store with their kind and readings. A log file
// feeds it block by block; a live connection feeds it whatever arrives.
class FrameRoad final : private FrameSink {
public:
    // Frames go into store, which carries the coefficients they are calibrated with.
    explicit FrameRoad(FrameStore& store, FrameObserver* observer = nullptr);

    // A new stream begins: nothing of an earlier one carries over.
    void start();
    // The next bytes of the stream, split anywhere.
    void feed(const std::uint8_t* data, std::size_t size);
    // The stream has ended: a frame still open is cut short and dropped.
    void finish();

    const LogStats& stats() const { return stats_; }
    FrameStore& store() const { return store_; }
    // Part of a frame has been read and its end has not.
    bool midFrame() const { return reader_.midFrame(); }

private:
    void frame(const std::uint8_t* buf, int frameLen) override;
    void dropped() override;
    void overlong(const std::uint8_t* data, std::size_t size, bool first) override;

    FrameStore& store_;
    FrameObserver* observer_;
    KissReader reader_;
    LogStats stats_;
    std::optional<qint64> receivedMs_; // from the last timestamp frame, for the next frame
};

} // namespace corvane
