#pragma once

#include "frame_decoder.h"
#include "kiss_reader.h"
#include "window_ops.h"

#include <QtGlobal>

#include <cstdint>
#include <optional>

namespace corvane {

// What a stream of frames held.
struct LogStats {
    qint64 stored = 0;  // telemetry frames kept
    qint64 ignored = 0; // other stations' and other kinds of frames
    qint64 dropped = 0; // malformed: too long, too short, cut short by the end of the stream
};

// Told of each frame as the road takes it in.
class FrameObserver {
public:
    virtual ~FrameObserver() = default;
    // A complete frame as the KISS reader cut it: the type byte first, the closing FEND last.
    virtual void frameReceived(const std::uint8_t* /*frame*/, int /*frameLen*/) {}
    // A telemetry frame was stored as frame n of the store.
    virtual void frameStored(std::size_t /*n*/) {}
};

// The road every frame travels, whatever its source: the KISS reader cuts the bytes into
// frames, the frame decoder keeps the telemetry frames, calibrated, in the store, and short
// and full frames mark the channel rows. A log file feeds it block by block; a live
// connection feeds it whatever arrives.
class FrameRoad final : private FrameSink {
public:
    // Frames go into store, which carries the coefficients they are calibrated with.
    FrameRoad(FrameStore& store, KissState& reader, std::optional<RowMark>& mark, WindowOps& ops,
              FrameObserver* observer = nullptr);

    // A new stream begins.
    void start();
    // The next bytes of the stream, split anywhere.
    void feed(const std::uint8_t* data, std::size_t size);
    // The stream has ended: a frame still open is cut short and dropped.
    void finish();

    const LogStats& stats() const { return stats_; }

private:
    void frame(const std::uint8_t* buf, int frameLen) override;
    void dropped() override { ++stats_.dropped; }

    FrameStore& store_;
    KissReader reader_;
    std::optional<RowMark>& mark_;
    WindowOps& ops_;
    FrameObserver* observer_;
    LogStats stats_;
};

} // namespace corvane
