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
        chars[i] = char(ShiftRightBits(field[i], 1));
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

void StoreTriples(const std::uint8_t* buf, int count, bool maskSensorLimits, FrameReadings& readings) {
    const std::uint8_t* t = buf + TriplePos;
    for (int i = 0; i < count; ++i, t += 3) {
        const int channel = t[0];
        if (channel >= ShownChannels) continue; // no row, no column: nothing reads it
        const int raw = 256 * t[2] + t[1];
        // Channels 1 and 2 read 0 or 4095 when their sensor is off or saturated.
        if (maskSensorLimits && (channel == 1 || channel == 2) && (raw == 0 || raw == 4095))
            readings.setZero(channel);
        else
            readings.setReading(channel, std::uint16_t(raw));
    }
}

} // namespace

QString DecodeAddress(const std::uint8_t* field) {
    char chars[6];
    const std::string_view call = CallSign(field, chars);
    QString text = QString::fromLatin1(call.data(), qsizetype(call.size()));
    const int ssid = Ssid(field);
    if (ssid > 0) text += QLatin1Char('-') + QString::number(ssid);
    return text;
}

FrameVerdict DecodeFrame(const std::uint8_t* buf, int frameLen, FrameStore& store,
                         std::optional<RowMark>* mark) {
    constexpr int AddressesEnd = SourcePos + AddressFieldBytes; // type byte and both addresses
    if (frameLen <= AddressesEnd) return FrameVerdict::Malformed;
    if (!IsTelemetry(buf)) return FrameVerdict::Ignored;
    if (frameLen < MinTelemetryFrameLen) return FrameVerdict::Malformed; // no room for its time

    const std::uint32_t time = std::uint32_t(buf[TimePos]) | std::uint32_t(buf[TimePos + 1]) << 8 |
                               std::uint32_t(buf[TimePos + 2]) << 16 | std::uint32_t(buf[TimePos + 3]) << 24;
    if (frameLen == ShortFrameLen) {
        *mark = RowMark::Short;
        StoreTriples(buf, 55, false, store.appendReadings(time, FrameKind::Short));
    } else if (frameLen == FullFrameLen) {
        *mark = RowMark::Full;
        StoreTriples(buf, 78, true, store.appendReadings(time, FrameKind::Full));
    } else {
        store.appendOther(time);
    }
    return FrameVerdict::Stored;
}

} // namespace corvane
