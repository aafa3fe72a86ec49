// libFuzzer target: arbitrary bytes through the KISS reader and the frame decoder.
//
// Invariants checked besides "no crash":
//  - every frame handed over is copied into a buffer of exactly its length before it is decoded,
//    so AddressSanitizer catches any read of a byte that is not the frame's own;
//  - every stored frame has the telemetry addresses and a type byte other than 9;
//  - frames handed over never outnumber the FENDs of the input, and stored ones never outnumber
//    the frames handed over;
//  - cutting the input into blocks of any size gives the same frames as reading it whole;
//  - a frame too long to keep comes through whole for a recorder (more than 511 bytes, the same
//    bytes in blocks of any size) and is dropped.

#include "frame_decoder.h"
#include "kiss_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace corvane;

void Check(bool condition) {
    if (!condition) std::abort();
}

// The address field at field as "CALL-SSID", decoded here on its own terms: each character is
// shifted left by one bit and blank-padded, the SSID sits in bits 1 to 4 of the seventh byte.
std::string Address(const std::uint8_t* field) {
    std::string call;
    for (int i = 0; i < 6; ++i)
        call += char(field[i] >> 1);
    call.erase(0, call.find_first_not_of(' '));
    call.erase(call.find_last_not_of(' ') + 1);
    const int ssid = (field[6] >> 1) & 0x0F;
    return ssid ? call + "-" + std::to_string(ssid) : call;
}

class CheckingSink final : public FrameSink {
public:
    explicit CheckingSink(const Calibrator& calibrator) : store(calibrator) {}

    void frame(const std::uint8_t* buf, int frameLen) override {
        Check(frameLen >= 2 && frameLen <= FrameBufSize && buf[frameLen - 1] == kiss::FEND);
        frames.emplace_back(buf, buf + frameLen);
        std::vector<std::uint8_t> own(buf, buf + frameLen); // exactly the frame: ASan guards its ends
        const std::size_t before = store.count();
        const FrameVerdict verdict = DecodeFrame(own.data(), frameLen, store);
        if (verdict == FrameVerdict::Stored) {
            Check(store.count() == before + 1);
            Check(own[0] != 9 && Address(own.data() + 1) == "TLMI-1" && Address(own.data() + 8) == "PACB-1");
            const FrameKind kind = store.kind(store.count());
            Check((kind == FrameKind::Short) == (frameLen == ShortFrameLen) &&
                  (kind == FrameKind::Full) == (frameLen == FullFrameLen));
        } else {
            Check(store.count() == before);
        }
    }
    void dropped() override {
        ++drops;
        if (!overlongOpen) return;
        Check(overlongFrames.back().size() > std::size_t(FrameBufSize - 1));
        overlongOpen = false;
    }
    void overlong(const std::uint8_t* data, std::size_t size, bool first) override {
        Check(first != overlongOpen);
        if (first) overlongFrames.emplace_back();
        overlongOpen = true;
        overlongFrames.back().insert(overlongFrames.back().end(), data, data + size);
    }

    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<std::vector<std::uint8_t>> overlongFrames;
    bool overlongOpen = false;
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

    KissReader whole;
    CheckingSink wholeSink(calibrator);
    whole.reset();
    whole.feed(data, size, wholeSink);
    whole.finish(wholeSink);

    const std::size_t fends = std::size_t(std::count(data, data + size, kiss::FEND));
    Check(wholeSink.frames.size() <= fends);
    Check(wholeSink.store.count() <= wholeSink.frames.size());

    // The same bytes in blocks whose sizes come from the input itself.
    KissReader split;
    CheckingSink splitSink(calibrator);
    split.reset();
    const std::size_t step = size ? 1 + data[0] % 13 : 1;
    for (std::size_t at = 0; at < size; at += step)
        split.feed(data + at, std::min(step, size - at), splitSink);
    split.finish(splitSink);
    Check(splitSink.frames == wholeSink.frames);
    Check(splitSink.drops == wholeSink.drops);
    Check(splitSink.overlongFrames == wholeSink.overlongFrames && !wholeSink.overlongOpen);
    Check(splitSink.store.count() == wholeSink.store.count());
    return 0;
}
