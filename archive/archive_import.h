#pragma once

#include "archive.h"
#include "frame_road.h"
#include "progress.h"

#include <QString>
#include <QStringList>

namespace corvane {

// Telemetry frames a transaction of an import holds: large enough that the commits cost little
// next to the frames, small enough that a commit is quick for a reader waiting on it.
constexpr int DefaultImportBatchFrames = 8192;

struct ImportRequest {
    QString log;             // the KISS log to read
    ProgressReport progress; // bytes of the log read; false stops the import (see ImportResult)
    int progressIntervalMs = DefaultProgressIntervalMs;
    int batchFrames = DefaultImportBatchFrames; // telemetry frames a transaction
};

struct ImportResult {
    enum Status {
        Done,        // every frame of the log is in the archive
        CannotRead,  // the log could not be read (to its end)
        CannotWrite, // the archive failed: the open batch was undone
        Stopped,     // stopped by the progress report
    };
    Status status = Done;
    QString error;  // names the log or the archive, and what failed
    LogStats stats; // what the log held, as far as it was read
    qint64 added = 0;
    qint64 duplicates = 0; // among them dated: a twin with no reception time got this one's
    qint64 dated = 0;
    // A file of the SatNOGS database: its lines or objects left out ("line 12: why"), the first
    // MaxProblemsKept of them; each is counted in stats.dropped.
    QStringList problems;
};

// Lines or objects left out that an import names; the rest are counted only.
constexpr int MaxProblemsKept = 20;

// Adds the telemetry frames of a log to the archive, read through the frame road: each frame
// with its satellite time, the time of a KISS timestamp frame before it where there is one, and
// the log's absolute path as its source. A frame whose bytes are stored already is counted as a
// duplicate and not stored again. The log streams through in blocks and the frames go in a
// transaction a batch, so the memory it takes does not grow with the log, and an import that
// ends early (a crash, a failed write, kill -9) leaves whole batches only: importing the log
// again completes it. A stop by the progress report commits the frames read so far. The archive
// itself is refused as a log, and so is a file that holds no KISS frame at all (a picture), as
// File > Open refuses it. A file of the SatNOGS database (its data export CSV or telemetry JSON,
// told by its content) goes in as ImportNetworkFile() takes it. Runs on the archive's thread;
// progress is reported there.
ImportResult ImportLog(Archive& archive, const ImportRequest& request);

} // namespace corvane
