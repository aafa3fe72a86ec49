/*
 * Locates and loads the calibration file; a read error is shown and returns false before the rows
 * are relabelled.
 */
#include "module1.h"

namespace corvane {

QString CalibrationPath(const QString& programFolder) {
    return programFolder + QLatin1Char('/') + QLatin1String(CalibrationFileName);
}

bool LoadCalibration(Module1& m, WindowOps& ops, const QString& path) {
    if (const auto error = ReadCalibrationFile(path, m.Calib)) {
        ops.showCalibrationError(*error, path);
        return false;
    }
    ops.relabelRows(m.Calib);
    return true;
}

} // namespace corvane
