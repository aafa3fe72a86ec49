/*
 * Answers count, place and content questions about the archive from its summary rows, without
 * loading frames, keeping only the coarsest level in memory with a running count of frames before
 * each row. Each public call builds a Reading, which opens one read transaction for the outermost
 * call and reloads the coarse rows when another connection has changed the archive. framesBefore
 * turns a time into a place by summing counts from the coarse row down through each finer level,
 * then counting frames in the hour; keyAt walks the same levels the other way, subtracting counts
 * until it reaches an hour and an offset in it. stats and cover join whole summary rows with
 * frames read at the ragged ends. Every failure is kept in failure_ through fail, and the call
 * returns false or nothing.
 */
#include "archive_view.h"

#include "archive_reader.h"
#include "frame_decoder.h"
#include "kiss_reader.h"
#include "summary_build.h"

#include <QVariant>

#include <algorithm>
#include <cstring>
#include <limits>

namespace corvane {

namespace {

constexpr std::uint32_t Fine = SummaryLevels.front();
constexpr std::uint32_t Coarsest = SummaryLevels.back();
constexpr int Levels = int(SummaryLevels.size());

// Rounds a non-negative time down to a multiple of width: Floor(7300, 3600) is 7300 - 100 = 7200.
constexpr qint64 Floor(qint64 time, std::uint32_t width) {
    return time - time % width;
}

// The trailing space lets a WHERE clause be appended; readFrames reads the columns by position in
// this order.
constexpr char FrameColumns[] = "SELECT id, sat_time, bytes, received_ms FROM frame ";

} // namespace

// One read transaction around a public call (the calls it makes join it): every query of the
// call sees the same state of the archive, and the coarse counts are read again when another
// connection changed the archive since.
class ArchiveView::Reading {
public:
    // Only the outermost Reading begins and commits; nested ones find reading_ set, do nothing and
    // report ok, so every query of one public call runs in one transaction.
    explicit Reading(ArchiveView& view) : view_(view), outer_(!view.reading_) {
        if (!outer_) return;
        view_.reading_ = true;
        QSqlQuery begin(view_.archive_.database());
        // fail returns false, so a failed BEGIN skips refresh; refresh runs inside the transaction
        // so coarse_ matches what the call's later queries see.
        ok_ = (begin.exec(QStringLiteral("BEGIN")) || view_.fail(begin.lastError())) && view_.refresh();
    }
    ~Reading() {
        if (!outer_) return;
        // Ends the read transaction; its result is not checked.
        QSqlQuery(view_.archive_.database()).exec(QStringLiteral("COMMIT"));
        view_.reading_ = false;
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;
    bool ok() const { return ok_; }

private:
    ArchiveView& view_;
    const bool outer_;
    bool ok_ = true;
};

ArchiveView::ArchiveView(Archive& archive, const Calibrator& calibrator)
    : archive_(archive), calibrator_(calibrator) {}

bool ArchiveView::fail(const QSqlError& error) {
    failure_ = archive_.failure("read", error);
    return false;
}

std::optional<QString> ArchiveView::open() {
    // SummariesReady gives nothing on a read failure (failure_ set by it) and false when the
    // summaries do not match the calibration.
    const auto ready = SummariesReady(archive_, calibrator_, &failure_);
    if (!ready) return failure_;
    if (!*ready) {
        failure_ = archive_.failure("read", QStringLiteral("its summaries are not up to date"));
        return failure_;
    }
    // Forces refresh to read the coarse rows even when data_version has not changed since an
    // earlier open.
    dataVersion_ = -1;
    const Reading reading(*this);
    if (!reading.ok()) return failure_;
    return std::nullopt;
}

bool ArchiveView::refresh() {
    QSqlQuery query(archive_.database());
    // SQLite changes data_version when another connection commits, so an equal value means coarse_
    // still matches the archive.
    if (!query.exec(QStringLiteral("PRAGMA data_version")) || !query.next()) return fail(query.lastError());
    const qint64 version = query.value(0).toLongLong();
    if (version == dataVersion_) return true;
    if (!readCoarse()) return false;
    // Set only after a successful read, so a failed read is tried again by the next call.
    dataVersion_ = version;
    return true;
}

// Builds running counts: rows holding 5, 3 and 7 frames get before 0, 5 and 8, and count() is 8 +
// 7 = 15.
bool ArchiveView::readCoarse() {
    QSqlQuery query(archive_.database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT start, stats FROM summary WHERE level = ? ORDER BY start"));
    query.addBindValue(qint64(Coarsest));
    if (!query.exec()) return fail(query.lastError());
    coarse_.clear();
    qint64 before = 0;
    while (query.next()) {
        const auto stats = SummaryStats::unpack(query.value(1).toByteArray());
        if (!stats) return fail(QSqlError(QString(), QStringLiteral("a summary row is damaged")));
        coarse_.push_back({std::uint32_t(query.value(0).toLongLong()), before, *stats});
        before += stats->count;
    }
    // An error after the loop means iteration stopped on it rather than at the last row.
    return !query.lastError().isValid() || fail(query.lastError());
}

qint64 ArchiveView::count() {
    const Reading reading(*this);
    return coarse_.empty() ? 0 : coarse_.back().before + coarse_.back().stats.count;
}

std::optional<SatelliteTimeRange> ArchiveView::span() {
    const Reading reading(*this);
    if (coarse_.empty()) return std::nullopt;
    return SatelliteTimeRange{coarse_.front().stats.first, coarse_.back().stats.last};
}

// Reads just the first 8 bytes of each blob as its count, without unpacking the rest; a shorter
// blob counts 0. Opens no Reading: its callers hold one.
std::optional<std::vector<std::pair<std::uint32_t, qint64>>> ArchiveView::counts(std::uint32_t level,
                                                                                 qint64 from, qint64 to) {
    std::vector<std::pair<std::uint32_t, qint64>> rows;
    if (to < from) return rows;
    QSqlQuery query(archive_.database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT start, stats FROM summary WHERE level = ? AND start BETWEEN ? AND ? ORDER BY start"));
    query.addBindValue(qint64(level));
    query.addBindValue(from);
    query.addBindValue(to);
    if (!query.exec()) {
        fail(query.lastError());
        return std::nullopt;
    }
    while (query.next()) {
        const QByteArray blob = query.value(1).toByteArray();
        qint64 count = 0;
        if (blob.size() >= int(sizeof count)) std::memcpy(&count, blob.constData(), sizeof count);
        rows.emplace_back(std::uint32_t(query.value(0).toLongLong()), count);
    }
    return rows;
}

// Frames before time (or before the frame (time, id)): the coarse rows before its interval, the
// rows of each finer level before it inside the interval of the level above, and the frames of
// its finest interval.
std::optional<qint64> ArchiveView::framesBefore(std::uint32_t time, std::optional<qint64> id) {
    // With time 100000 and no id: the coarse row at 0 gives its before; level 86400 adds rows 0 to
    // 86399; level 21600 has an empty range (86400 to 86399); level 3600 adds rows 86400 to 97199;
    // the query counts frames from 97200 up to 100000. A time past the last coarse row counts
    // every frame.
    const auto row = std::lower_bound(coarse_.begin(), coarse_.end(), Floor(time, Coarsest),
                                      [](const Coarse& c, qint64 start) { return c.start < start; });
    qint64 before = row == coarse_.end() ? count() : row->before;
    for (int level = Levels - 2; level >= 0; --level) {
        const std::uint32_t width = SummaryLevels[std::size_t(level)];
        const auto rows =
            counts(width, Floor(time, SummaryLevels[std::size_t(level) + 1]), Floor(time, width) - 1);
        if (!rows) return std::nullopt;
        for (const auto& r : *rows)
            before += r.second;
    }
    const qint64 t0 = Floor(time, Fine);
    QSqlQuery query(archive_.database());
    query.prepare(QStringLiteral("SELECT count(*) FROM frame WHERE sat_time >= ? AND (sat_time < ? OR "
                                 "(sat_time = ? AND id < ?))"));
    query.addBindValue(t0);
    query.addBindValue(qint64(time));
    query.addBindValue(qint64(time));
    query.addBindValue(id.value_or(0));
    if (!query.exec() || !query.next()) {
        fail(query.lastError());
        return std::nullopt;
    }
    return before + query.value(0).toLongLong();
}

std::optional<qint64> ArchiveView::indexOf(const ArchiveKey& key) {
    const Reading reading(*this);
    if (!reading.ok()) return std::nullopt;
    const auto before = framesBefore(key.time, key.id);
    // Places are 1-based: the frames before it plus one.
    return before ? std::optional(*before + 1) : std::nullopt;
}

std::optional<qint64> ArchiveView::indexAtTime(std::uint32_t time) {
    const Reading reading(*this);
    if (!reading.ok()) return std::nullopt;
    const auto before = framesBefore(time, std::nullopt);
    return before ? std::optional(*before + 1) : std::nullopt;
}

std::optional<ArchiveKey> ArchiveView::keyAt(qint64 index) {
    const Reading reading(*this);
    // index within 1 to count() means coarse_ is not empty, so the search below always finds a
    // row.
    if (!reading.ok() || index < 1 || index > count()) return std::nullopt;
    qint64 k = index - 1;
    // The last row whose before is at most k: with befores 0, 5, 8 and index 7, k is 6, the row
    // with before 5 is found and k becomes 1.
    const auto row = std::prev(std::upper_bound(coarse_.begin(), coarse_.end(), k,
                                                [](qint64 at, const Coarse& c) { return at < c.before; }));
    k -= row->before;
    // The interval of the next finer level that holds frame k of the one found.
    qint64 start = row->start;
    // Within the parent interval, walks the child rows in order, subtracting each count from k
    // until one holds frame k; the lambda changes k as it goes.
    for (int level = Levels - 2; level >= 0; --level) {
        const auto rows = counts(SummaryLevels[std::size_t(level)], start,
                                 start + SummaryLevels[std::size_t(level) + 1] - 1);
        if (!rows) return std::nullopt;
        const auto holds = std::find_if(rows->begin(), rows->end(), [&k](const auto& r) {
            if (k < r.second) return true;
            k -= r.second;
            return false;
        });
        // The child rows hold fewer frames than the row above them claims.
        if (holds == rows->end()) {
            fail(QSqlError(QString(), QStringLiteral("its summaries do not match its frames")));
            return std::nullopt;
        }
        start = holds->first;
    }
    QSqlQuery query(archive_.database());
    // Frame k of the hour in the archive's order; no row means the hour holds fewer frames than
    // its summary counts.
    query.prepare(QStringLiteral("SELECT sat_time, id FROM frame WHERE sat_time BETWEEN ? AND ? ORDER BY "
                                 "sat_time, id LIMIT 1 OFFSET ?"));
    query.addBindValue(start);
    query.addBindValue(start + Fine - 1);
    query.addBindValue(k);
    if (!query.exec() || !query.next()) {
        fail(query.lastError().isValid()
                 ? query.lastError()
                 : QSqlError(QString(), QStringLiteral("its summaries do not match its frames")));
        return std::nullopt;
    }
    return ArchiveKey{std::uint32_t(query.value(0).toLongLong()), query.value(1).toLongLong()};
}

std::optional<ArchiveFrames> ArchiveView::readFrames(QSqlQuery& query) {
    query.setForwardOnly(true);
    if (!query.exec()) {
        fail(query.lastError());
        return std::nullopt;
    }
    ArchiveFrames frames{FrameStore(calibrator_), {}, {}};
    // Room for the stored bytes plus the FEND the decoder needs at the end.
    std::uint8_t frame[FrameBufSize];
    while (query.next()) {
        const QByteArray bytes = query.value(2).toByteArray();
        // A frame of FrameBufSize bytes or more would leave no room for the FEND.
        if (bytes.size() >= FrameBufSize) continue; // no frame the reader could have handed over
        std::memcpy(frame, bytes.constData(), std::size_t(bytes.size()));
        frame[bytes.size()] = kiss::FEND;
        // Frames the decoder does not store are skipped, so keys and receivedMs stay aligned with
        // the store's numbering; fewer frames than the rows read may come back.
        if (DecodeFrame(frame, int(bytes.size()) + 1, frames.store) != FrameVerdict::Stored) continue;
        frames.keys.push_back({std::uint32_t(query.value(1).toLongLong()), query.value(0).toLongLong()});
        const QVariant received = query.value(3);
        frames.receivedMs.push_back(received.isNull() ? NoReceptionTime : received.toLongLong());
    }
    if (query.lastError().isValid()) {
        fail(query.lastError());
        return std::nullopt;
    }
    return frames;
}

std::optional<ArchiveFrames> ArchiveView::framesFrom(qint64 index, qint64 limit) {
    const Reading reading(*this);
    if (!reading.ok()) return std::nullopt;
    if (index > count() || limit <= 0) return ArchiveFrames{FrameStore(calibrator_), {}, {}};
    // An index below 1 starts at the first frame.
    const auto key = keyAt(std::max<qint64>(index, 1));
    if (!key) return std::nullopt;
    QSqlQuery query(archive_.database());
    query.prepare(
        QLatin1String(FrameColumns) +
        QStringLiteral("WHERE sat_time >= ? AND (sat_time > ? OR id >= ?) ORDER BY sat_time, id LIMIT ?"));
    query.addBindValue(qint64(key->time));
    query.addBindValue(qint64(key->time));
    query.addBindValue(key->id);
    query.addBindValue(limit);
    return readFrames(query);
}

std::optional<ArchiveFrames> ArchiveView::framesIn(const SatelliteTimeRange& range, qint64 limit) {
    const Reading reading(*this);
    if (!reading.ok()) return std::nullopt;
    QSqlQuery query(archive_.database());
    query.prepare(QLatin1String(FrameColumns) +
                  QStringLiteral("WHERE sat_time BETWEEN ? AND ? ORDER BY sat_time, id LIMIT ?"));
    query.addBindValue(qint64(range.first));
    query.addBindValue(qint64(range.last));
    query.addBindValue(limit);
    return readFrames(query);
}

std::optional<std::vector<ArchiveInterval>> ArchiveView::summaries(std::uint32_t level,
                                                                   const SatelliteTimeRange& range) {
    const Reading reading(*this);
    if (!reading.ok()) return std::nullopt;
    std::vector<ArchiveInterval> intervals;
    if (level == Coarsest) {
        // Floored so the coarse interval that holds range.first is included.
        const qint64 from = Floor(range.first, Coarsest);
        // Sized once: the whole archive's rows are 1.7 MB, grown by doubling they cost more than the copy.
        intervals.reserve(std::size_t(std::count_if(coarse_.begin(), coarse_.end(), [&](const Coarse& row) {
            return row.start >= from && row.start <= range.last;
        })));
        for (const Coarse& row : coarse_)
            if (row.start >= from && row.start <= range.last) intervals.push_back({row.start, row.stats});
        return intervals;
    }
    QSqlQuery query(archive_.database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT start, stats FROM summary WHERE level = ? AND start BETWEEN ? AND ? ORDER BY start"));
    query.addBindValue(qint64(level));
    // Floored for the same reason; level is one of SummaryLevels, so never 0.
    query.addBindValue(qint64(range.first - range.first % level));
    query.addBindValue(qint64(range.last));
    if (!query.exec()) {
        fail(query.lastError());
        return std::nullopt;
    }
    while (query.next()) {
        auto stats = SummaryStats::unpack(query.value(1).toByteArray());
        if (!stats) {
            fail(QSqlError(QString(), QStringLiteral("a summary row is damaged")));
            return std::nullopt;
        }
        intervals.push_back({std::uint32_t(query.value(0).toLongLong()), *stats});
    }
    if (query.lastError().isValid()) {
        fail(query.lastError());
        return std::nullopt;
    }
    return intervals;
}

std::optional<SummaryStats> ArchiveView::stats(const SatelliteTimeRange& range) {
    const Reading reading(*this);
    SummaryStats stats;
    // The period becomes half-open [first, last + 1), in qint64 so a last of the largest uint32
    // does not wrap.
    if (!reading.ok() || !cover(int(SummaryLevels.size()) - 1, range.first, qint64(range.last) + 1, stats))
        return std::nullopt;
    return stats;
}

// Adds what the frames of [from, to) hold: the whole intervals of level inside, the ends on either
// side through the next finer level, below the finest the frames themselves.
bool ArchiveView::cover(int level, qint64 from, qint64 to, SummaryStats& into) {
    if (from >= to) return true;
    // Below the finest level the frames are read, with no limit.
    if (level < 0) {
        const auto frames =
            framesIn({std::uint32_t(from), std::uint32_t(to - 1)}, std::numeric_limits<qint64>::max());
        if (!frames) return false;
        double values[ShownChannels];
        for (std::size_t n = 1; n <= frames->store.count(); ++n) {
            frames->store.values(n, values);
            into.add(frames->store.time(n), values);
        }
        return true;
    }
    const qint64 width = SummaryLevels[std::size_t(level)];
    const qint64 lo = (from + width - 1) / width * width;
    const qint64 hi = to / width * width;
    // The range lies inside one interval of this level, so the finer level covers all of it.
    if (lo >= hi) return cover(level - 1, from, to, into);
    if (!cover(level - 1, from, lo, into)) return false;
    const auto rows = summaries(std::uint32_t(width), {std::uint32_t(lo), std::uint32_t(hi - 1)});
    if (!rows) return false;
    for (const ArchiveInterval& row : *rows)
        into.merge(row.stats);
    return cover(level - 1, hi, to, into);
}

} // namespace corvane
