#include "summary_build.h"

#include "archive_summary.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QVariant>

namespace corvane {

namespace {

std::optional<QSqlError> Exec(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql)) return query.lastError();
    return std::nullopt;
}

// One transaction of a build: from where the summaries reach to the end of the coarsest interval
// where at least chunkFrames frames were summarised, or to the last frame.
class Chunk {
public:
    Chunk(Archive& archive, const SummaryBuildRequest& request)
        : db_(archive.database()), request_(request), calibration_(CalibrationBytes(request.calibrator)),
          store_(request.calibrator) {}

    // Runs the next chunk; false on a failure (error() says what). done() after the last.
    bool run(qint64* summarised) {
        if (auto error = Exec(db_, QStringLiteral("BEGIN IMMEDIATE"))) return fail(*error);
        qint64 read = 0;
        if (!summarise(&read)) return rollback();
        if (auto error = Exec(db_, QStringLiteral("COMMIT"))) {
            fail(*error);
            return rollback();
        }
        *summarised += read;
        return true;
    }
    bool done() const { return done_; }
    const QSqlError& error() const { return error_; }
    // Frames left to summarise when the build began.
    std::optional<qint64> left() {
        QSqlError error;
        const auto state = ReadSummaryState(db_, &error);
        if (!state) {
            fail(error);
            return std::nullopt;
        }
        const qint64 from = *state && (*state)->calibration == calibration_ ? (*state)->builtThrough : 0;
        QSqlQuery query(db_);
        query.prepare(QStringLiteral("SELECT count(*) FROM frame WHERE sat_time >= ?"));
        query.addBindValue(from);
        if (!query.exec() || !query.next()) {
            fail(query.lastError());
            return std::nullopt;
        }
        return query.value(0).toLongLong();
    }

private:
    bool fail(const QSqlError& error) {
        error_ = error;
        return false;
    }
    bool rollback() {
        Exec(db_, QStringLiteral("ROLLBACK"));
        return false;
    }

    // Where the summaries reach with this calibration, read inside the transaction: another
    // program may have built on since, or begun again with its own calibration.
    std::optional<qint64> start() {
        QSqlError error;
        const auto state = ReadSummaryState(db_, &error);
        if (!state) {
            fail(error);
            return std::nullopt;
        }
        if (*state && (*state)->calibration == calibration_) return (*state)->builtThrough;
        QSqlQuery query(db_);
        query.prepare(QStringLiteral("INSERT OR REPLACE INTO summary_state (id, calibration, built_through) "
                                     "VALUES (1, ?, 0)"));
        query.addBindValue(calibration_);
        if (!query.exec()) {
            fail(query.lastError());
            return std::nullopt;
        }
        return 0;
    }

    bool summarise(qint64* summarised) {
        const auto from = start();
        if (!from) return false;
        if (*from >= SummariesComplete) return done_ = true;
        QSqlQuery frames(db_);
        frames.setForwardOnly(true);
        frames.prepare(
            QStringLiteral("SELECT sat_time, bytes FROM frame WHERE sat_time >= ? ORDER BY sat_time"));
        frames.addBindValue(*from);
        if (!frames.exec()) return fail(frames.lastError());
        SummaryBatch batch;
        qint64 to = SummariesComplete;
        qint64 stopAt = SummariesComplete;
        qint64 read = 0;
        double values[ShownChannels];
        while (frames.next()) {
            const qint64 time = frames.value(0).toLongLong();
            if (time >= stopAt) {
                to = stopAt;
                break;
            }
            const QByteArray bytes = frames.value(1).toByteArray();
            if (DecodeArchivedFrame(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                    int(bytes.size()), store_)) {
                store_.values(1, values);
                batch.add(std::uint32_t(time), values);
            }
            if (++read == request_.chunkFrames)
                stopAt = (time / CoarsestSummaryLevel + 1) * CoarsestSummaryLevel;
        }
        if (frames.lastError().isValid()) return fail(frames.lastError());
        frames.finish();
        QSqlQuery query(db_);
        // Rows of the period that no frame supports any longer go; the others are written anew.
        query.prepare(QStringLiteral("DELETE FROM summary WHERE level = ? AND start >= ? AND start < ?"));
        for (const std::uint32_t level : SummaryLevels) {
            query.bindValue(0, qint64(level));
            query.bindValue(1, *from);
            query.bindValue(2, to);
            if (!query.exec()) return fail(query.lastError());
        }
        if (auto error = batch.replace(db_)) return fail(*error);
        query.prepare(QStringLiteral("UPDATE summary_state SET built_through = ? WHERE id = 1"));
        query.addBindValue(to);
        if (!query.exec()) return fail(query.lastError());
        *summarised = read;
        done_ = to >= SummariesComplete;
        return true;
    }

    QSqlDatabase& db_;
    const SummaryBuildRequest& request_;
    const QByteArray calibration_;
    FrameStore store_;
    QSqlError error_;
    bool done_ = false;
};

} // namespace

std::optional<bool> SummariesReady(Archive& archive, const Calibrator& calibrator, QString* error) {
    QSqlError failed;
    const auto state = ReadSummaryState(archive.database(), &failed);
    if (!state) {
        *error = archive.failure("read", failed);
        return std::nullopt;
    }
    return *state && (*state)->calibration == CalibrationBytes(calibrator) &&
           (*state)->builtThrough >= SummariesComplete;
}

SummaryBuildResult BuildSummaries(Archive& archive, const SummaryBuildRequest& request) {
    SummaryBuildResult result;
    Chunk chunk(archive, request);
    const auto left = chunk.left();
    if (!left) return {SummaryBuildResult::CannotWrite, archive.failure("write", chunk.error()), 0};
    LoadProgress progress{LoadProgress::Reading, archive.path(), 0, *left};
    QElapsedTimer sinceReport;
    sinceReport.start();
    while (!chunk.done()) {
        if (!chunk.run(&result.summarised))
            return {SummaryBuildResult::CannotWrite, archive.failure("write", chunk.error()),
                    result.summarised};
        progress.done = std::min(result.summarised, progress.total);
        if (request.progress && !chunk.done() && sinceReport.elapsed() >= request.progressIntervalMs) {
            if (!request.progress(progress))
                return {SummaryBuildResult::Stopped, QString(), result.summarised};
            sinceReport.restart();
        }
    }
    return result;
}

} // namespace corvane
