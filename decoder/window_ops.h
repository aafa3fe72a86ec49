#pragma once

#include "calibration.h"

#include <QString>

namespace corvane {

// The few things the core asks of whoever shows it. Every operation does nothing by default,
// so a program without a window uses this class as it is and overrides what it reports.
class WindowOps {
public:
    virtual ~WindowOps() = default;

    // A modal message with a critical icon and an OK button.
    virtual void showCritical(const QString& /*title*/, const QString& /*text*/) {}
    // The calibration file at path could not be read: the message the core's text gives, unless
    // whoever shows it words it otherwise.
    virtual void showCalibrationError(const CalibError& error, const QString& /*path*/) {
        showCritical(QLatin1String(CalibrationErrorTitle), CalibrationErrorText(error));
    }
    // Name, unit and tooltip of rows 0 to 77 from the table.
    virtual void relabelRows(const CalibTable& /*calib*/) {}
};

} // namespace corvane
