#include "archive_export.h"

#include "archive_file.h"
#include "csv_lock.h"
#include "file_names.h"
#include "frame_decoder.h"
#include "network_store.h"

#include <QElapsedTimer>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// The archive's own files: never a target.
std::vector<ProtectedFile> ArchiveFiles(const QString& archive) {
    const QString reason = QStringLiteral("it is the archive being read (%1)").arg(ShownPath(archive));
    std::vector<ProtectedFile> files;
    for (const QString& file : ArchiveAndSideFiles(archive))
        files.push_back({file, reason});
    return files;
}

// Hands the CSV writer the next frames of the cursor, a block at a time.
class Blocks {
public:
    Blocks(Archive& archive, ArchiveCursor& cursor, const ExportRequest& request, qint64 total)
        : archive_(archive), cursor_(cursor),
          request_(request), progress_{LoadProgress::Writing, request.csv, 0, total} {
        sinceReport_.start();
    }

    Produced next(FrameStore& block) {
        if (block.bytes() == 0) block = FrameStore(request_.calibrator); // else emptied, with its calibration
        while (block.count() < CsvBlockFrames) {
            if (!cursor_.next()) {
                if (!cursor_.failure().isEmpty()) return Produced::Stop;
                return Produced::Done;
            }
            if (DecodeFrame(cursor_.frame(), cursor_.frameLength(), block) == FrameVerdict::Stored) {
                ++progress_.done;
                if (request_.observers && !addObservers()) return Produced::Stop;
            }
        }
        if (request_.progress && sinceReport_.elapsed() >= request_.progressIntervalMs) {
            if (!request_.progress(progress_)) return Produced::Stop;
            sinceReport_.restart();
        }
        return Produced::More;
    }
    qint64 written() const { return progress_.done; }
    // The observers of the frames of the block handed over last, one field a frame.
    std::vector<std::string> takeObservers() { return std::exchange(observers_, {}); }
    const QString& failure() const { return failure_; }

private:
    bool addObservers() {
        const auto heard = ReadObservations(archive_, cursor_.id(), &failure_);
        if (!heard) return false;
        std::string field;
        for (const Observation& o : *heard) {
            if (!field.empty()) field += ' ';
            QString name = o.observer.isEmpty() ? QStringLiteral("network") : o.observer;
            // A field of its own whatever a station calls itself: no separator, no line end.
            for (QChar& c : name)
                if (c == QLatin1Char(';') || c == QLatin1Char(' ') || c.category() == QChar::Other_Control)
                    c = QLatin1Char('_');
            field += name.toStdString();
        }
        observers_.push_back(std::move(field));
        return true;
    }

    Archive& archive_;
    ArchiveCursor& cursor_;
    const ExportRequest& request_;
    LoadProgress progress_;
    QElapsedTimer sinceReport_;
    std::vector<std::string> observers_;
    QString failure_;
};

ExportResult Failure(ExportResult::Status status, const QString& error) {
    ExportResult result;
    result.status = status;
    result.error = error;
    return result;
}

// A recording appends to the CSV of its log, and a conversion writes it, under the CSV's lock.
// The export holds the lock of its target, and where the target maps to another CSV (it is a
// log), that CSV's too: neither the CSV nor the log of a recording is replaced. The refusal when
// another holds one.
std::optional<QString> LockTarget(const QString& csv, std::vector<std::unique_ptr<CsvLock>>& locks) {
    QStringList guarded{csv};
    if (const QString beside = CsvPathFor(csv); beside != csv) guarded << beside;
    for (const QString& path : guarded) {
        locks.push_back(std::make_unique<CsvLock>(path));
        if (const auto holder = locks.back()->acquire())
            return QStringLiteral("Cannot write %1: %2").arg(ShownPath(csv), CsvInUse(*holder));
    }
    return std::nullopt;
}

} // namespace

ExportResult ExportCsv(Archive& archive, const TextForms& forms, const ExportRequest& request) {
    std::vector<std::unique_ptr<CsvLock>> locks;
    if (const auto refusal = LockTarget(request.csv, locks))
        return Failure(ExportResult::CannotWrite, *refusal);
    ArchiveCursor cursor(archive, request.range);
    const auto total = cursor.count();
    if (!total) return Failure(ExportResult::CannotRead, cursor.failure());
    Blocks blocks(archive, cursor, request, *total);
    CsvOptions options;
    options.alsoProtected = ArchiveFiles(archive.path());
    options.alsoProtected.insert(options.alsoProtected.end(), request.protectedFiles.begin(),
                                 request.protectedFiles.end());
    options.progressIntervalMs = request.progressIntervalMs;
    NonFiniteValues nonFinite;
    options.nonFinite = &nonFinite;
    if (request.observers) {
        options.extraHeader = QStringLiteral("Observers");
        options.extraFields = [&blocks] { return blocks.takeObservers(); };
    }
    if (request.progress)
        options.progress = [&](qint64, qint64) {
            return request.progress({LoadProgress::Writing, request.csv, blocks.written(), *total});
        };
    const WriteResult written = WriteCsvStream(
        request.csv, [&](FrameStore& block) { return blocks.next(block); }, request.channelNames, forms,
        options);
    if (!cursor.failure().isEmpty()) return Failure(ExportResult::CannotRead, cursor.failure());
    if (!blocks.failure().isEmpty()) return Failure(ExportResult::CannotRead, blocks.failure());
    if (written.stopped) return Failure(ExportResult::Stopped, QString());
    if (!written.ok) return Failure(ExportResult::CannotWrite, written.error);
    ExportResult result;
    result.frames = blocks.written();
    result.nonFinite = nonFinite;
    return result;
}

} // namespace corvane
