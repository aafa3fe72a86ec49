/*
 * Builds the summaries the chart reads in place of frames. SummaryStats gathers, for one interval,
 * the frame count, the first and last time, and each channel's minimum, maximum and sum; merge
 * combines two such sets, and pack and unpack turn them into a fixed-size blob. SummaryBatch keeps
 * stats per interval of the finest level, then write rolls each of these into every level, either
 * merging with stored rows (flush) or overwriting them (replace), and finally clears.
 * SummaryKeeper reads summary_state at begin and adds only frames before built_through, decoding
 * each into a scratch store.
 */
#include "archive_summary.h"

#include "frame_decoder.h"
#include "kiss_reader.h"

#include <QVariant>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace corvane {

namespace {

// The packed row: count, first, last, then min, max and sum of each channel, in host order (the
// archive is read where it was written; a blob of another size is refused).
constexpr int PackedBytes =
    int(sizeof(qint64) + 2 * sizeof(std::uint32_t) + 3 * ShownChannels * sizeof(double));

// CalibrationBytes and CalibratorFromBytes copy the calibrator as raw bytes, which needs it to be
// trivially copyable.
static_assert(std::is_trivially_copyable_v<Calibrator>);

} // namespace

void SummaryStats::add(std::uint32_t time, const double (&values)[ShownChannels]) {
    // The first value sets min and max outright, so the starting contents of those arrays never
    // enter the comparison.
    if (count == 0) {
        first = last = time;
        std::copy(std::begin(values), std::end(values), min.begin());
        std::copy(std::begin(values), std::end(values), max.begin());
    } else {
        first = std::min(first, time);
        last = std::max(last, time);
        for (std::size_t c = 0; c < std::size_t(ShownChannels); ++c) {
            min[c] = std::min(min[c], values[c]);
            max[c] = std::max(max[c], values[c]);
        }
    }
    for (std::size_t c = 0; c < std::size_t(ShownChannels); ++c)
        sum[c] += values[c];
    ++count;
}

void SummaryStats::merge(const SummaryStats& other) {
    if (other.count == 0) return;
    // Copying into an empty set keeps its min and max out of the result.
    if (count == 0) {
        *this = other;
        return;
    }
    first = std::min(first, other.first);
    last = std::max(last, other.last);
    for (std::size_t c = 0; c < std::size_t(ShownChannels); ++c) {
        min[c] = std::min(min[c], other.min[c]);
        max[c] = std::max(max[c], other.max[c]);
        sum[c] += other.sum[c];
    }
    count += other.count;
}

QByteArray SummaryStats::pack() const {
    // The puts below follow the order PackedBytes sums, and unpack reads the fields back in that
    // same order, so changing one means changing the other.
    QByteArray blob(PackedBytes, Qt::Uninitialized);
    char* out = blob.data();
    const auto put = [&out](const void* from, std::size_t size) {
        std::memcpy(out, from, size);
        out += size;
    };
    put(&count, sizeof count);
    put(&first, sizeof first);
    put(&last, sizeof last);
    put(min.data(), sizeof min);
    put(max.data(), sizeof max);
    put(sum.data(), sizeof sum);
    return blob;
}

std::optional<SummaryStats> SummaryStats::unpack(const QByteArray& blob) {
    // A nullopt here makes write() report the row as damaged.
    if (blob.size() != PackedBytes) return std::nullopt;
    SummaryStats stats;
    const char* in = blob.constData();
    const auto get = [&in](void* to, std::size_t size) {
        std::memcpy(to, in, size);
        in += size;
    };
    get(&stats.count, sizeof stats.count);
    get(&stats.first, sizeof stats.first);
    get(&stats.last, sizeof stats.last);
    get(stats.min.data(), sizeof stats.min);
    get(stats.max.data(), sizeof stats.max);
    get(stats.sum.data(), sizeof stats.sum);
    return stats;
}

QByteArray CalibrationBytes(const Calibrator& calibrator) {
    QByteArray bytes(reinterpret_cast<const char*>(&calibrator), int(sizeof calibrator));
    // Appending SummaryLevels means summaries built with other levels no longer match the
    // calibration stored.
    bytes.append(reinterpret_cast<const char*>(SummaryLevels.data()), int(sizeof SummaryLevels));
    return bytes;
}

std::optional<Calibrator> CalibratorFromBytes(const QByteArray& bytes) {
    const QByteArray levels(reinterpret_cast<const char*>(SummaryLevels.data()), int(sizeof SummaryLevels));
    // Stored bytes that end in other levels give nullopt, and SummaryKeeper::begin then turns
    // itself off.
    if (bytes.size() != int(sizeof(Calibrator) + sizeof SummaryLevels) || !bytes.endsWith(levels))
        return std::nullopt;
    Calibrator calibrator;
    std::memcpy(static_cast<void*>(&calibrator), bytes.constData(), sizeof calibrator);
    return calibrator;
}

// An empty outer optional means the query failed and error is set; an empty inner one means there
// is no row, so no summaries are built.
std::optional<std::optional<SummaryState>> ReadSummaryState(QSqlDatabase& db, QSqlError* error) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT calibration, built_through FROM summary_state WHERE id = 1"))) {
        *error = query.lastError();
        return std::nullopt;
    }
    if (!query.next()) {
        // next() returns false both when there is no row and on an error; lastError tells them
        // apart.
        if (query.lastError().isValid()) {
            *error = query.lastError();
            return std::nullopt;
        }
        return std::optional<SummaryState>();
    }
    return std::optional<SummaryState>(
        SummaryState{query.value(0).toByteArray(), query.value(1).toLongLong()});
}

void SummaryBatch::add(std::uint32_t time, const double (&values)[ShownChannels]) {
    // With a finest width of 60, time 125 falls in the interval that starts at 120.
    const std::uint32_t start = time - time % SummaryLevels[0];
    // The pointer into the std::map stays valid when entries are inserted, so frames of one
    // interval skip the lookup.
    if (!current_ || start != currentStart_) {
        current_ = &fine_[start];
        currentStart_ = start;
    }
    current_->add(time, values);
}

std::optional<QSqlError> SummaryBatch::flush(QSqlDatabase& db) {
    return write(db, true);
}

std::optional<QSqlError> SummaryBatch::replace(QSqlDatabase& db) {
    return write(db, false);
}

std::optional<QSqlError> SummaryBatch::write(QSqlDatabase& db, bool merge) {
    if (fine_.empty()) return std::nullopt;
    std::map<std::pair<std::uint32_t, std::uint32_t>, SummaryStats> pending; // (level, start)
    for (const auto& [start, stats] : fine_)
        for (const std::uint32_t level : SummaryLevels)
            pending[{level, start - start % level}].merge(stats);
    QSqlQuery find(db);
    find.setForwardOnly(true);
    QSqlQuery put(db);
    if (!find.prepare(QStringLiteral("SELECT stats FROM summary WHERE level = ? AND start = ?")))
        return find.lastError();
    if (!put.prepare(QStringLiteral("INSERT OR REPLACE INTO summary (level, start, stats) VALUES (?, ?, ?)")))
        return put.lastError();
    for (auto& [key, stats] : pending) {
        // flush merges what is already stored with the new frames; replace writes the new stats
        // over the stored row.
        if (merge) {
            find.bindValue(0, qint64(key.first));
            find.bindValue(1, qint64(key.second));
            if (!find.exec()) return find.lastError();
            if (find.next()) {
                const auto stored = SummaryStats::unpack(find.value(0).toByteArray());
                if (!stored) return QSqlError(QString(), QStringLiteral("a summary row is damaged"));
                stats.merge(*stored);
            } else if (find.lastError().isValid()) {
                return find.lastError();
            }
            // Releases the result so that find can run again for the next key.
            find.finish();
        }
        put.bindValue(0, qint64(key.first));
        put.bindValue(1, qint64(key.second));
        put.bindValue(2, stats.pack());
        if (!put.exec()) return put.lastError();
    }
    // The batch is cleared only after every row is written, so on an error it is kept.
    clear();
    return std::nullopt;
}

std::optional<QSqlError> SummaryKeeper::begin(QSqlDatabase& db) {
    batch_.clear();
    QSqlError error;
    const auto state = ReadSummaryState(db, &error);
    if (!state) return error;
    // With no state row, add() ignores every frame.
    active_ = state->has_value();
    if (!active_) return std::nullopt;
    builtThrough_ = (*state)->builtThrough;
    // A different stored calibration is decoded, and the scratch store is rebuilt with it, so new
    // values are calibrated as the stored summaries are.
    if ((*state)->calibration != calibration_) {
        const auto calibrator = CalibratorFromBytes((*state)->calibration);
        // Summaries of other levels: the next build makes them anew, these frames with them.
        active_ = calibrator.has_value();
        if (!active_) return std::nullopt;
        calibration_ = (*state)->calibration;
        scratch_ = FrameStore(*calibrator);
    }
    return std::nullopt;
}

void SummaryKeeper::add(const std::uint8_t* bytes, int size, std::uint32_t time) {
    // Frames at or after builtThrough are left to the next build.
    if (!active_ || qint64(time) >= builtThrough_) return;
    if (!DecodeArchivedFrame(bytes, size, scratch_)) return;
    double values[ShownChannels];
    // Reads frame 1, the one DecodeArchivedFrame has just stored after reuse().
    scratch_.values(1, values);
    batch_.add(time, values);
}

bool DecodeArchivedFrame(const std::uint8_t* bytes, int size, FrameStore& store) {
    store.reuse();
    std::uint8_t frame[FrameBufSize];
    // Negative sizes are refused, and the upper bound leaves a byte for the FEND.
    if (size < 0 || size >= FrameBufSize) return false;
    std::memcpy(frame, bytes, std::size_t(size));
    // Appends the closing FEND so the decoder gets the frame as the KISS reader hands one over.
    frame[size] = kiss::FEND;
    return DecodeFrame(frame, size + 1, store) == FrameVerdict::Stored;
}

} // namespace corvane
