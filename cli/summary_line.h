#pragma once

#include "frame_road.h"

#include <QString>

namespace corvane {

// What corvane-decode prints for a log once it is done with it: "pass.kss: 150 telemetry frames
// stored, 12 other frames ignored, 3 dropped as malformed; CSV pass.csv".
QString SummaryLine(const QString& log, const LogStats& stats, const QString& csvPath);

} // namespace corvane
