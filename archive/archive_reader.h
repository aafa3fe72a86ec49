#pragma once

#include "archive.h"
#include "frame_store.h"
#include "progress.h"

#include <QSqlQuery>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace corvane {

// The reception time of a frame that has none recorded.
constexpr qint64 NoReceptionTime = std::numeric_limits<qint64>::min();

// Steps through the archive's frames of a period in the order of their satellite time, frames
// of equal time in the order they were first stored. For the archive's thread.
class ArchiveCursor {
public:
    ArchiveCursor(Archive& archive, const SatelliteTimeRange& range);

    // The next frame; false at the end or after a failure (failure() then says which).
    bool next();
    // The frame as the KISS reader hands one over: type byte first, closing FEND last.
    const std::uint8_t* frame() const { return frame_; }
    int frameLength() const { return frameLength_; }
    qint64 receivedMs() const { return receivedMs_; } // or NoReceptionTime
    qint64 id() const { return id_; }                 // the frame's row in the archive

    // Frames of the period in all.
    std::optional<qint64> count();
    const QString& failure() const { return failure_; }

private:
    struct Row {
        qint64 id = 0;
        qint64 satelliteTime = 0;
        QByteArray bytes;
        qint64 receivedMs = NoReceptionTime;
    };
    // The next row in the index's order (time, then hash); false at the end or on a failure.
    bool fetch(Row& row);
    // The frames of the next second, in the order stored.
    bool nextSecond();

    Archive& archive_;
    const SatelliteTimeRange range_;
    QSqlQuery query_;
    bool started_ = false;
    std::vector<Row> second_; // the frames of one satellite second, put in the order stored
    std::size_t handed_ = 0;
    std::optional<Row> ahead_; // the first frame of the next second
    std::uint8_t frame_[512] = {};
    int frameLength_ = 0;
    qint64 receivedMs_ = NoReceptionTime;
    qint64 id_ = 0;
    QString failure_;
};

struct ArchiveReadRequest {
    Calibrator calibrator; // the coefficients the frames are decoded with
    SatelliteTimeRange range;
    // The memory the process may still use; none: the system's figure (AvailableMemory).
    std::function<std::optional<qint64>()> availableMemory;
    ProgressReport progress; // frames read of all (phase Reading, path the archive); false stops
    int progressIntervalMs = DefaultProgressIntervalMs;
};

struct ArchiveReadResult {
    enum Status { Done, CannotRead, Stopped };
    Status status = Done;
    QString error;     // names the archive and what failed
    FrameStore frames; // Done: every frame of the period, numbered 1 to count() in time order
    // Frame n's reception time at [n - 1] (ms since 1970 UTC), or NoReceptionTime.
    std::vector<qint64> receivedMs;
};

// Reads the frames of a period into a store, each through the frame decoder as a log's frames
// are, in satellite-time order (what the window shows). A period whose frames could not fit in
// the memory left is not read.
ArchiveReadResult ReadArchive(Archive& archive, const ArchiveReadRequest& request);

} // namespace corvane
