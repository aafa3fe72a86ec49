/*
 * Deframes KISS block by block: feed() finds FEND boundaries and FESC escapes with memchr,
 * append() collects plain runs in frameBuf_, and endFrame() hands each finished frame to the sink.
 * escPending_, inFrame_ and overflow_ carry a frame or a split escape across blocks, and a frame
 * that outgrows the buffer goes to overlong() and ends in dropped().
 */
#include "kiss_reader.h"

#include <cstring>

namespace corvane {

using namespace kiss;

void KissReader::reset() {
    frameLen_ = 0;
    escPending_ = false;
    inFrame_ = false;
    overflow_ = false;
}

void KissReader::append(const std::uint8_t* data, std::size_t size, FrameSink& sink) {
    if (overflow_) {
        if (size > 0) sink.overlong(data, size, false);
        return;
    }
    // One position stays free for the closing FEND.
    if (size > std::size_t(FrameBufSize - 1 - frameLen_)) {
        overflow_ = true;
        sink.overlong(frameBuf_.data(), std::size_t(frameLen_), true);
        sink.overlong(data, size, false);
        return;
    }
    std::memcpy(frameBuf_.data() + frameLen_, data, size);
    frameLen_ += int(size);
}

void KissReader::endFrame(FrameSink& sink) {
    // The flags are read before they are cleared, so the next frame starts free of this one's
    // escape or overflow.
    const bool overflow = overflow_;
    const bool empty = frameLen_ == 0;
    escPending_ = false;
    overflow_ = false;
    if (overflow) {
        frameLen_ = 0;
        sink.dropped();
        return;
    }
    if (empty) return;
    frameBuf_[std::size_t(frameLen_++)] = FEND;
    sink.frame(frameBuf_.data(), frameLen_);
    frameLen_ = 0;
}

void KissReader::resolveEscape(std::uint8_t c, FrameSink& sink) {
    if (c == TFEND)
        put(FEND, sink);
    else if (c == TFESC)
        put(FESC, sink);
    // any other byte: protocol error, FESC and the byte are both discarded
}

void KissReader::feed(const std::uint8_t* data, std::size_t size, FrameSink& sink) {
    const std::uint8_t* p = data;
    const std::uint8_t* const end = data + size;
    if (!inFrame_) {
        // Bytes before the stream's first FEND are skipped, and the whole block is skipped if it
        // has none.
        p = static_cast<const std::uint8_t*>(std::memchr(p, FEND, std::size_t(end - p)));
        if (!p) return;
        ++p;
        inFrame_ = true;
        frameLen_ = 0;
    }
    while (p < end) {
        if (escPending_) {
            const std::uint8_t c = *p;
            if (c == FEND) { // the escape dangles; the FEND still ends the frame
                ++p;
                endFrame(sink);
                continue;
            }
            ++p;
            escPending_ = false;
            resolveEscape(c, sink);
            continue;
        }
        // Copy the run up to the next FEND or FESC in one go.
        const auto* fend = static_cast<const std::uint8_t*>(std::memchr(p, FEND, std::size_t(end - p)));
        const std::uint8_t* stop = fend ? fend : end;
        while (p < stop) {
            const auto* fesc = static_cast<const std::uint8_t*>(std::memchr(p, FESC, std::size_t(stop - p)));
            const std::uint8_t* runEnd = fesc ? fesc : stop;
            append(p, std::size_t(runEnd - p), sink);
            p = runEnd;
            if (!fesc) break;
            ++p; // past the FESC
            // A FESC that ends the block waits in escPending_ for the next block.
            if (p == end) {
                escPending_ = true;
                return;
            }
            const std::uint8_t c = *p;
            // This happens only when the FESC sits just before fend: the FESC is discarded and
            // fend closes the frame below.
            if (c == FEND) { // dangling escape before a boundary
                break;
            }
            ++p;
            resolveEscape(c, sink);
        }
        if (!fend) return;
        p = fend + 1;
        endFrame(sink);
    }
}

void KissReader::finish(FrameSink& sink) {
    // For an overflowed frame, this is the dropped() that ends its overlong() parts.
    if (midFrame()) sink.dropped();
    reset();
}

} // namespace corvane
