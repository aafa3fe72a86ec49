#pragma once

#include "calibration.h"

#include <QString>

namespace corvane {

// How decoded frames mark the channel rows: a short frame greys rows 54 to 77, a full
// frame turns all rows black again.
enum class RowMark { Short, Full };

// The few things the core asks of whoever shows it: the window, the batch tool, or a test.
class WindowOps {
public:
    virtual ~WindowOps() = default;

    // A modal message with a critical icon and an OK button.
    virtual void showCritical(const QString& title, const QString& text) = 0;
    // Name, unit and tooltip of rows 0 to 77 from the table.
    virtual void relabelRows(const CalibTable& calib) = 0;
    virtual void markRows(RowMark mark) = 0;
    // Lets pending window events run during a long load; bytesDone of bytesTotal are read.
    // Returns false when the load should stop (the program is ending).
    virtual bool letEventsRun(qint64 bytesDone, qint64 bytesTotal) = 0;
    // The folder that holds the program (and the calibration file).
    virtual QString programFolder() const = 0;
    // The name that row 'channel' shows, as the CSV header repeats it.
    virtual QString channelName(int channel) const = 0;
};

} // namespace corvane
