#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// The frame (type byte first, closing FEND not included) as KISS sends it: FEND, the bytes
// with FEND and FESC escaped, FEND.
void AppendKissFrame(std::string& out, const std::uint8_t* frame, std::size_t size);
// The bytes with FEND and FESC escaped, without FENDs around them: a part of a frame.
void AppendKissEscaped(std::string& out, const std::uint8_t* bytes, std::size_t size);

// KISS timestamp frames, which several recorders write before each frame they receive: the type
// byte 9 (command 9 on port 0), then the time the frame was received as 8 bytes, big-endian
// milliseconds since 1970 UTC.
constexpr std::uint8_t TimestampFrameType = 9;
constexpr int TimestampFrameLen = 1 + 8 + 1; // type byte, time, closing FEND

// Appends the timestamp frame of msSinceEpoch, framed.
void AppendKissTimestamp(std::string& out, qint64 msSinceEpoch);

// The time a frame as the KISS reader hands it over (closing FEND included) carries, when it is
// a timestamp frame (command 9 on any port, 8 bytes); nothing for any other frame.
std::optional<qint64> ReadKissTimestamp(const std::uint8_t* buf, int frameLen);

// 2000-01-01 00:00 UTC, before any telemetry this program decodes was received.
constexpr qint64 EarliestReceptionMs = 946684800000;
constexpr qint64 ReceptionAheadMs = 24 * 3600 * 1000; // the most a reception time may lie ahead
// Whether ms can be the time a frame was received: from EarliestReceptionMs to a day after nowMs
// (a station's clock may be off by hours). Line noise can form an 8-byte frame of type 9 too: its
// time dates nothing.
bool PlausibleReceptionTime(qint64 ms, qint64 nowMs);

} // namespace corvane
