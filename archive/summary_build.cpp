#include "summary_build.h"

#include "archive_summary.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {

namespace {

std::optional<QSqlError> Exec(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql)) return query.lastError();
    return std::nullopt;
}

// Decodes frames and adds them to their summaries on a thread of its own while the archive's
// thread reads the next frames: the two halves of a build take about as long each. Frames go
// over in blocks, a few blocks at most under way.
class Summariser {
public:
    explicit Summariser(const Calibrator& calibrator) : store_(calibrator), thread_([this] { run(); }) {}
    ~Summariser() { finish(); }
    Summariser(const Summariser&) = delete;
    Summariser& operator=(const Summariser&) = delete;

    void add(std::uint32_t time, const QByteArray& bytes) {
        filling_.times.push_back(time);
        filling_.ends.push_back(int(filling_.bytes.size() + bytes.size()));
        filling_.bytes.append(bytes);
        if (filling_.times.size() == BlockFrames) hand(std::exchange(filling_, Block()));
    }
    // Every frame added, summarised.
    SummaryBatch& finish() {
        if (thread_.joinable()) {
            if (!filling_.times.empty()) hand(std::exchange(filling_, Block()));
            Block end;
            end.end = true;
            hand(std::move(end));
            thread_.join();
        }
        return batch_;
    }

private:
    static constexpr std::size_t BlockFrames = 4096;
    static constexpr std::size_t MostBlocks = 4;
    struct Block {
        std::vector<std::uint32_t> times;
        std::vector<int> ends;
        QByteArray bytes;
        bool end = false; // no frames: the thread ends
    };

    void hand(Block block) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return blocks_.size() < MostBlocks; });
        blocks_.push_back(std::move(block));
        changed_.notify_all();
    }
    void run() {
        double values[ShownChannels];
        for (;;) {
            Block block;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return !blocks_.empty(); });
                block = std::move(blocks_.front());
                blocks_.pop_front();
                changed_.notify_all();
            }
            if (block.end) return;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.bytes.constData());
            for (std::size_t i = 0, begin = 0; i < block.times.size(); begin = std::size_t(block.ends[i++]))
                if (DecodeArchivedFrame(bytes + begin, block.ends[i] - int(begin), store_)) {
                    store_.values(1, values);
                    batch_.add(block.times[i], values);
                }
        }
    }

    FrameStore store_;
    SummaryBatch batch_;
    Block filling_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block> blocks_;
    std::thread thread_;
};

// One transaction of a build: from where the summaries reach to the end of the coarsest interval
// where at least chunkFrames frames were summarised, or to the last frame.
class Chunk {
public:
    Chunk(Archive& archive, const SummaryBuildRequest& request)
        : db_(archive.database()), request_(request), calibration_(CalibrationBytes(request.calibrator)) {}

    // Runs the next chunk; false on a failure (error() says what). done() after the last.
    // Told of the frames read so far in the chunk under way, every few thousand.
    void onTick(std::function<void(qint64)> tick) { tick_ = std::move(tick); }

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
        // Rows of levels this program does not keep (another version's) would only take room.
        QStringList levels;
        for (const std::uint32_t level : SummaryLevels)
            levels << QString::number(level);
        QSqlQuery stale(db_);
        if (!query.exec() ||
            !stale.exec(
                QStringLiteral("DELETE FROM summary WHERE level NOT IN (%1)").arg(levels.join(u',')))) {
            fail(query.lastError().isValid() ? query.lastError() : stale.lastError());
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
        Summariser summariser(request_.calibrator);
        qint64 to = SummariesComplete;
        qint64 stopAt = SummariesComplete;
        qint64 read = 0;
        while (frames.next()) {
            const qint64 time = frames.value(0).toLongLong();
            if (time >= stopAt) {
                to = stopAt;
                break;
            }
            summariser.add(std::uint32_t(time), frames.value(1).toByteArray());
            if (++read == request_.chunkFrames)
                stopAt = (time / CoarsestSummaryLevel + 1) * CoarsestSummaryLevel;
            if (read % TickFrames == 0 && tick_) tick_(read);
        }
        if (frames.lastError().isValid()) return fail(frames.lastError());
        frames.finish();
        SummaryBatch& batch = summariser.finish();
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
    static constexpr qint64 TickFrames = 4096;

    const QByteArray calibration_;
    std::function<void(qint64)> tick_;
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
    bool stop = false;
    // Reported within a transaction too; a stop asked for there ends the build after it.
    const auto report = [&](qint64 done) {
        progress.done = std::min(done, progress.total);
        if (!request.progress || sinceReport.elapsed() < request.progressIntervalMs) return;
        stop = stop || !request.progress(progress);
        sinceReport.restart();
    };
    chunk.onTick([&](qint64 read) { report(result.summarised + read); });
    while (!chunk.done()) {
        if (!chunk.run(&result.summarised))
            return {SummaryBuildResult::CannotWrite, archive.failure("write", chunk.error()),
                    result.summarised};
        if (chunk.done()) break;
        report(result.summarised);
        if (stop) return {SummaryBuildResult::Stopped, QString(), result.summarised};
    }
    return result;
}

} // namespace corvane
