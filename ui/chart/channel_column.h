#pragma once

#include "frame_table.h"
#include "large_memory.h"

#include <cstddef>
#include <vector>

namespace corvane {

// One channel's values of every frame of a table, computed once and kept while the table grows:
// the chart reduces them afresh at every step of zoom and pan, and computing a value (reading the
// frame's bytes, calibrating) costs far more than reading it back.
class ChannelColumn {
public:
    ChannelColumn() = default;
    ChannelColumn(const FrameTable& table, int channel) { follow(table, channel); }

    // Follows channel of the table from frame 1 to its count now (or to frame upTo): frames not
    // yet computed are; another table, another channel or a table that shrank start afresh.
    void follow(const FrameTable& table, int channel, std::size_t upTo = std::size_t(-1));
    void clear();

    std::size_t count() const { return values_.size(); }
    // Frame n's value, for 1 <= n <= count().
    double operator()(std::size_t n) const { return values_[n - 1]; }

private:
    const FrameTable* table_ = nullptr;
    int channel_ = -1;
    std::vector<double, LargeAllocator<double>> values_; // a million frames: few page faults
};

} // namespace corvane
