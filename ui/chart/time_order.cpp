#include "time_order.h"

#include <algorithm>
#include <numeric>

namespace corvane {

void TimeOrder::clear() {
    table_ = nullptr;
    count_ = 0;
    sorted_ = true;
    index_.clear();
    forgetPasses();
}

void TimeOrder::forgetPasses() const {
    passes_ = Passes();
}

const std::vector<std::size_t>& TimeOrder::passStarts(double gap) const {
    if (gap != passes_.gap || passes_.scanned > count_) {
        forgetPasses();
        passes_.gap = gap;
    }
    for (std::size_t p = std::max<std::size_t>(passes_.scanned + 1, 2); p <= count_; ++p)
        if (timeAt(p) - timeAt(p - 1) > gap) passes_.starts.push_back(p);
    passes_.scanned = count_;
    return passes_.starts;
}

// Frames appended in time order extend the order as they are; one that goes back in time, or
// another table, sorts it afresh. Frames in time order are followed as far as upTo; once one is
// not, the order is sorted, all of it at once.
void TimeOrder::follow(const FrameTable& table, std::size_t upTo) {
    const std::size_t n = table.count();
    if (&table != table_ || n < count_) {
        table_ = &table;
        count_ = 0;
        sorted_ = true;
        index_.clear();
        forgetPasses();
    }
    const std::size_t to = sorted_ ? std::clamp(upTo, count_, n) : n;
    if (to == count_) return;
    const std::size_t from = count_; // frames from + 1 to `to` are new
    count_ = to;
    if (sorted_) {
        for (std::size_t r = std::max<std::size_t>(from + 1, 2); r <= to; ++r)
            if (table.time(r) < table.time(r - 1)) {
                sorted_ = false;
                break;
            }
        if (sorted_) return;
        count_ = n;
    }
    rebuild();
}

void TimeOrder::rebuild() {
    forgetPasses(); // the positions are new
    index_.resize(count_);
    std::iota(index_.begin(), index_.end(), std::uint32_t(1));
    std::stable_sort(index_.begin(), index_.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return table_->time(a) < table_->time(b); });
}

std::size_t TimeOrder::lowerBound(double t) const {
    std::size_t low = 1, high = count_ + 1; // the answer lies in [low, high]
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (timeAt(mid) < t)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

std::size_t TimeOrder::upperBound(double t) const {
    std::size_t low = 0, high = count_; // the answer lies in [low, high]
    while (low < high) {
        const std::size_t mid = high - (high - low) / 2;
        if (timeAt(mid) <= t)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

} // namespace corvane
