#include "frame_road.h"

namespace corvane {

FrameRoad::FrameRoad(FrameStore& store, KissState& reader, std::optional<RowMark>& mark, WindowOps& ops,
                     FrameObserver* observer)
    : store_(store), reader_(reader), mark_(mark), ops_(ops), observer_(observer) {}

void FrameRoad::start() {
    reader_.reset();
}

void FrameRoad::feed(const std::uint8_t* data, std::size_t size) {
    reader_.feed(data, size, *this);
}

void FrameRoad::finish() {
    reader_.finish(*this);
}

void FrameRoad::frame(const std::uint8_t* buf, int frameLen) {
    if (observer_) observer_->frameReceived(buf, frameLen);
    const std::optional<RowMark> before = mark_;
    switch (DecodeFrame(buf, frameLen, store_, &mark_)) {
    case FrameVerdict::Stored:
        ++stats_.stored;
        if (observer_) observer_->frameStored(store_.count());
        break;
    case FrameVerdict::Ignored:
        ++stats_.ignored;
        break;
    case FrameVerdict::Malformed:
        ++stats_.dropped;
        break;
    }
    if (mark_ != before) ops_.markRows(*mark_);
}

} // namespace corvane
