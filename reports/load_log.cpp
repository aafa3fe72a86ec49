#include "load_log.h"

#include "csv_writer.h"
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
    return Failure(LoadResult::CannotRead, QStringLiteral("Cannot read %1: %2").arg(path, reason));
}

qint64 Megabytes(qint64 bytes) {
    return (bytes + (1 << 20) - 1) >> 20;
}

// Reads the source through the road, letting events run now and then.
class Reader {
public:
    Reader(ByteSource& source, FrameRoad& road, WindowOps& ops, const LoadRequest& request)
        : source_(source), road_(road), ops_(ops), request_(request),
          block_(ReadSize), progress_{LoadProgress::Reading, request.log, 0, source.size()} {
        sinceEvents_.start();
        road_.start();
    }

    enum Step { More, End, Failed };

    // Reads and decodes the next block of the log.
    Step step() {
        const qint64 n = source_.read(block_.data(), ReadSize);
        if (n < 0) {
            failure_ = CannotRead(request_.log, source_.errorString());
            return Failed;
        }
        if (n == 0) {
            road_.finish();
            return End;
        }
        road_.feed(block_.data(), std::size_t(n));
        progress_.done += n;
        if (sinceEvents_.elapsed() >= request_.eventIntervalMs) {
            if (!ops_.letEventsRun(progress_)) {
                failure_ = Failure(LoadResult::Stopped, QString());
                return Failed;
            }
            sinceEvents_.restart();
        }
        return More;
    }

    const LoadResult& failure() const { return failure_; }

private:
    ByteSource& source_;
    FrameRoad& road_;
    WindowOps& ops_;
    const LoadRequest& request_;
    std::vector<std::uint8_t> block_;
    LoadProgress progress_;
    QElapsedTimer sinceEvents_;
    LoadResult failure_;
};

CsvOptions CsvOptionsFor(WindowOps& ops, const LoadRequest& request, const QString& csvPath) {
    CsvOptions options;
    options.logPath = request.log;
    options.alsoProtected = request.protectedFiles;
    options.eventIntervalMs = request.eventIntervalMs;
    options.progress = [&ops, csvPath](qint64 done, qint64 total) {
        return ops.letEventsRun({LoadProgress::Writing, csvPath, done, total});
    };
    return options;
}

// A write that runs out of memory fails like any other write: the temporary file goes, and the
// target is as it was.
template <class Write> WriteResult WriteWithin(const QString& path, Write write) {
    try {
        return write();
    } catch (const std::bad_alloc&) {
        WriteResult result;
        result.path = path;
        result.error = QStringLiteral("Cannot write %1: not enough memory").arg(path);
        return result;
    }
}

// Fills the store with the whole log, then writes the CSV from it.
LoadResult ReadThenWrite(Module1& m, WindowOps& ops, ByteSource& source, const TextForms& forms,
                         const LoadRequest& request) {
    const qint64 need = FrameStore::MostBytesFor(source.size());
    const auto available = request.availableMemory ? request.availableMemory() : AvailableMemory();
    if (available && need > *available)
        return CannotRead(request.log,
                          QStringLiteral("its frames could need up to %1 MB of memory, and only %2 MB "
                                         "are free")
                              .arg(Megabytes(need))
                              .arg(Megabytes(*available)));
    FrameStore store{Calibrator(m.Calib)};
    FrameRoad road(store, m.Reader, m.Mark, ops);
    Reader reader(source, road, ops, request);
    try {
        for (Reader::Step step = Reader::More; step != Reader::End;) {
            step = reader.step();
            if (step == Reader::Failed) return reader.failure();
        }
    } catch (const std::bad_alloc&) {
        // The frames read so far go first: the message needs memory too.
        const std::size_t stored = store.count();
        store.clear();
        m.Reader = KissState();
        return CannotRead(request.log,
                          QStringLiteral("not enough memory for its %1 telemetry frames").arg(stored));
    }
    m.Frames.swap(store);
    m.FramesLog = request.log;

    LoadResult result;
    result.stats = road.stats();
    result.csvPath = CsvPathFor(request.log);
    const WriteResult written = WriteWithin(result.csvPath, [&] {
        return WriteCsv(result.csvPath, m.Frames, request.channelNames, forms,
                        CsvOptionsFor(ops, request, result.csvPath));
    });
    if (written.stopped) return Failure(LoadResult::Stopped, QString());
    if (!written.ok) {
        result.status = LoadResult::CannotWrite;
        result.error = written.error;
    }
    return result;
}

// Decodes, formats and writes the log in one pass, a block of frames at a time.
LoadResult Stream(Module1& m, WindowOps& ops, ByteSource& source, const TextForms& forms,
                  const LoadRequest& request) {
    FrameStore frames{Calibrator(m.Calib)};
    FrameRoad road(frames, m.Reader, m.Mark, ops);
    Reader reader(source, road, ops, request);
    bool failed = false;
    const auto nextBlock = [&](FrameStore& block) {
        Reader::Step step = Reader::More;
        while (step == Reader::More && frames.count() < CsvBlockFrames)
            step = reader.step();
        failed = step == Reader::Failed;
        block = std::move(frames);
        frames = FrameStore(block.calibrator());
        return failed ? Produced::Stop : step == Reader::End ? Produced::Done : Produced::More;
    };
    LoadResult result;
    result.csvPath = CsvPathFor(request.log);
    const WriteResult written = WriteWithin(result.csvPath, [&] {
        return WriteCsvStream(result.csvPath, nextBlock, request.channelNames, forms,
                              CsvOptionsFor(ops, request, result.csvPath));
    });
    if (failed) return reader.failure();
    if (written.stopped) return Failure(LoadResult::Stopped, QString());
    result.stats = road.stats();
    if (!written.ok) return Failure(LoadResult::CannotWrite, written.error);
    return result;
}

} // namespace

LoadResult LoadLog(Module1& m, WindowOps& ops, ByteSource& source, const TextForms& forms,
                   const LoadRequest& request) {
    return request.keepFrames ? ReadThenWrite(m, ops, source, forms, request)
                              : Stream(m, ops, source, forms, request);
}

LoadResult LoadLogFile(Module1& m, WindowOps& ops, const TextForms& forms, const LoadRequest& request) {
    LogFileSource source(request.log);
    if (const auto reason = source.open()) return CannotRead(request.log, *reason);
    return LoadLog(m, ops, source, forms, request);
}

} // namespace corvane
