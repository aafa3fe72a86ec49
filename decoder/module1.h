#pragma once

#include "calibration.h"
#include "corvane_version.h"
#include "frame_store.h"
#include "window_ops.h"

#include <QString>

namespace corvane {

inline constexpr char AppVersion[] = CORVANE_VERSION; // from project(VERSION)
inline constexpr char AppVersionDate[] = "September 12, 2009";

// The program's shared state, one object passed to whoever needs it: the calibration table in
// use, and the frames on screen with the file they came from.
struct Module1 {
    CalibTable Calib;
    FrameStore Frames;
    QString FramesLog; // the file whose frames Frames holds; reports go beside it

    std::size_t FrameCount() const { return Frames.count(); }
};

// Reads the calibration file at path into Calib. On success the rows are relabelled; on
// failure the "Open Error" message is shown, the rows keep their labels and the rows read
// before the failing line stay in Calib.
bool LoadCalibration(Module1& m, WindowOps& ops, const QString& path);

// The calibration file of a program: CorvaneCoef.csv in the program's folder.
QString CalibrationPath(const QString& programFolder);

} // namespace corvane
