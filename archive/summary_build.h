#pragma once

#include "archive.h"
#include "calibration.h"
#include "progress.h"

#include <QString>

namespace corvane {

// Frames a transaction of a build summarises at least, then on to the end of the coarsest
// interval they reach: a writer waiting for the archive waits about a tenth of a second.
constexpr int DefaultSummaryChunkFrames = 100000;

struct SummaryBuildRequest {
    Calibrator calibrator;   // the calibration the window computes values with
    ProgressReport progress; // frames summarised of those left; false stops (what is built stays)
    int progressIntervalMs = DefaultProgressIntervalMs;
    int chunkFrames = DefaultSummaryChunkFrames;
};

struct SummaryBuildResult {
    enum Status { Done, CannotWrite, Stopped };
    Status status = Done;
    QString error;         // names the archive and what failed
    qint64 summarised = 0; // frames summarised by this build; 0 when they were up to date
};

// Whether the archive's summaries hold every frame, computed with calibrator.
std::optional<bool> SummariesReady(Archive& archive, const Calibrator& calibrator, QString* error);

// Brings the archive's summaries up to date with calibrator: built for the first time (an archive
// made or upgraded without them), rebuilt when they were computed with another calibration, or
// finished where a build stopped. A transaction at a time, in the order of satellite time, each
// recording how far the summaries reach, so writers keep what is built up to date meanwhile and
// a build that stops (a crash, kill -9) goes on from there. For the archive's thread (a worker).
SummaryBuildResult BuildSummaries(Archive& archive, const SummaryBuildRequest& request);

} // namespace corvane
