/*
 * A byte-at-a-time state machine decodes the stream. FEND closes a frame under way if it is
 * nonempty, then starts a new one. FESC makes the next byte be translated or counted as bad. Other
 * bytes are kept only inside a frame. State persists between feed calls, and take hands over
 * finished frames.
 */
#include "kiss_deframer.h"

#include <utility>

namespace corvane::radiotools {

namespace {
constexpr char Fend = char(0xC0);
constexpr char Fesc = char(0xDB);
constexpr char Tfend = char(0xDC);
constexpr char Tfesc = char(0xDD);
} // namespace

void KissDeframer::feed(QByteArrayView bytes) {
    for (const char c : bytes)
        put(c);
}

void KissDeframer::put(char c) {
    if (c == Fend) {
        if (inFrame_ && !frame_.isEmpty()) done_.push_back(frame_);
        frame_.clear();
        inFrame_ = true;
        escaped_ = false;
        return;
    }
    // Bytes before the first FEND are dropped here.
    if (!inFrame_) return;
    if (escaped_) {
        escaped_ = false;
        if (c == Tfend || c == Tfesc)
            frame_.append(c == Tfend ? Fend : Fesc);
        else
            ++badEscapes_;
        return;
    }
    if (c == Fesc)
        escaped_ = true;
    else
        frame_.append(c);
}

std::vector<QByteArray> KissDeframer::take() {
    return std::exchange(done_, {});
}

std::vector<QByteArray> KissFrames(QByteArrayView stream) {
    KissDeframer deframer;
    deframer.feed(stream);
    return deframer.take();
}

} // namespace corvane::radiotools
