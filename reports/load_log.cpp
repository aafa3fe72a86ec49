#include "load_log.h"

#include "csv_writer.h"

#include <QElapsedTimer>

#include <vector>

namespace corvane {

namespace {

constexpr qint64 BlockSize = 256 * 1024;

LoadResult Failure(LoadResult::Status status, const QString& error) {
    LoadResult result;
    result.status = status;
    result.error = error;
    return result;
}

LoadResult CannotRead(const QString& path, const QString& reason) {
    return Failure(LoadResult::CannotRead, QStringLiteral("Cannot read %1: %2").arg(path, reason));
}

// Feeds the whole source through the road, letting events run now and then.
LoadResult ReadAll(ByteSource& source, FrameRoad& road, WindowOps& ops, const LoadRequest& request) {
    LoadProgress progress{LoadProgress::Reading, request.log, 0, source.size()};
    std::vector<std::uint8_t> block(BlockSize);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    road.start();
    for (;;) {
        const qint64 n = source.read(block.data(), BlockSize);
        if (n < 0) return CannotRead(request.log, source.errorString());
        if (n == 0) break;
        road.feed(block.data(), std::size_t(n));
        progress.done += n;
        if (sinceEvents.elapsed() >= request.eventIntervalMs) {
            if (!ops.letEventsRun(progress)) return Failure(LoadResult::Stopped, QString());
            sinceEvents.restart();
        }
    }
    road.finish();
    LoadResult result;
    result.stats = road.stats();
    return result;
}

} // namespace

LoadResult LoadLog(Module1& m, WindowOps& ops, ByteSource& source, const TextForms& forms,
                   const LoadRequest& request) {
    FrameStore store;
    const Calibrator calibrator(m.Calib);
    FrameRoad road(store, calibrator, m.Reader, m.Mark, ops);
    LoadResult result;
    try {
        result = ReadAll(source, road, ops, request);
    } catch (const std::bad_alloc&) {
        m.Reader = KissState();
        return CannotRead(request.log,
                          QStringLiteral("not enough memory for its %1 telemetry frames").arg(store.count()));
    }
    if (result.status != LoadResult::Done) return result;
    m.Frames.swap(store);
    m.FramesLog = request.log;

    result.csvPath = CsvPathFor(request.log);
    CsvOptions options;
    options.logPath = request.log;
    options.eventIntervalMs = request.eventIntervalMs;
    options.progress = [&](qint64 done, qint64 total) {
        return ops.letEventsRun({LoadProgress::Writing, result.csvPath, done, total});
    };
    const WriteResult written = WriteCsv(result.csvPath, m.Frames, request.channelNames, forms, options);
    if (written.stopped) return Failure(LoadResult::Stopped, QString());
    if (!written.ok) {
        result.status = LoadResult::CannotWrite;
        result.error = written.error;
    }
    return result;
}

LoadResult LoadLogFile(Module1& m, WindowOps& ops, const TextForms& forms, const LoadRequest& request) {
    LogFileSource source(request.log);
    if (const auto reason = source.open()) return CannotRead(request.log, *reason);
    return LoadLog(m, ops, source, forms, request);
}

} // namespace corvane
