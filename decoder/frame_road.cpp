/*
 * FrameRoad hands the stream's bytes to the KISS reader, which calls back frame, dropped or
 * overlong on this object as it cuts them. Each frame is first shown to the observer, then either
 * taken as a timestamp for the following frame or decoded into the store. Every outcome is counted
 * in stats_. receivedMs_ dates only the one frame after a timestamp: start, finish, each drop and
 * each frame clear it.
 */
#include "frame_road.h"

#include "kiss_writer.h"

#include <QDateTime>

namespace corvane {

FrameRoad::FrameRoad(FrameStore& store, FrameObserver* observer) : store_(store), observer_(observer) {}

void FrameRoad::start() {
    reader_.reset();
    receivedMs_.reset();
}

void FrameRoad::feed(const std::uint8_t* data, std::size_t size) {
    reader_.feed(data, size, *this);
}

void FrameRoad::finish() {
    reader_.finish(*this);
    receivedMs_.reset();
}

void FrameRoad::dropped() {
    ++stats_.dropped;
    receivedMs_.reset();
    if (observer_) observer_->frameDropped();
}

void FrameRoad::overlong(const std::uint8_t* data, std::size_t size, bool first) {
    if (observer_) observer_->frameOverlong({data, int(size), receivedMs_}, first);
}

// A timestamp frame dates the one frame that follows it, when its time is one a frame can have
// been received at.
void FrameRoad::frame(const std::uint8_t* buf, int frameLen) {
    const ReceivedFrame received{buf, frameLen, receivedMs_};
    // Cleared before the branches, so a timestamp never reaches past the next frame.
    receivedMs_.reset();
    if (observer_) observer_->frameReceived(received);
    if (const auto stamp = ReadKissTimestamp(buf, frameLen)) {
        ++stats_.timestamps;
        // A time the plausibility check rejects still counts as a timestamp, but the next frame
        // then goes undated.
        if (PlausibleReceptionTime(*stamp, QDateTime::currentMSecsSinceEpoch())) receivedMs_ = stamp;
        return;
    }
    switch (DecodeFrame(buf, frameLen, store_)) {
    case FrameVerdict::Stored:
        ++stats_.stored;
        // A stored frame counts as AX.25 without HasAx25Addresses, since its addresses already
        // matched TLMI-1 and PACB-1.
        ++stats_.ax25;
        if (observer_) observer_->frameStored(store_.count(), received);
        break;
    case FrameVerdict::Ignored:
        ++stats_.ignored;
        if (HasAx25Addresses(buf, frameLen)) ++stats_.ax25;
        break;
    case FrameVerdict::Malformed:
        ++stats_.dropped;
        break;
    }
}

} // namespace corvane
