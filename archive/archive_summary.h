#pragma once

#include "calibration.h"
#include "frame_store.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace corvane {

// The widths of the summaries' intervals in seconds, finest first: an hour (a pass in one or
// two), 6 hours, a day and 4 days, so that a chart finds a level with a few hundred intervals in
// view at any zoom, and a row (1,888 bytes) stands for many frames. Each is a whole multiple of
// the one before, so an interval of a coarser level holds whole intervals of every finer one.
constexpr std::array<std::uint32_t, 4> SummaryLevels = {3600, 21600, 86400, 345600};
constexpr std::uint32_t CoarsestSummaryLevel = SummaryLevels.back();

// summary_state.built_through when every frame is summarised: past every satellite time.
constexpr qint64 SummariesComplete = qint64(1) << 32;

// What an interval of satellite time holds: its frames' count, the first and last frame's time,
// and per shown channel the lowest, highest and summed value, computed as the frame store
// computes them (0 for a channel a frame did not carry).
struct SummaryStats {
    qint64 count = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::array<double, ShownChannels> min{};
    std::array<double, ShownChannels> max{};
    std::array<double, ShownChannels> sum{};

    void add(std::uint32_t time, const double (&values)[ShownChannels]);
    void merge(const SummaryStats& other);
    double mean(int channel) const { return count > 0 ? sum[std::size_t(channel)] / double(count) : 0; }

    QByteArray pack() const;
    // Nothing for a blob of another size (a damaged row).
    static std::optional<SummaryStats> unpack(const QByteArray& blob);
};

// What the archive keeps beside the summaries to tell what they were computed with: the
// calibration's coefficients, then the levels' widths. They are rebuilt when the calibration in
// use differs in any bit (or a program with other levels shows them).
QByteArray CalibrationBytes(const Calibrator& calibrator);
// The calibration of bytes made with this program's levels; nothing for any other.
std::optional<Calibrator> CalibratorFromBytes(const QByteArray& bytes);

struct SummaryState {
    QByteArray calibration;
    qint64 builtThrough = 0; // every frame before this satellite time is summarised
};

// The archive's summary state; an empty optional inside when the summaries were never built.
// Nothing (and error set) when it cannot be read.
std::optional<std::optional<SummaryState>> ReadSummaryState(QSqlDatabase& db, QSqlError* error);

// The intervals of frames being summarised, merged into the stored rows on flush(). Frames are
// added to their finest interval alone (the one of the frame before, mostly: frames come in time
// order), the coarser levels made of those when written.
class SummaryBatch {
public:
    void add(std::uint32_t time, const double (&values)[ShownChannels]);
    bool empty() const { return fine_.empty(); }
    void clear() {
        fine_.clear();
        current_ = nullptr;
    }
    // Merges every interval into its row (or makes it) in the transaction under way.
    std::optional<QSqlError> flush(QSqlDatabase& db);
    // Writes every interval over what its row held (a rebuild, which saw all its frames).
    std::optional<QSqlError> replace(QSqlDatabase& db);

private:
    std::optional<QSqlError> write(QSqlDatabase& db, bool merge);
    std::map<std::uint32_t, SummaryStats> fine_; // by start
    SummaryStats* current_ = nullptr;
    std::uint32_t currentStart_ = 0;
};

// Keeps the summaries of the frames a writer stores up to date, in the writer's transaction, with
// the calibration the summaries were built with (whichever the writer's program uses). Frames at
// or after the state's built_through are left to the build under way, and nothing is kept while
// the summaries were never built.
class SummaryKeeper {
public:
    // Reads the state inside the transaction that just began.
    std::optional<QSqlError> begin(QSqlDatabase& db);
    // A frame the writer stored: bytes from the KISS type byte on, without the closing FEND.
    void add(const std::uint8_t* bytes, int size, std::uint32_t time);
    std::optional<QSqlError> flush(QSqlDatabase& db) { return batch_.flush(db); }
    void forget() { batch_.clear(); }

private:
    bool active_ = false;
    qint64 builtThrough_ = 0;
    QByteArray calibration_;
    FrameStore scratch_;
    SummaryBatch batch_;
};

// Decodes one archived frame (type byte first, no FEND) into store, emptied first; false for
// bytes the frame decoder does not store as telemetry.
bool DecodeArchivedFrame(const std::uint8_t* bytes, int size, FrameStore& store);

} // namespace corvane
