#pragma once

#include "calibration.h"

#include <QString>

namespace corvane {

// How often a load lets window events run: often enough to repaint smoothly, rarely enough
// that a large log decodes at full speed.
constexpr int DefaultEventIntervalMs = 20;

// How decoded frames mark the channel rows: a short frame greys rows 54 to 77, a full
// frame turns all rows black again.
enum class RowMark { Short, Full };

// How far a load has come: the file being read (bytes) or the CSV being written (frames).
struct LoadProgress {
    enum Phase { Reading, Writing };
    Phase phase = Reading;
    QString path;
    qint64 done = 0;
    qint64 total = 0;
};

// The few things the core asks of whoever shows it. Every operation does nothing by default,
// so a program without a window uses this class as it is and overrides what it reports.
class WindowOps {
public:
    virtual ~WindowOps() = default;

    // A modal message with a critical icon and an OK button.
    virtual void showCritical(const QString& /*title*/, const QString& /*text*/) {}
    // Name, unit and tooltip of rows 0 to 77 from the table.
    virtual void relabelRows(const CalibTable& /*calib*/) {}
    virtual void markRows(RowMark /*mark*/) {}
    // Lets pending window events run during a long load. Returns false when the load should
    // stop (the program is ending).
    virtual bool letEventsRun(const LoadProgress& /*progress*/) { return true; }
};

} // namespace corvane
