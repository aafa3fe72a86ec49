/*
 * Reads the frames of a satellite-time range into a FrameStore for the window. ReadArchive first
 * asks the cursor how many frames the range holds and refuses the read when TooLarge finds they
 * may not fit in memory. It then walks ArchiveCursor::next, which fetches rows ordered by
 * sat_time, gathers the rows of one second, sorts them by id and hands each over as a KISS frame
 * with its closing FEND. Each frame goes through DecodeFrame, and its reception time is kept only
 * when the frame is stored.
 */
#include "archive_reader.h"

#include "frame_decoder.h"
#include "kiss_reader.h"
#include "memory_budget.h"

#include <QElapsedTimer>
#include <QVariant>

#include <algorithm>
#include <cstring>

namespace corvane {

namespace {

// BETWEEN includes both ends of the range; count() and fetch() share this condition, so the count
// and the rows cover the same frames.
constexpr char Period[] = "sat_time BETWEEN ? AND ?";

qint64 Megabytes(qint64 bytes) {
    // Rounds up to whole megabytes: 1 byte gives 1, 1048576 gives 1, and 1048577 gives 2.
    return (bytes + (1 << 20) - 1) >> 20;
}

ArchiveReadResult ReadFailure(ArchiveReadResult::Status status, const QString& error) {
    ArchiveReadResult result;
    result.status = status;
    result.error = error;
    return result;
}

// Why frames frames could not be read into the memory left; nothing when they fit.
std::optional<QString> TooLarge(qint64 frames, const ArchiveReadRequest& request) {
    // A store takes the most for short frames, one for each 187 bytes of a log; then the times.
    constexpr qint64 ShortFrameLogBytes = 187;
    // Worst-case store size plus one qint64 per frame for the receivedMs vector.
    const qint64 need =
        FrameStore::MostBytesFor(frames * ShortFrameLogBytes) + frames * qint64(sizeof(qint64));
    const auto available = request.availableMemory ? request.availableMemory() : AvailableMemory();
    // With no memory figure at all the read goes ahead, and a need equal to what is free still
    // passes.
    if (!available || need <= *available) return std::nullopt;
    return QStringLiteral("its %1 frames could need up to %2 MB of memory, and only %3 MB are free")
        .arg(frames)
        .arg(Megabytes(need))
        .arg(Megabytes(*available));
}

} // namespace

ArchiveCursor::ArchiveCursor(Archive& archive, const SatelliteTimeRange& range)
    : archive_(archive), range_(range), query_(archive.database()) {
    // Rows are read once, in order, so Qt need not keep the rows already passed.
    query_.setForwardOnly(true);
}

std::optional<qint64> ArchiveCursor::count() {
    QSqlQuery query(archive_.database());
    query.prepare(QStringLiteral("SELECT count(*) FROM frame WHERE %1").arg(QLatin1String(Period)));
    query.addBindValue(qint64(range_.first));
    query.addBindValue(qint64(range_.last));
    if (!query.exec() || !query.next()) {
        failure_ = archive_.failure("read", query.lastError());
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

// The index gives the frames in the order of time and hash; the few frames of one second are put
// in the order stored here, which costs less than SQLite sorting every row.
bool ArchiveCursor::fetch(Row& row) {
    // The select is prepared on the first fetch only, so a cursor used just for count() runs no
    // select.
    if (!started_) {
        started_ = true;
        query_.prepare(
            QStringLiteral("SELECT id, sat_time, bytes, received_ms FROM frame WHERE %1 ORDER BY sat_time")
                .arg(QLatin1String(Period)));
        query_.addBindValue(qint64(range_.first));
        query_.addBindValue(qint64(range_.last));
        if (!query_.exec()) {
            failure_ = archive_.failure("read", query_.lastError());
            return false;
        }
    }
    if (!query_.next()) {
        // next() returns false both at the end and on an error; only lastError tells them apart.
        if (query_.lastError().isValid()) failure_ = archive_.failure("read", query_.lastError());
        return false;
    }
    // A NULL received_ms becomes NoReceptionTime.
    const QVariant received = query_.value(3);
    row = {query_.value(0).toLongLong(), query_.value(1).toLongLong(), query_.value(2).toByteArray(),
           received.isNull() ? NoReceptionTime : received.toLongLong()};
    return true;
}

bool ArchiveCursor::nextSecond() {
    second_.clear();
    handed_ = 0;
    // ahead_ holds the row the previous call read past when its time differed; without it that row
    // would be lost.
    if (!ahead_) {
        Row first;
        if (!fetch(first)) return false;
        ahead_ = std::move(first);
    }
    second_.push_back(std::move(*ahead_));
    ahead_.reset();
    // For rows with times 5, 5, 7, second_ gets the two rows of 5 and ahead_ keeps the 7.
    for (Row row; fetch(row);) {
        if (row.satelliteTime != second_.front().satelliteTime) {
            ahead_ = std::move(row);
            break;
        }
        second_.push_back(std::move(row));
    }
    // A failure partway through a second drops the rows gathered, and next() then returns false.
    if (!failure_.isEmpty()) return false;
    // Ids grow in the order frames were first stored, so sorting by id gives the stored order.
    std::sort(second_.begin(), second_.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
    return true;
}

bool ArchiveCursor::next() {
    // Both counts start at 0, so the first call loads the first second.
    if (handed_ == second_.size() && !nextSecond()) return false;
    const Row& row = second_[handed_++];
    // Longer than a KISS frame can be: no frame the reader could have handed over.
    if (row.bytes.size() >= FrameBufSize) {
        failure_ = archive_.failure(
            "read", QStringLiteral("it is damaged (a frame of %1 bytes)").arg(row.bytes.size()));
        return false;
    }
    std::memcpy(frame_, row.bytes.constData(), std::size_t(row.bytes.size()));
    frame_[row.bytes.size()] = kiss::FEND;
    // The length counts the FEND: 30 stored bytes give 31.
    frameLength_ = int(row.bytes.size()) + 1;
    receivedMs_ = row.receivedMs;
    id_ = row.id;
    return true;
}

ArchiveReadResult ReadArchive(Archive& archive, const ArchiveReadRequest& request) {
    ArchiveCursor cursor(archive, request.range);
    const auto total = cursor.count();
    if (!total) return ReadFailure(ArchiveReadResult::CannotRead, cursor.failure());
    if (const auto reason = TooLarge(*total, request))
        return ReadFailure(ArchiveReadResult::CannotRead, archive.failure("read", *reason));
    ArchiveReadResult result;
    result.frames = FrameStore(request.calibrator);
    LoadProgress progress{LoadProgress::Reading, archive.path(), 0, *total};
    QElapsedTimer sinceReport;
    sinceReport.start();
    try {
        // A time is pushed only for a frame that was stored, so receivedMs[n - 1] stays with frame
        // n even when some rows are not stored.
        result.receivedMs.reserve(std::size_t(*total));
        while (cursor.next()) {
            if (DecodeFrame(cursor.frame(), cursor.frameLength(), result.frames) == FrameVerdict::Stored)
                result.receivedMs.push_back(cursor.receivedMs());
            // Every row read counts, stored or not, so done reaches total.
            ++progress.done;
            if (request.progress && sinceReport.elapsed() >= request.progressIntervalMs) {
                if (!request.progress(progress)) return ReadFailure(ArchiveReadResult::Stopped, QString());
                sinceReport.restart();
            }
        }
    } catch (const std::bad_alloc&) {
        // Taken before clear() so the message can name how many frames were read.
        const std::size_t read = result.frames.count();
        result.frames.clear();
        result.receivedMs = {};
        return ReadFailure(
            ArchiveReadResult::CannotRead,
            archive.failure("read", QStringLiteral("not enough memory for its %1 frames").arg(read)));
    }
    // The loop also ends on a failure; this check tells that case from the end of the rows.
    if (!cursor.failure().isEmpty()) return ReadFailure(ArchiveReadResult::CannotRead, cursor.failure());
    return result;
}

} // namespace corvane
