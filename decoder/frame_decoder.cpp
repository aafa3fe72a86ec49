#include "frame_decoder.h"

#include <string_view>

namespace corvane {

namespace {

constexpr std::uint8_t DataFrameType9 = 9; // a KISS type byte that never carries telemetry
constexpr int AddressFieldBytes = 7;
constexpr int DestinationPos = 1; // 0-based offsets into the frame buffer
constexpr int SourcePos = 8;
constexpr int TimePos = 17;
constexpr int TriplePos = 21;

// The six call-sign characters of an address field without the blanks at either end.
std::string_view CallSign(const std::uint8_t* field, char (&chars)[6]) {
    for (int i = 0; i < 6; ++i)
        chars[i] = char(field[i] >> 1); // AX.25 shifts each character left by one bit
    std::string_view call(chars, 6);
    while (!call.empty() && call.front() == ' ')
        call.remove_prefix(1);
    while (!call.empty() && call.back() == ' ')
        call.remove_suffix(1);
    return call;
}

int Ssid(const std::uint8_t* field) {
    return (field[6] & 0x1E) / 2;
}

bool AddressIs(const std::uint8_t* field, std::string_view call, int ssid) {
    char chars[6];
    return Ssid(field) == ssid && CallSign(field, chars) == call;
}

bool IsTelemetry(const std::uint8_t* buf) {
    return buf[0] != DataFrameType9 && AddressIs(buf + DestinationPos, "TLMI", 1) &&
           AddressIs(buf + SourcePos, "PACB", 1);
}

// The channel triples (channel, raw low byte, raw high byte) of a short or full frame. A full
// frame's sensor limits are kept as read: the store reads them as 0.
void StoreTriples(const std::uint8_t* buf, int count, FrameReadings& readings) {
    const std::uint8_t* t = buf + TriplePos;
    for (int i = 0; i < count; ++i, t += 3) {
        const int channel = t[0];
        if (channel >= ShownChannels) continue; // no row, no column: nothing reads it
        readings.setReading(channel, std::uint16_t(256 * t[2] + t[1]));
    }
}

} // namespace

bool HasAx25Addresses(const std::uint8_t* buf, int frameLen) {
    if (frameLen <= SourcePos + AddressFieldBytes || (buf[0] & 0x0F) != 0) return false;
    for (const int field : {DestinationPos, SourcePos})
        for (int i = 0; i < 6; ++i) {
            const std::uint8_t b = buf[field + i];
            const char c = char(b >> 1);
            if ((b & 1) != 0 || !((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')) return false;
        }
    return true;
}

FrameVerdict DecodeFrame(const std::uint8_t* buf, int frameLen, FrameStore& store) {
    constexpr int AddressesEnd = SourcePos + AddressFieldBytes; // type byte and both addresses
    if (frameLen <= AddressesEnd) return FrameVerdict::Malformed;
    if (!IsTelemetry(buf)) return FrameVerdict::Ignored;
    if (frameLen < MinTelemetryFrameLen) return FrameVerdict::Malformed; // no room for its time

    const std::uint32_t time = std::uint32_t(buf[TimePos]) | std::uint32_t(buf[TimePos + 1]) << 8 |
                               std::uint32_t(buf[TimePos + 2]) << 16 | std::uint32_t(buf[TimePos + 3]) << 24;
    if (frameLen == ShortFrameLen) {
        StoreTriples(buf, 55, store.appendReadings(time, FrameKind::Short));
    } else if (frameLen == FullFrameLen) {
        StoreTriples(buf, 78, store.appendReadings(time, FrameKind::Full));
    } else {
        store.appendOther(time);
    }
    return FrameVerdict::Stored;
}

} // namespace corvane
