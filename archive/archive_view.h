#pragma once

#include "archive.h"
#include "archive_summary.h"
#include "frame_store.h"

#include <QSqlQuery>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// A frame's place in the archive's order: satellite time, then the order frames were stored.
struct ArchiveKey {
    std::uint32_t time = 0;
    qint64 id = 0;
    friend bool operator==(const ArchiveKey&, const ArchiveKey&) = default;
};

// An interval of one summary level and what its frames hold.
struct ArchiveInterval {
    std::uint32_t start = 0;
    SummaryStats stats;
};

// Frames read from the archive: the store numbers them 1 to count(), keys and receivedMs (or
// NoReceptionTime) at [n - 1].
struct ArchiveFrames {
    FrameStore store;
    std::vector<ArchiveKey> keys;
    std::vector<qint64> receivedMs;
};

// The archive as the window reads it, without holding its frames: how many there are, the frame
// at a place in time order and the place of a frame (through the summaries' counts, a few small
// reads whatever the archive's size), the frames of a period or from a place, and the summaries of
// a period at a level. Every read sees one state of the archive, frames a writer adds meanwhile
// included from the next read on. The summaries must be up to date with the calibration
// (BuildSummaries). For the archive's thread.
class ArchiveView {
public:
    ArchiveView(Archive& archive, const Calibrator& calibrator);

    // Reads what the view keeps in memory (the coarsest summaries' counts, a few KB); the message
    // when it cannot, or when the summaries are not up to date with the calibration.
    std::optional<QString> open();

    qint64 count();
    // The first and last frame's satellite time; nothing for an empty archive.
    std::optional<SatelliteTimeRange> span();

    // The key of frame index (1 to count()); nothing outside or on a failure.
    std::optional<ArchiveKey> keyAt(qint64 index);
    // The place of a stored frame (1 to count()), or of where it would be.
    std::optional<qint64> indexOf(const ArchiveKey& key);
    // The place of the first frame at or after time (count() + 1 past the last).
    std::optional<qint64> indexAtTime(std::uint32_t time);

    // Up to limit frames from index on, decoded with the calibration.
    std::optional<ArchiveFrames> framesFrom(qint64 index, qint64 limit);
    // The frames of a period, at most limit (nothing read past it).
    std::optional<ArchiveFrames> framesIn(const SatelliteTimeRange& range, qint64 limit);
    // The summaries of level (one of SummaryLevels) whose intervals meet the period, in time order.
    std::optional<std::vector<ArchiveInterval>> summaries(std::uint32_t level,
                                                          const SatelliteTimeRange& range);

    // What the frames of a period hold, whatever its edges: whole intervals from the summaries
    // (the coarsest that fit), the frames of the ragged ends (under an hour each) read.
    std::optional<SummaryStats> stats(const SatelliteTimeRange& range);

    const Calibrator& calibrator() const { return calibrator_; }
    const QString& failure() const { return failure_; }

private:
    // A row of the coarsest level, kept in memory (ten years: 913 rows, 1.7 MB): the chart of the
    // whole archive and the place of a frame start from them.
    struct Coarse {
        std::uint32_t start = 0;
        qint64 before = 0; // frames in the rows before
        SummaryStats stats;
    };
    class Reading;

    bool refresh();
    bool readCoarse();
    std::optional<qint64> framesBefore(std::uint32_t time, std::optional<qint64> id);
    std::optional<std::vector<std::pair<std::uint32_t, qint64>>> counts(std::uint32_t level, qint64 from,
                                                                        qint64 to);
    std::optional<ArchiveFrames> readFrames(QSqlQuery& query);
    bool cover(int level, qint64 from, qint64 to, SummaryStats& into);
    bool fail(const QSqlError& error);

    Archive& archive_;
    Calibrator calibrator_;
    std::vector<Coarse> coarse_;
    qint64 dataVersion_ = -1;
    bool reading_ = false;
    QString failure_;
};

} // namespace corvane
