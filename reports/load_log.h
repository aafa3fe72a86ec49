#pragma once

#include "calibration.h"
#include "csv_writer.h"
#include "frame_road.h"
#include "log_source.h"
#include "progress.h"
#include "report_file.h"
#include "text_forms.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

// What a load needs besides the log's bytes.
struct LoadRequest {
    QString log;              // the log's path: names it in messages, and the CSV goes beside it
    QStringList channelNames; // the CSV header's 78 names, as the rows show them
    Calibrator calibrator;    // the coefficients the frames are decoded with
    // Besides the log, files the CSV must never replace: the window and corvane-decode name the
    // calibration file in use here (CalibrationInUse).
    std::vector<ProtectedFile> protectedFiles;
    // Keep the frames (the window): the result's store holds them. Without, the log streams to
    // the CSV in one pass and in bounded memory, and the result's store stays empty (the batch
    // decoder).
    bool keepFrames = true;
    // The memory the process may still use; none: the system's figure (AvailableMemory).
    std::function<std::optional<qint64>()> availableMemory;
    ProgressReport progress; // about every progressIntervalMs; false stops the load
    int progressIntervalMs = DefaultProgressIntervalMs;
    // A file that holds no KISS frame at all (no AX.25 frame, no timestamp: an empty file, a
    // picture) is refused as CannotRead before anything is written (the window); without, it
    // gives a CSV of the header alone, as a log without telemetry does (the batch decoder).
    bool refuseWithoutKissFrames = false;
    // The CSV's lock (CsvLock) is taken while the CSV is written, so that no recording or other
    // load writes it meanwhile; a recording, which holds the lock itself, says false.
    bool lockCsv = true;
};

struct LoadResult {
    enum Status {
        Done,        // read and written
        CannotRead,  // nothing read
        CannotWrite, // read, but the CSV was not written
        Stopped,     // stopped by the progress report: nothing written
    };
    Status status = Done;
    QString error; // names the file and the reason
    LogStats stats;
    QString csvPath;
    FrameStore frames;            // Done or CannotWrite with keepFrames: every telemetry frame of the log
    bool endsInsideFrame = false; // the log ends in part of a frame (counted as dropped)
    // Channels whose values the CSV has as "inf", "-inf" or "nan" (NonFiniteWarnings says them).
    NonFiniteValues nonFinite;
};

// The road of a log from its file to a store and the CSV: reads the log through the frame road
// into a new store, then writes every frame to the CSV beside the log. A log whose frames could
// not fit in the memory left is not read. A CSV that a recording or another load is writing
// (its lock is held) is refused with a message naming the process. It works on nothing but the
// request, the source and the files, so it may run on any thread; progress is reported on that
// thread.
LoadResult LoadLog(ByteSource& source, const TextForms& forms, const LoadRequest& request);

// The same for the log file at request.log.
LoadResult LoadLogFile(const TextForms& forms, const LoadRequest& request);

} // namespace corvane
