#include "archive_import.h"

#include "archive_file.h"
#include "file_names.h"

#include "archive_writer.h"
#include "log_source.h"
#include "network_import.h"
#include "report_file.h"
#include "wal_checkpointer.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <vector>

namespace corvane {

namespace {

constexpr qint64 ReadSize = 64 * 1024;
constexpr std::size_t KeptFrames = 4096;

// Takes each telemetry frame off the road into the archive, a batch a transaction.
class Importer final : public FrameObserver {
public:
    Importer(ArchiveWriter& writer, WalCheckpointer& checkpointer, FrameStore& store, ImportResult& result,
             int batchFrames)
        : writer_(writer), checkpointer_(checkpointer), store_(store), result_(result),
          batchFrames_(batchFrames) {}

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
        if (!writer_.inBatch()) return true;
        if (!writer_.commitBatch()) return false;
        checkpointer_.committed();
        return true;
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
    WalCheckpointer& checkpointer_;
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

enum class Fed { All, ReadFailed, WriteFailed, Stopped };

// Reads the log through the road block by block, reporting progress between blocks.
Fed FeedAll(ByteSource& source, FrameRoad& road, const Importer& importer, const ImportRequest& request) {
    std::vector<std::uint8_t> block(ReadSize);
    LoadProgress progress{LoadProgress::Reading, request.log, 0, source.size()};
    QElapsedTimer sinceReport;
    sinceReport.start();
    road.start();
    for (;;) {
        const qint64 n = source.read(block.data(), ReadSize);
        if (n < 0) return Fed::ReadFailed;
        if (n == 0)
            road.finish();
        else
            road.feed(block.data(), std::size_t(n));
        if (importer.failed()) return Fed::WriteFailed;
        // A frame is read from the store only as it is stored: the store needs keep none.
        if (road.store().count() >= KeptFrames) road.store().clear();
        if (n == 0) return Fed::All;
        progress.done += n;
        if (request.progress && sinceReport.elapsed() >= request.progressIntervalMs) {
            if (!request.progress(progress)) return Fed::Stopped;
            sinceReport.restart();
        }
    }
}

} // namespace

ImportResult ImportLog(Archive& archive, const ImportRequest& request) {
    ImportResult result;
    // The archive read as a log would be written while it is read.
    for (const QString& file : ArchiveAndSideFiles(archive.path()))
        if (SameFile(request.log, file))
            return Failure(
                result, ImportResult::CannotRead,
                QStringLiteral("Cannot read %1: it is the archive itself").arg(ShownPath(request.log)));
    if (const NetworkFileKind kind = NetworkFileKindOf(request.log); kind != NetworkFileKind::None)
        return ImportNetworkFile(archive, request, kind);
    LogFileSource source(request.log);
    if (const auto reason = source.open())
        return Failure(result, ImportResult::CannotRead,
                       QStringLiteral("Cannot read %1: %2").arg(ShownPath(request.log), *reason));
    ArchiveWriter writer(archive);
    if (!writer.start({FrameSource::Log, QFileInfo(request.log).absoluteFilePath()}))
        return Failure(result, ImportResult::CannotWrite, writer.failure());

    FrameStore store; // the frames decoded last; only their times are read
    WalCheckpointer checkpointer(archive);
    Importer importer(writer, checkpointer, store, result, std::max(1, request.batchFrames));
    FrameRoad road(store, &importer);
    const Fed fed = FeedAll(source, road, importer, request);
    result.stats = road.stats();
    // What was read before a stop or a failed read is whole frames: it is kept.
    if (fed == Fed::WriteFailed || !importer.commit())
        return Failure(result, ImportResult::CannotWrite, writer.failure());
    if (const auto failure = checkpointer.finish())
        return Failure(result, ImportResult::CannotWrite, *failure);
    if (fed == Fed::ReadFailed)
        return Failure(
            result, ImportResult::CannotRead,
            QStringLiteral("Cannot read %1: %2").arg(ShownPath(request.log), source.errorString()));
    if (fed == Fed::Stopped) return Failure(result, ImportResult::Stopped, QString());
    // As File > Open says it: a picture or an empty file is no log, rather than a log of nothing.
    if (result.stats.ax25 == 0 && result.stats.timestamps == 0)
        return Failure(
            result, ImportResult::CannotRead,
            QStringLiteral("Cannot read %1: it holds no KISS frame: it is not a log of received packets")
                .arg(ShownPath(request.log)));
    return result;
}

} // namespace corvane
