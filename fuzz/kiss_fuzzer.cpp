// libFuzzer target: arbitrary bytes through the KISS reader and the frame decoder.
//
// Invariants checked besides "no crash":
//  - every frame handed over is copied into a buffer of exactly its length before it is decoded,
//    so AddressSanitizer catches any read of a byte that is not the frame's own;
//  - every stored frame has the telemetry addresses and a type byte other than 9;
//  - frames handed over never outnumber the FENDs of the input, and stored ones never outnumber
//    the frames handed over;
//  - cutting the input into blocks of any size gives the same frames as reading it whole.

#include "frame_decoder.h"
#include "kiss_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace corvane;

void Check(bool condition) {
    if (!condition) std::abort();
}

class CheckingSink final : public FrameSink {
public:
    explicit CheckingSink(const Calibrator& calibrator) : store(calibrator) {}

    void frame(const std::uint8_t* buf, int frameLen) override {
        Check(frameLen >= 2 && frameLen <= FrameBufSize && buf[frameLen - 1] == kiss::FEND);
        frames.emplace_back(buf, buf + frameLen);
        std::vector<std::uint8_t> own(buf, buf + frameLen); // exactly the frame: ASan guards its ends
        const std::size_t before = store.count();
        std::optional<RowMark> mark;
        const FrameVerdict verdict = DecodeFrame(own.data(), frameLen, store, &mark);
        if (verdict == FrameVerdict::Stored) {
            Check(store.count() == before + 1);
            Check(own[0] != 9 && DecodeAddress(own.data() + 1) == QLatin1String("TLMI-1") &&
                  DecodeAddress(own.data() + 8) == QLatin1String("PACB-1"));
            Check(mark.has_value() == (frameLen == ShortFrameLen || frameLen == FullFrameLen));
        } else {
            Check(store.count() == before && !mark);
        }
    }
    void dropped() override { ++drops; }

    std::vector<std::vector<std::uint8_t>> frames;
    FrameStore store;
    int drops = 0;
};

CalibTable MakeTable() {
    CalibTable table;
    for (int c = 0; c < ChannelSlots; ++c) {
        table[std::size_t(c)].A0 = c;
        table[std::size_t(c)].A5 = 1e-20;
    }
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const CalibTable table = MakeTable();
    static const Calibrator calibrator(table);

    KissState wholeState;
    KissReader whole(wholeState);
    CheckingSink wholeSink(calibrator);
    whole.reset();
    whole.feed(data, size, wholeSink);
    whole.finish(wholeSink);

    const std::size_t fends = std::size_t(std::count(data, data + size, kiss::FEND));
    Check(wholeSink.frames.size() <= fends);
    Check(wholeSink.store.count() <= wholeSink.frames.size());

    // The same bytes in blocks whose sizes come from the input itself.
    KissState splitState;
    KissReader split(splitState);
    CheckingSink splitSink(calibrator);
    split.reset();
    const std::size_t step = size ? 1 + data[0] % 13 : 1;
    for (std::size_t at = 0; at < size; at += step)
        split.feed(data + at, std::min(step, size - at), splitSink);
    split.finish(splitSink);
    Check(splitSink.frames == wholeSink.frames);
    Check(splitSink.drops == wholeSink.drops);
    Check(splitSink.store.count() == wholeSink.store.count());
    return 0;
}
