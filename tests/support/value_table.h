#pragma once

#include "frame_table.h"

#include <cstdint>
#include <map>
#include <vector>

namespace corvane::testing {

// A table of frames whose values are given directly, for the readers of frames (chart, CSV)
// without the decoding in front of them. Channels not set read 0.
class ValueTable final : public FrameTable {
public:
    struct Frame {
        std::uint32_t time = 0;
        std::map<int, double> values;
    };

    // Appends a frame and returns it, for its time and values to be set.
    Frame& append() { return frames_.emplace_back(); }
    // One frame per value, each carrying it on channel.
    static ValueTable OfChannel(int channel, const std::vector<double>& values) {
        ValueTable table;
        for (double v : values)
            table.append().values[channel] = v;
        return table;
    }
    void clear() { frames_.clear(); }

    std::size_t count() const override { return frames_.size(); }
    std::uint32_t time(std::size_t n) const override { return frames_.at(n - 1).time; }
    double value(std::size_t n, int channel) const override {
        const auto& values = frames_.at(n - 1).values;
        const auto it = values.find(channel);
        return it == values.end() ? 0.0 : it->second;
    }

private:
    std::vector<Frame> frames_;
};

} // namespace corvane::testing
