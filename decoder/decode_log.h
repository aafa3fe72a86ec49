#pragma once

#include "module1.h"

#include <QString>

namespace corvane {

// What a load found.
struct LogStats {
    qint64 stored = 0;  // telemetry frames kept
    qint64 ignored = 0; // other stations' and other kinds of frames
    qint64 dropped = 0; // malformed: too long, too short, cut short by the end of the log
};

struct LogResult {
    enum Status { Done, CannotRead, Stopped };
    Status status = Done;
    QString error; // for CannotRead: names the file and the reason
    LogStats stats;
};

// How often a load lets window events run: often enough to repaint smoothly, rarely enough
// that a large log decodes at full speed.
constexpr int DefaultEventIntervalMs = 20;

// Reads the KISS log at path and decodes every telemetry frame, calibrated with m.Calib.
// The log is read in blocks; every eventIntervalMs ops.letEventsRun reports the progress and
// may stop the load. Only a complete read replaces m.Frames: a log that cannot be read, or a
// stopped load, leaves the previous frames as they were.
LogResult DecodeLogFile(Module1& m, WindowOps& ops, const QString& path,
                        int eventIntervalMs = DefaultEventIntervalMs);

} // namespace corvane
