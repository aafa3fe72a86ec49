#pragma once

#include "calibration.h"
#include "frame_store.h"

#include <array>
#include <cstdint>

namespace corvane {

// One frame as the window shows it, whether it came from a log in memory or from the archive: its
// satellite time, its kind, which channels it carried and their values with the coefficients it
// was decoded with.
struct ShownFrame {
    std::uint32_t time = 0;
    FrameKind kind = FrameKind::Other;
    std::array<bool, ShownChannels> carried{};
    std::array<double, ShownChannels> values{};

    static ShownFrame From(const FrameStore& frames, std::size_t n) {
        ShownFrame frame;
        frame.time = frames.time(n);
        frame.kind = frames.kind(n);
        double values[ShownChannels];
        frames.values(n, values);
        for (int c = 0; c < ShownChannels; ++c) {
            frame.carried[std::size_t(c)] = frames.carries(n, c);
            frame.values[std::size_t(c)] = values[c];
        }
        return frame;
    }
};

} // namespace corvane
