#include "load_log.h"

#include "csv_lock.h"
#include "file_names.h"
#include "memory_budget.h"

#include <QElapsedTimer>

#include <vector>

namespace corvane {

namespace {

// Read blocks: large enough for full speed, small enough that a streamed block of frames
// stays near its nominal size.
constexpr qint64 ReadSize = 64 * 1024;

LoadResult Failure(LoadResult::Status status, const QString& error) {
    LoadResult result;
    result.status = status;
    result.error = error;
    return result;
}

LoadResult CannotRead(const QString& path, const QString& reason) {
    return Failure(LoadResult::CannotRead, QStringLiteral("Cannot read %1: %2").arg(ShownPath(path), reason));
}

qint64 Megabytes(qint64 bytes) {
    return (bytes + (1 << 20) - 1) >> 20;
}

// Reads the source through the road, letting events run now and then.
class Reader {
public:
    Reader(ByteSource& source, FrameRoad& road, const LoadRequest& request)
        : source_(source), road_(road), request_(request),
          block_(ReadSize), progress_{LoadProgress::Reading, request.log, 0, source.size()} {
        sinceReport_.start();
        road_.start();
    }

    enum Step { More, End, Failed };

    // Reads and decodes the next block of the log.
    Step step() {
        const qint64 n = source_.read(block_.data(), ReadSize);
        if (n < 0) {
            failure_ = {
                LoadResult::CannotRead,
                QStringLiteral("Cannot read %1: %2").arg(ShownPath(request_.log), source_.errorString())};
            return Failed;
        }
        if (n == 0) {
            endsInsideFrame_ = road_.midFrame();
            road_.finish();
            return End;
        }
        road_.feed(block_.data(), std::size_t(n));
        progress_.done += n;
        if (sinceReport_.elapsed() >= request_.progressIntervalMs) {
            if (request_.progress && !request_.progress(progress_)) {
                failure_ = {LoadResult::Stopped, QString()};
                return Failed;
            }
            sinceReport_.restart();
        }
        return More;
    }

    LoadResult failure() const { return Failure(failure_.first, failure_.second); }
    bool endsInsideFrame() const { return endsInsideFrame_; }

private:
    ByteSource& source_;
    FrameRoad& road_;
    const LoadRequest& request_;
    std::vector<std::uint8_t> block_;
    LoadProgress progress_;
    QElapsedTimer sinceReport_;
    std::pair<LoadResult::Status, QString> failure_;
    bool endsInsideFrame_ = false;
};

CsvOptions CsvOptionsFor(const LoadRequest& request, const QString& csvPath, NonFiniteValues* nonFinite) {
    CsvOptions options;
    options.logPath = request.log;
    options.alsoProtected = request.protectedFiles;
    options.progressIntervalMs = request.progressIntervalMs;
    options.nonFinite = nonFinite;
    if (request.progress)
        options.progress = [&request, csvPath](qint64 done, qint64 total) {
            return request.progress({LoadProgress::Writing, csvPath, done, total});
        };
    return options;
}

// Writes the CSV under its lock (unless the caller holds it). A CSV whose lock another holds is
// refused, and a write that runs out of memory fails like any other write: the temporary file
// goes, and the target is as it was.
template <class Write> WriteResult WriteWithin(const LoadRequest& request, const QString& path, Write write) {
    WriteResult result;
    result.path = path;
    CsvLock lock(path);
    if (request.lockCsv)
        if (const auto holder = lock.acquire()) {
            result.error = QStringLiteral("Cannot write %1: %2").arg(ShownPath(path), CsvInUse(*holder));
            return result;
        }
    try {
        return write();
    } catch (const std::bad_alloc&) {
        result.error = QStringLiteral("Cannot write %1: not enough memory").arg(ShownPath(path));
        return result;
    }
}

// Fills a store with the whole log, then writes the CSV from it.
LoadResult ReadThenWrite(ByteSource& source, const TextForms& forms, const LoadRequest& request) {
    const qint64 need = FrameStore::MostBytesFor(source.size());
    const auto available = request.availableMemory ? request.availableMemory() : AvailableMemory();
    if (available && need > *available)
        return CannotRead(request.log,
                          QStringLiteral("its frames could need up to %1 MB of memory, and only %2 MB "
                                         "are free")
                              .arg(Megabytes(need))
                              .arg(Megabytes(*available)));
    LoadResult result;
    result.frames = FrameStore(request.calibrator);
    FrameRoad road(result.frames);
    Reader reader(source, road, request);
    try {
        for (Reader::Step step = Reader::More; step != Reader::End;) {
            step = reader.step();
            if (step == Reader::Failed) return reader.failure();
        }
    } catch (const std::bad_alloc&) {
        // The frames read so far go first: the message needs memory too.
        const std::size_t stored = result.frames.count();
        result.frames.clear();
        return CannotRead(request.log,
                          QStringLiteral("not enough memory for its %1 telemetry frames").arg(stored));
    }
    result.stats = road.stats();
    if (request.refuseWithoutKissFrames && result.stats.ax25 == 0 && result.stats.timestamps == 0)
        return CannotRead(request.log,
                          QStringLiteral("it holds no KISS frame: it is not a log of received packets"));
    result.endsInsideFrame = reader.endsInsideFrame();
    result.csvPath = CsvPathFor(request.log);
    const WriteResult written = WriteWithin(request, result.csvPath, [&] {
        return WriteCsv(result.csvPath, result.frames, request.channelNames, forms,
                        CsvOptionsFor(request, result.csvPath, &result.nonFinite));
    });
    if (written.stopped) return Failure(LoadResult::Stopped, QString());
    if (!written.ok) {
        result.status = LoadResult::CannotWrite;
        result.error = written.error;
    }
    return result;
}

// Decodes, formats and writes the log in one pass, a block of frames at a time.
LoadResult Stream(ByteSource& source, const TextForms& forms, const LoadRequest& request) {
    FrameStore frames{request.calibrator};
    FrameRoad road(frames);
    Reader reader(source, road, request);
    bool failed = false;
    const auto nextBlock = [&](FrameStore& block) {
        Reader::Step step = Reader::More;
        while (step == Reader::More && frames.count() < CsvBlockFrames)
            step = reader.step();
        failed = step == Reader::Failed;
        // The next frames go into the memory of the block handed in, where it has any.
        FrameStore next = block.bytes() > 0 ? std::move(block) : FrameStore(frames.calibrator());
        block = std::move(frames);
        frames = std::move(next);
        return failed ? Produced::Stop : step == Reader::End ? Produced::Done : Produced::More;
    };
    LoadResult result;
    result.csvPath = CsvPathFor(request.log);
    const WriteResult written = WriteWithin(request, result.csvPath, [&] {
        return WriteCsvStream(result.csvPath, nextBlock, request.channelNames, forms,
                              CsvOptionsFor(request, result.csvPath, &result.nonFinite));
    });
    if (failed) return reader.failure();
    if (written.stopped) return Failure(LoadResult::Stopped, QString());
    result.stats = road.stats();
    result.endsInsideFrame = reader.endsInsideFrame();
    if (!written.ok) {
        result.status = LoadResult::CannotWrite;
        result.error = written.error;
    }
    return result;
}

} // namespace

LoadResult LoadLog(ByteSource& source, const TextForms& forms, const LoadRequest& request) {
    return request.keepFrames ? ReadThenWrite(source, forms, request) : Stream(source, forms, request);
}

LoadResult LoadLogFile(const TextForms& forms, const LoadRequest& request) {
    LogFileSource source(request.log);
    if (const auto reason = source.open()) return CannotRead(request.log, *reason);
    return LoadLog(source, forms, request);
}

} // namespace corvane
