#include "kiss_reader.h"

#include <cstring>

namespace corvane {

using namespace kiss;

void KissReader::reset() {
    s_.FrameLen = 0;
    s_.EscPending = false;
    s_.InFrame = false;
    s_.Overflow = false;
}

void KissReader::append(const std::uint8_t* data, std::size_t size) {
    if (s_.Overflow) return;
    // One position stays free for the closing FEND.
    if (size > std::size_t(FrameBufSize - 1 - s_.FrameLen)) {
        s_.Overflow = true;
        return;
    }
    std::memcpy(s_.FrameBuf.data() + s_.FrameLen, data, size);
    s_.FrameLen += int(size);
}

void KissReader::endFrame(FrameSink& sink) {
    const bool overflow = s_.Overflow;
    const bool empty = s_.FrameLen == 0;
    s_.EscPending = false;
    s_.Overflow = false;
    if (overflow) {
        s_.FrameLen = 0;
        sink.dropped();
        return;
    }
    if (empty) return;
    s_.FrameBuf[std::size_t(s_.FrameLen++)] = FEND;
    sink.frame(s_.FrameBuf.data(), s_.FrameLen);
    s_.FrameLen = 0;
}

void KissReader::resolveEscape(std::uint8_t c) {
    if (c == TFEND)
        put(FEND);
    else if (c == TFESC)
        put(FESC);
    // any other byte: protocol error, FESC and the byte are both discarded
}

void KissReader::feed(const std::uint8_t* data, std::size_t size, FrameSink& sink) {
    const std::uint8_t* p = data;
    const std::uint8_t* const end = data + size;
    if (!s_.InFrame) {
        p = static_cast<const std::uint8_t*>(std::memchr(p, FEND, std::size_t(end - p)));
        if (!p) return;
        ++p;
        s_.InFrame = true;
        s_.FrameLen = 0;
    }
    while (p < end) {
        if (s_.EscPending) {
            const std::uint8_t c = *p;
            if (c == FEND) { // the escape dangles; the FEND still ends the frame
                ++p;
                endFrame(sink);
                continue;
            }
            ++p;
            s_.EscPending = false;
            resolveEscape(c);
            continue;
        }
        // Copy the run up to the next FEND or FESC in one go.
        const auto* fend = static_cast<const std::uint8_t*>(std::memchr(p, FEND, std::size_t(end - p)));
        const std::uint8_t* stop = fend ? fend : end;
        while (p < stop) {
            const auto* fesc = static_cast<const std::uint8_t*>(std::memchr(p, FESC, std::size_t(stop - p)));
            const std::uint8_t* runEnd = fesc ? fesc : stop;
            append(p, std::size_t(runEnd - p));
            p = runEnd;
            if (!fesc) break;
            ++p; // past the FESC
            if (p == end) {
                s_.EscPending = true;
                return;
            }
            const std::uint8_t c = *p;
            if (c == FEND) { // dangling escape before a boundary
                break;
            }
            ++p;
            resolveEscape(c);
        }
        if (!fend) return;
        p = fend + 1;
        endFrame(sink);
    }
}

void KissReader::finish(FrameSink& sink) {
    if (s_.InFrame && (s_.FrameLen > 0 || s_.EscPending || s_.Overflow)) sink.dropped();
    reset();
}

} // namespace corvane
