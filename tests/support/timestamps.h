#pragma once

// Logs as a live recording writes them: a KISS timestamp frame (type byte 9, then the time of
// reception as 8 bytes, big-endian milliseconds since 1970 UTC) before each frame received. Built
// with the test tools' own framing, not the recorder's.

#include "kiss_deframer.h"
#include "sample_log.h"

#include <QByteArray>

#include <vector>

namespace corvane::testing {

// The timestamp frame of ms, KISS-framed.
inline QByteArray Timestamp(qint64 ms) {
    QByteArray frame(1, '\x09');
    for (int i = 7; i >= 0; --i)
        frame += char(std::uint64_t(ms) >> (8 * i) & 0xFF);
    return samplelog::KissFrame(frame);
}

// Each KISS-framed frame of frames after the timestamp frame of ms.
inline QByteArray Stamped(qint64 ms, const std::vector<QByteArray>& frames) {
    QByteArray log;
    for (const QByteArray& f : frames)
        log += Timestamp(ms) + f;
    return log;
}

// A log recorded at times a test does not know, taken apart: its frames without the timestamp
// frames, the time each gave, and whether every other frame came right after one.
struct Unstamped {
    QByteArray frames; // KISS-framed again
    std::vector<qint64> times;
    bool everyFrameStamped = true;
};

inline Unstamped SplitTimestamps(const QByteArray& log) {
    Unstamped split;
    bool stamped = false;
    for (const QByteArray& frame : radiotools::KissFrames(log)) {
        if (frame.size() == 9 && (frame[0] & 0x0F) == 9) {
            qint64 ms = 0;
            for (int i = 1; i <= 8; ++i)
                ms = ms << 8 | std::uint8_t(frame[i]);
            split.times.push_back(ms);
            if (stamped) split.everyFrameStamped = false; // two in a row
            stamped = true;
            continue;
        }
        if (!stamped) split.everyFrameStamped = false;
        stamped = false;
        split.frames += samplelog::KissFrame(frame);
    }
    if (stamped) split.everyFrameStamped = false; // a time for no frame
    return split;
}

} // namespace corvane::testing
