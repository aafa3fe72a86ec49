#include "channel_column.h"

#include <algorithm>
#include <future>

namespace corvane {

namespace {

// Below this many frames a second thread costs more than it saves.
constexpr std::size_t TwoThreadsFrom = std::size_t(1) << 17;

} // namespace

void ChannelColumn::clear() {
    table_ = nullptr;
    channel_ = -1;
    values_ = {};
}

void ChannelColumn::follow(const FrameTable& table, int channel, std::size_t upTo) {
    if (&table != table_ || channel != channel_ || table.count() < values_.size()) {
        clear();
        table_ = &table;
        channel_ = channel;
    }
    const std::size_t n = std::min(upTo, table.count());
    const std::size_t first = values_.size() + 1; // the first frame not yet computed
    if (n < first) return;
    const std::size_t added = n - first + 1;
    values_.resize(n);
    double* out = values_.data() + (first - 1);
    if (added < TwoThreadsFrom) {
        table.channelValues(channel, first, added, out);
        return;
    }
    // Half of them on a second thread; without a thread to spare, here too.
    const std::size_t half = added / 2;
    auto second =
        std::async(std::launch::async | std::launch::deferred, [&table, channel, first, half, added, out] {
            table.channelValues(channel, first + half, added - half, out + half);
        });
    table.channelValues(channel, first, half, out);
    second.get();
}

} // namespace corvane
