#pragma once

#include "frame_road.h"
#include "log_source.h"
#include "module1.h"
#include "report_file.h"
#include "text_forms.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace corvane {

// What a load needs besides the log's bytes.
struct LoadRequest {
    QString log;              // the log's path: names it in messages, and the CSV goes beside it
    QStringList channelNames; // the CSV header's 78 names, as the rows show them
    int eventIntervalMs = DefaultEventIntervalMs;
    std::vector<ProtectedFile> protectedFiles; // besides the log, files the CSV must never replace
    // Keep the frames in m.Frames (the window). Without, the log streams to the CSV in one pass
    // and in bounded memory, and the store is left as it was (the batch decoder).
    bool keepFrames = true;
    // The memory the process may still use; none: the system's figure (AvailableMemory).
    std::function<std::optional<qint64>()> availableMemory;
};

struct LoadResult {
    enum Status {
        Done,        // read and written
        CannotRead,  // the store is as it was
        CannotWrite, // read into the store, but the CSV was not written
        Stopped,     // the program is ending: nothing changed, nothing written
    };
    Status status = Done;
    QString error; // names the file and the reason
    LogStats stats;
    QString csvPath;
};

// The road of a log from its file to the store and the CSV: reads the log through the frame
// road into a new store, which replaces m.Frames only when the whole log was read, then writes
// every frame to the CSV beside the log. A log whose frames could not fit in the memory left
// is not read. Every eventIntervalMs ops.letEventsRun reports the progress and may stop the
// load.
LoadResult LoadLog(Module1& m, WindowOps& ops, ByteSource& source, const TextForms& forms,
                   const LoadRequest& request);

// The same for the log file at request.log.
LoadResult LoadLogFile(Module1& m, WindowOps& ops, const TextForms& forms, const LoadRequest& request);

} // namespace corvane
