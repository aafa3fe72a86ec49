#include "archive_import.h"

#include "archive_writer.h"
#include "log_source.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <vector>

namespace corvane {

namespace {

constexpr qint64 ReadSize = 64 * 1024;

// Takes each telemetry frame off the road into the archive, a batch a transaction.
class Importer final : public FrameObserver {
public:
    Importer(ArchiveWriter& writer, FrameStore& store, ImportResult& result, int batchFrames)
        : writer_(writer), store_(store), result_(result), batchFrames_(batchFrames) {}

    void frameStored(std::size_t n, const ReceivedFrame& frame) override {
        if (failed_) return;
        if (!writer_.inBatch() && !writer_.beginBatch()) {
            failed_ = true;
            return;
        }
        const auto added = writer_.add({frame.bytes, frame.length - 1, store_.time(n), frame.receivedMs});
        if (!added) {
            writer_.rollbackBatch();
            failed_ = true;
            return;
        }
        count(*added);
        if (++inBatch_ >= batchFrames_) failed_ = !commit();
    }

    bool commit() {
        inBatch_ = 0;
        return !writer_.inBatch() || writer_.commitBatch();
    }
    bool failed() const { return failed_; }

private:
    void count(FrameAdded added) {
        if (added == FrameAdded::New) {
            ++result_.added;
            return;
        }
        ++result_.duplicates;
        if (added == FrameAdded::Dated) ++result_.dated;
    }

    ArchiveWriter& writer_;
    FrameStore& store_;
    ImportResult& result_;
    const int batchFrames_;
    int inBatch_ = 0;
    bool failed_ = false;
};

ImportResult Failure(ImportResult result, ImportResult::Status status, const QString& error) {
    result.status = status;
    result.error = error;
    return result;
}

} // namespace

ImportResult ImportLog(Archive& archive, const ImportRequest& request) {
    ImportResult result;
    LogFileSource source(request.log);
    if (const auto reason = source.open())
        return Failure(result, ImportResult::CannotRead,
                       QStringLiteral("Cannot read %1: %2").arg(request.log, *reason));
    ArchiveWriter writer(archive);
    if (!writer.start({FrameSource::Log, QFileInfo(request.log).absoluteFilePath()}))
        return Failure(result, ImportResult::CannotWrite, writer.failure());

    FrameStore store; // the frames of the batch under way; only their times are read
    Importer importer(writer, store, result, std::max(1, request.batchFrames));
    FrameRoad road(store, &importer);
    std::vector<std::uint8_t> block(ReadSize);
    LoadProgress progress{LoadProgress::Reading, request.log, 0, source.size()};
    QElapsedTimer sinceReport;
    sinceReport.start();
    road.start();
    for (;;) {
        const qint64 n = source.read(block.data(), ReadSize);
        if (n < 0) {
            result.stats = road.stats();
            if (!importer.commit()) return Failure(result, ImportResult::CannotWrite, writer.failure());
            return Failure(result, ImportResult::CannotRead,
                           QStringLiteral("Cannot read %1: %2").arg(request.log, source.errorString()));
        }
        if (n == 0) {
            road.finish();
        } else {
            road.feed(block.data(), std::size_t(n));
        }
        if (importer.failed()) {
            result.stats = road.stats();
            return Failure(result, ImportResult::CannotWrite, writer.failure());
        }
        if (store.count() >= std::size_t(request.batchFrames)) store.clear();
        if (n == 0) break;
        progress.done += n;
        if (request.progress && sinceReport.elapsed() >= request.progressIntervalMs) {
            if (!request.progress(progress)) {
                result.stats = road.stats();
                if (!importer.commit()) return Failure(result, ImportResult::CannotWrite, writer.failure());
                return Failure(result, ImportResult::Stopped, QString());
            }
            sinceReport.restart();
        }
    }
    result.stats = road.stats();
    if (!importer.commit()) return Failure(result, ImportResult::CannotWrite, writer.failure());
    return result;
}

} // namespace corvane
