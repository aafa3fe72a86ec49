#pragma once

#include "calibration.h"
#include "frame_store.h"
#include "window_ops.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace corvane {

// Frame lengths (KISS type byte through closing FEND) that carry channel triples.
constexpr int ShortFrameLen = 187; // 55 triples
constexpr int FullFrameLen = 256;  // 78 triples
// Positions 1 to 21 (type byte, addresses, control, protocol, time) must be the frame's own.
constexpr int MinTelemetryFrameLen = 22;

// Byte b shifted right by one bit, n times.
constexpr std::uint8_t ShiftRightBits(std::uint8_t b, int n) {
    return std::uint8_t(b >> n);
}

// An AX.25 address field (six shifted characters and an SSID byte) as text: "TLMI-1".
QString DecodeAddress(const std::uint8_t* field);

enum class FrameVerdict { Stored, Ignored, Malformed };

// Decodes one complete frame: buf[0] is the KISS type byte, buf[frameLen - 1] the closing FEND.
// A telemetry frame (type byte not 9, "TLMI-1" from "PACB-1") is appended to store with its
// time and readings; a short or full frame sets *mark.
FrameVerdict DecodeFrame(const std::uint8_t* buf, int frameLen, FrameStore& store,
                         std::optional<RowMark>* mark);

} // namespace corvane
