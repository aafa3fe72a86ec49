#pragma once

// Traffic for live-reception tests, as AX.25 bytes (without FCS): Corvane telemetry frames of
// both lengths and other stations' packets, with FEND and FESC bytes, the flag pattern and runs
// of 1s in their data, so that every frame needs KISS escapes and bit stuffing.

#include "sample_log.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace corvane::testing {

// Channel c reads 0x00C0, 0x00DB, 0xDBC0, 0x7E7E, 0xFFFF or 37 c, in turn.
inline std::vector<std::pair<int, int>> AwkwardReadings(int channels) {
    constexpr int Awkward[] = {0x00C0, 0x00DB, 0xDBC0, 0x7E7E, 0xFFFF};
    std::vector<std::pair<int, int>> readings;
    readings.reserve(std::size_t(std::max(channels, 0)));
    for (int c = 0; c < channels; ++c)
        readings.emplace_back(c, c % 6 < 5 ? Awkward[c % 6] : 37 * c);
    return readings;
}

// A telemetry frame from PACB-1 to TLMI-1 with channels 0 to channels - 1: 254 bytes for
// FullFrameChannels, 185 for ShortFrameChannels.
inline QByteArray AwkwardTelemetry(std::uint32_t time, int channels) {
    return samplelog::TelemetryFrame(time, AwkwardReadings(channels)).sliced(1);
}

// A packet with the given address field, control byte, PID 0xF0 (no layer 3) and information.
inline QByteArray Ax25Packet(const QByteArray& addresses, char control, const QByteArray& info) {
    return addresses + control + QByteArray(1, char(0xF0)) + info;
}

// Three telemetry frames (full, short, full; times 2009-09-28 15:52:32, 2009-10-05 08:15:30,
// 2009-10-19 01:28:32 UTC) among three other packets: a position with a digipeater path, the
// satellite's own beacon to BEACON and an I frame between two stations.
inline std::vector<QByteArray> MixedTraffic() {
    using samplelog::Ax25Address;
    return {
        AwkwardTelemetry(0x4AC0DBC0, samplelog::FullFrameChannels),
        Ax25Packet(Ax25Address("APRS", 0, false) + Ax25Address("N0CALL", 7, false) +
                       Ax25Address("WIDE1", 1, true),
                   0x03, "!4903.50N/07201.75W-QRV \xC0 and \xDB"),
        AwkwardTelemetry(0x4AC9AB22, samplelog::ShortFrameChannels),
        Ax25Packet(Ax25Address("BEACON", 0, false) + Ax25Address("PACB", 1, true), 0x03,
                   "PACB beacon mode 1"),
        Ax25Packet(Ax25Address("N1CALL", 0, false) + Ax25Address("N0TEST", 1, true), 0x00,
                   "\xDB\xDC\xC0\xC0"),
        AwkwardTelemetry(0x4ADBC0C0, samplelog::FullFrameChannels),
    };
}

// The frames as a TNC serves what it heard on its first port: KISS type byte 0, then the frame.
inline std::vector<QByteArray> AsKissData(const std::vector<QByteArray>& ax25) {
    std::vector<QByteArray> frames;
    frames.reserve(ax25.size());
    for (const QByteArray& f : ax25)
        frames.push_back(QByteArray(1, '\0') + f);
    return frames;
}

// The same as one KISS stream, escaped: what a client that records them must have written.
inline QByteArray KissStream(const std::vector<QByteArray>& ax25) {
    QByteArray stream;
    for (const QByteArray& f : AsKissData(ax25))
        stream += samplelog::KissFrame(f);
    return stream;
}

} // namespace corvane::testing
