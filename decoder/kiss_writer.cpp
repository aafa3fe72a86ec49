/*
 * Writes KISS frames and reads the timestamp frames that recorders put before received frames:
 * AppendKissFrame wraps escaped bytes in FENDs, and the timestamp functions pack and unpack 8
 * big-endian bytes.
 */
#include "kiss_writer.h"

#include "kiss_reader.h"

#include <algorithm>
#include <cstring>

namespace corvane {

void AppendKissFrame(std::string& out, const std::uint8_t* frame, std::size_t size) {
    out += char(kiss::FEND);
    AppendKissEscaped(out, frame, size);
    out += char(kiss::FEND);
}

void AppendKissEscaped(std::string& out, const std::uint8_t* bytes, std::size_t size) {
    const std::uint8_t* p = bytes;
    const std::uint8_t* const end = bytes + size;
    while (p < end) {
        // Runs without FEND or FESC go out in one piece.
        const auto* fend = static_cast<const std::uint8_t*>(std::memchr(p, kiss::FEND, std::size_t(end - p)));
        const auto* fesc = static_cast<const std::uint8_t*>(std::memchr(p, kiss::FESC, std::size_t(end - p)));
        // The nearer special byte ends the run: for 01 C0 02 the run is 01, then FESC TFEND, then
        // 02.
        const std::uint8_t* stop = std::min(fend ? fend : end, fesc ? fesc : end);
        out.append(reinterpret_cast<const char*>(p), std::size_t(stop - p));
        if (stop == end) break;
        out += char(kiss::FESC);
        out += char(*stop == kiss::FEND ? kiss::TFEND : kiss::TFESC);
        p = stop + 1;
    }
}

void AppendKissTimestamp(std::string& out, qint64 msSinceEpoch) {
    std::uint8_t frame[TimestampFrameLen - 1];
    frame[0] = TimestampFrameType;
    // i = 0 takes the top byte (shift 56), so the time is written big-endian.
    const auto ms = std::uint64_t(msSinceEpoch);
    for (int i = 0; i < 8; ++i)
        frame[1 + i] = std::uint8_t(ms >> (8 * (7 - i)));
    AppendKissFrame(out, frame, sizeof frame);
}

std::optional<qint64> ReadKissTimestamp(const std::uint8_t* buf, int frameLen) {
    // frameLen counts the closing FEND, so it must be 10. Only the low nibble must be 9, so 0x19
    // (port 1) is accepted too.
    if (frameLen != TimestampFrameLen || (buf[0] & 0x0F) != TimestampFrameType) return std::nullopt;
    std::uint64_t ms = 0;
    for (int i = 1; i <= 8; ++i)
        ms = ms << 8 | buf[i];
    return qint64(ms);
}

bool PlausibleReceptionTime(qint64 ms, qint64 nowMs) {
    // Both bounds are inclusive: with nowMs N, times up to N + 86,400,000 pass.
    return ms >= EarliestReceptionMs && ms <= nowMs + ReceptionAheadMs;
}

} // namespace corvane
