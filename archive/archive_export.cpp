#include "archive_export.h"

#include "csv_writer.h"
#include "frame_decoder.h"

#include <QElapsedTimer>

namespace corvane {

namespace {

// The archive's own files: never a target.
std::vector<ProtectedFile> ArchiveFiles(const QString& archive) {
    const QString reason = QStringLiteral("it is the archive being read (%1)").arg(archive);
    return {{archive, reason},
            {archive + QStringLiteral("-wal"), reason},
            {archive + QStringLiteral("-shm"), reason}};
}

// Hands the CSV writer the next frames of the cursor, a block at a time.
class Blocks {
public:
    Blocks(ArchiveCursor& cursor, const ExportRequest& request, qint64 total)
        : cursor_(cursor), request_(request), progress_{LoadProgress::Writing, request.csv, 0, total} {
        sinceReport_.start();
    }

    Produced next(FrameStore& block) {
        if (block.bytes() == 0) block = FrameStore(request_.calibrator); // else emptied, with its calibration
        while (block.count() < CsvBlockFrames) {
            if (!cursor_.next()) {
                if (!cursor_.failure().isEmpty()) return Produced::Stop;
                return Produced::Done;
            }
            if (DecodeFrame(cursor_.frame(), cursor_.frameLength(), block) == FrameVerdict::Stored)
                ++progress_.done;
        }
        if (request_.progress && sinceReport_.elapsed() >= request_.progressIntervalMs) {
            if (!request_.progress(progress_)) return Produced::Stop;
            sinceReport_.restart();
        }
        return Produced::More;
    }
    qint64 written() const { return progress_.done; }

private:
    ArchiveCursor& cursor_;
    const ExportRequest& request_;
    LoadProgress progress_;
    QElapsedTimer sinceReport_;
};

ExportResult Failure(ExportResult::Status status, const QString& error) {
    ExportResult result;
    result.status = status;
    result.error = error;
    return result;
}

} // namespace

ExportResult ExportCsv(Archive& archive, const TextForms& forms, const ExportRequest& request) {
    ArchiveCursor cursor(archive, request.range);
    const auto total = cursor.count();
    if (!total) return Failure(ExportResult::CannotRead, cursor.failure());
    Blocks blocks(cursor, request, *total);
    CsvOptions options;
    options.alsoProtected = ArchiveFiles(archive.path());
    options.alsoProtected.insert(options.alsoProtected.end(), request.protectedFiles.begin(),
                                 request.protectedFiles.end());
    options.progressIntervalMs = request.progressIntervalMs;
    if (request.progress)
        options.progress = [&](qint64, qint64) {
            return request.progress({LoadProgress::Writing, request.csv, blocks.written(), *total});
        };
    const WriteResult written = WriteCsvStream(
        request.csv, [&](FrameStore& block) { return blocks.next(block); }, request.channelNames, forms,
        options);
    if (!cursor.failure().isEmpty()) return Failure(ExportResult::CannotRead, cursor.failure());
    if (written.stopped) return Failure(ExportResult::Stopped, QString());
    if (!written.ok) return Failure(ExportResult::CannotWrite, written.error);
    ExportResult result;
    result.frames = blocks.written();
    return result;
}

} // namespace corvane
