#pragma once

#include "frame_table.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane {

// The frames of a table in the order of their satellite time (equal times in frame order), for a
// chart whose x axis is time. Positions run from 1 to count(). A table whose times never go back
// (an archive, most logs) needs no index of its own; a log whose clock jumped back gets one.
class TimeOrder {
public:
    // Follows the table from frame 1 to its count now (or, while its frames are in time order,
    // to frame upTo); call again when the table grew or changed.
    void follow(const FrameTable& table, std::size_t upTo = std::size_t(-1));
    void clear();

    std::size_t count() const { return count_; }
    std::size_t frameAt(std::size_t position) const {
        return sorted_ ? position : std::size_t(index_[position - 1]);
    }
    double timeAt(std::size_t position) const { return double(table_->time(frameAt(position))); }
    // The first position whose time is at least t (count() + 1 when none is).
    std::size_t lowerBound(double t) const;
    // The last position whose time is at most t (0 when none is).
    std::size_t upperBound(double t) const;
    // The positions where a pass begins: each whose time lies more than gap seconds after the time
    // of the position before, in rising order. Found once and kept while the table grows.
    const std::vector<std::size_t>& passStarts(double gap) const;

private:
    void rebuild();
    void forgetPasses() const;

    const FrameTable* table_ = nullptr;
    std::size_t count_ = 0;
    bool sorted_ = true;
    std::vector<std::uint32_t> index_; // positions to frames, when not sorted
    struct Passes {
        double gap = -1;
        std::size_t scanned = 0; // positions 1 to scanned looked at
        std::vector<std::size_t> starts;
    };
    mutable Passes passes_;
};

} // namespace corvane
