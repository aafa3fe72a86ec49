#pragma once

#include "calibration.h"
#include "corvane_version.h"
#include "frame_store.h"
#include "kiss_reader.h"
#include "window_ops.h"

#include <QString>

#include <optional>

namespace corvane {

inline constexpr char AppVersion[] = CORVANE_VERSION; // from project(VERSION)
inline constexpr char AppVersionDate[] = "September 12, 2009";

// The program's shared state, one object passed to whoever needs it.
struct Module1 {
    CalibTable Calib;
    FrameStore Frames;
    QString InputPath; // the path chosen in the last File > Open; empty before one or after a cancel
    QString FramesLog; // the log whose frames Frames holds; reports go beside it
    KissState Reader;  // the KISS reader's working state
    std::optional<RowMark> Mark; // left by the last short or full frame, across loads

    std::size_t FrameCount() const { return Frames.count(); }
};

// Reads the calibration file at path into Calib. On success the rows are relabelled; on
// failure the "Open Error" message is shown, the rows keep their labels and the rows read
// before the failing line stay in Calib.
bool LoadCalibration(Module1& m, WindowOps& ops, const QString& path);

// The calibration file of a program: CorvaneCoef.csv in the program's folder.
QString CalibrationPath(const QString& programFolder);

} // namespace corvane
