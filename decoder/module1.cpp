#include "module1.h"

namespace corvane {

QString CalibrationPath(const QString& programFolder) {
    return programFolder + QLatin1Char('/') + QLatin1String(CalibrationFileName);
}

bool LoadCalibration(Module1& m, WindowOps& ops, const QString& path) {
    const QString file = path.isEmpty() ? CalibrationPath(ops.programFolder()) : path;
    if (const auto error = ReadCalibrationFile(file, m.Calib)) {
        ops.showCritical(QLatin1String(CalibrationErrorTitle), CalibrationErrorText(*error));
        return false;
    }
    ops.relabelRows(m.Calib);
    return true;
}

} // namespace corvane
