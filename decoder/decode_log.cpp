/*
 * Decodes a whole KISS log into a new frame store. DecodeLogFile checks the path and opens the
 * file, then ReadAll reads it in 256 KiB blocks into a KissReader, which hands each frame to a
 * StoreSink. The sink decodes the frame with DecodeFrame against the calibration, counts the
 * verdict in the result's stats and tells the window when the row mark moves. The store replaces
 * m.Frames only at the end, and only when the status is Done.
 */
#include "decode_log.h"

#include "frame_decoder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace corvane {

namespace {

constexpr qint64 BlockSize = 256 * 1024;

class StoreSink final : public FrameSink {
public:
    StoreSink(const Calibrator& calibrator, FrameStore& store, std::optional<RowMark>& mark, WindowOps& ops,
              LogStats& stats)
        : calibrator_(calibrator), store_(store), mark_(mark), ops_(ops), stats_(stats) {}

    void frame(const std::uint8_t* buf, int frameLen) override {
        // The mark before decoding, so that markRows runs only for frames that moved it, not for
        // every frame.
        const std::optional<RowMark> before = mark_;
        switch (DecodeFrame(buf, frameLen, calibrator_, store_, &mark_)) {
        case FrameVerdict::Stored:
            ++stats_.stored;
            break;
        case FrameVerdict::Ignored:
            ++stats_.ignored;
            break;
        case FrameVerdict::Malformed:
            ++stats_.dropped;
            break;
        }
        if (mark_ != before) ops_.markRows(*mark_);
    }
    void dropped() override { ++stats_.dropped; }

private:
    const Calibrator& calibrator_;
    FrameStore& store_;
    std::optional<RowMark>& mark_;
    WindowOps& ops_;
    LogStats& stats_;
};

LogResult CannotRead(const QString& path, const QString& reason) {
    LogResult result;
    result.status = LogResult::CannotRead;
    result.error = QStringLiteral("Cannot read %1: %2").arg(path, reason);
    return result;
}

// Feeds the whole file through the reader into store, letting events run now and then.
LogResult ReadAll(QFile& file, Module1& m, WindowOps& ops, FrameStore& store, int eventIntervalMs) {
    LogResult result;
    // m.Calib is packed into a Calibrator once for the whole load.
    const Calibrator calibrator(m.Calib);
    StoreSink sink(calibrator, store, m.Mark, ops, result.stats);
    KissReader reader(m.Reader);
    reader.reset();

    const qint64 total = file.size();
    qint64 done = 0;
    std::vector<std::uint8_t> block(BlockSize);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    for (;;) {
        const qint64 n = file.read(reinterpret_cast<char*>(block.data()), BlockSize);
        if (n < 0) return CannotRead(file.fileName(), file.errorString());
        if (n == 0) break;
        reader.feed(block.data(), std::size_t(n), sink);
        done += n;
        // Checked after each block, so events run at most once per eventIntervalMs. letEventsRun
        // gets the bytes read and the file size for progress; a false result stops the load with
        // the reader reset.
        if (sinceEvents.elapsed() >= eventIntervalMs) {
            if (!ops.letEventsRun(done, total)) {
                reader.reset();
                result.status = LogResult::Stopped;
                return result;
            }
            sinceEvents.restart();
        }
    }
    // Reached only after read returns 0; a stopped or failed read returns before finish.
    reader.finish(sink);
    return result;
}

} // namespace

LogResult DecodeLogFile(Module1& m, WindowOps& ops, const QString& path, int eventIntervalMs) {
    if (path.isEmpty()) return CannotRead(path, QStringLiteral("no file given"));
    const QFileInfo info(path);
    if (info.isDir()) return CannotRead(path, QStringLiteral("it is a folder"));
    // A pipe or a device could block the read for ever or never end.
    if (info.exists() && !info.isFile()) return CannotRead(path, QStringLiteral("it is not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return CannotRead(path, file.errorString());

    FrameStore store;
    LogResult result;
    // Only running out of memory while the store grows is caught. m.Reader is then cleared and the
    // message counts the frames stored so far; m.Frames is untouched, because the swap is never
    // reached.
    try {
        result = ReadAll(file, m, ops, store, eventIntervalMs);
    } catch (const std::bad_alloc&) {
        m.Reader = KissState();
        return CannotRead(path,
                          QStringLiteral("not enough memory for its %1 telemetry frames").arg(store.count()));
    }
    if (result.status == LogResult::Done) m.Frames.swap(store);
    return result;
}

} // namespace corvane
