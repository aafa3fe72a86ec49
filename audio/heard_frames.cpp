/*
 * Sorts the frames of every run stably by offset, then keeps each in turn unless it folds into an
 * earlier kept copy of the same bytes: one no more than SameTransmissionMs earlier that its run
 * has not already reported.
 */
#include "heard_frames.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace corvane {

std::vector<HeardFrame> MergeHeard(std::vector<HeardFrame> frames) {
    std::stable_sort(frames.begin(), frames.end(),
                     [](const HeardFrame& a, const HeardFrame& b) { return a.offsetMs < b.offsetMs; });
    struct Kept {
        std::size_t index;
        std::uint64_t profiles; // the runs that reported it
    };
    std::vector<HeardFrame> merged;
    std::unordered_multimap<QByteArray, Kept> byBytes;
    for (HeardFrame& frame : frames) {
        const std::uint64_t bit = std::uint64_t(1) << (frame.profile & 63);
        bool same = false;
        const auto [first, last] = byBytes.equal_range(frame.bytes);
        for (auto it = first; it != last && !same; ++it) {
            Kept& kept = it->second;
            // Measured from the kept, earlier copy: frames at 1000 and 2500 ms from two runs are
            // one, at 1000 and 2600 ms two.
            if (frame.offsetMs - merged[kept.index].offsetMs <= SameTransmissionMs &&
                !(kept.profiles & bit)) {
                kept.profiles |= bit;
                same = true;
            }
        }
        if (same) continue;
        byBytes.emplace(frame.bytes, Kept{merged.size(), bit});
        merged.push_back(std::move(frame));
    }
    return merged;
}

} // namespace corvane
