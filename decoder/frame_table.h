#pragma once

#include "calibration.h"

#include <cstddef>
#include <cstdint>

namespace corvane {

// Read access to the telemetry frames of a log, numbered 1 to count(): what the display, the
// chart and the CSV read. The frame store is one such table; a test may offer its own.
class FrameTable {
public:
    virtual ~FrameTable() = default;

    virtual std::size_t count() const = 0;
    // Frame n's satellite time stamp, for 1 <= n <= count().
    virtual std::uint32_t time(std::size_t n) const = 0;
    // Frame n's calibrated value of channel (0 to 77) at full precision; 0 for a channel the
    // frame did not carry.
    virtual double value(std::size_t n, int channel) const = 0;
    // The values of channel of frames first to first + count - 1 at once, into out (a chart
    // reading a million frames).
    virtual void channelValues(int channel, std::size_t first, std::size_t count, double* out) const {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = value(first + i, channel);
    }
    // The values of channels 0 to 77 of frame n at once.
    virtual void values(std::size_t n, double (&out)[ShownChannels]) const {
        for (int c = 0; c < ShownChannels; ++c)
            out[c] = value(n, c);
    }
};

} // namespace corvane
