#pragma once

#include "calibration.h"
#include "frame_store.h"

#include <array>
#include <cstdint>

namespace corvane {

// Frame lengths (KISS type byte through closing FEND) that carry channel triples.
constexpr int ShortFrameLen = 187; // 55 triples
constexpr int FullFrameLen = 256;  // 78 triples
// Positions 1 to 21 (type byte, addresses, control, protocol, time) must be the frame's own.
constexpr int MinTelemetryFrameLen = 22;

enum class FrameVerdict { Stored, Ignored, Malformed };

// Whether a frame (type byte first) begins with what an AX.25 frame of a KISS data port begins
// with: two address fields of upper-case letters, digits and blanks, each shifted left by one
// bit. A file of another kind cut at its 0xC0 bytes rarely does.
bool HasAx25Addresses(const std::uint8_t* buf, int frameLen);

// Decodes one complete frame: buf[0] is the KISS type byte, buf[frameLen - 1] the closing FEND.
// A telemetry frame (type byte not 9, "TLMI-1" from "PACB-1") is appended to store with its
// time, its kind (short, full or another length) and its readings.
FrameVerdict DecodeFrame(const std::uint8_t* buf, int frameLen, FrameStore& store);

} // namespace corvane
