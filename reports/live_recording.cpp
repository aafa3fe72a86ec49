#include "live_recording.h"

#include "csv_writer.h"
#include "file_names.h"
#include "kiss_writer.h"

#include <QDateTime>

#include <algorithm>

#include <unistd.h>

namespace corvane {

namespace {

// Bytes that make the frame a log was cut off in longer than any frame a reader keeps, so that
// every reader drops it as the malformed frame it was read as. One more than a frame may hold,
// and one more for a FESC at the log's end that the first of them would take as its escape.
constexpr int CutOffFill = FrameBufSize + 1;

// The frames a log already holds, read through the recording's own handle on it: the file
// that was checked is the file that is read.
class AppendFileSource final : public ByteSource {
public:
    explicit AppendFileSource(AppendFile& file) : file_(file) {}

    qint64 size() const override { return file_.size(); }
    qint64 read(std::uint8_t* buf, qint64 max) override {
        const qint64 n = file_.readAt(offset_, reinterpret_cast<char*>(buf), max);
        if (n > 0) offset_ += n;
        return n;
    }
    QString errorString() const override { return file_.errorString(); }

private:
    AppendFile& file_;
    qint64 offset_ = 0;
};

LoadResult Refused(const QString& path, const QString& reason) {
    LoadResult result;
    result.status = LoadResult::CannotWrite;
    result.error = QStringLiteral("Cannot write %1: %2").arg(ShownPath(path), reason);
    return result;
}

LogStats Sum(const LogStats& a, const LogStats& b) {
    return {a.stored + b.stored, a.ignored + b.ignored, a.dropped + b.dropped, a.timestamps + b.timestamps,
            a.ax25 + b.ax25};
}

} // namespace

qint64 SystemTimeMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

LiveRecording::LiveRecording(const TextForms& forms, RecordingClock clock)
    : forms_(forms), clock_(std::move(clock)) {}

LiveRecording::~LiveRecording() {
    close();
}

LoadResult LiveRecording::open(const RecordingRequest& request) {
    close();
    error_.clear();
    loaded_ = received_ = LogStats();
    stampsWritten_ = unwritten_ = 0;
    nonFinite_ = NonFiniteValues();
    auto lock = std::make_unique<CsvLock>(CsvPathFor(request.log));
    if (auto refused = claim(request, *lock)) return std::move(*refused);
    if (const auto reason = log_.open(request.log, AppendFile::ContinueOrCreate))
        return Refused(request.log, *reason);
    // The lock by name misses the same log under another name (a hard link): the file's own lock
    // does not.
    if (const auto holder = LockByIdentity(log_.descriptor())) {
        log_.abandon();
        return Refused(
            request.log,
            holder->lockFile.isEmpty()
                ? QStringLiteral("%1 is recording into this same file under another name").arg(holder->who)
                : QStringLiteral("%1 is recording into this same file as %2")
                      .arg(holder->who, holder->lockFile));
    }

    const bool csvExisted = KindAt(CsvPathFor(request.log), Links::Keep) != FileKind::Missing;
    AppendFileSource held(log_);
    LoadRequest load{request.log, request.channelNames, request.calibrator, request.protectedFiles};
    load.keepFrames = request.keepFrames;
    load.progress = request.progress;
    load.progressIntervalMs = request.progressIntervalMs;
    load.lockCsv = false; // the recording holds it
    LoadResult result = LoadLog(held, forms_, load);
    if (result.status == LoadResult::Done) openCsv(result);
    if (result.status != LoadResult::Done) {
        csv_.close();
        log_.abandon();
        return result;
    }
    lock_ = std::move(lock);
    csvCreated_ = !csvExisted;
    loaded_ = result.stats;
    nonFinite_ = result.nonFinite;
    channelNames_ = request.channelNames;
    warn_ = request.warn;
    keeping_ = request.keepFrames;
    scratch_ = FrameStore(request.calibrator);
    return result;
}

// Neither file may be what a path could make it (a link, a device), nor a file the run relies
// on, nor a CSV that another writer holds: nothing is written before both are known to be fit.
std::optional<LoadResult> LiveRecording::claim(const RecordingRequest& request, CsvLock& lock) {
    const QString csvPath = CsvPathFor(request.log);
    if (const auto refusal = TargetRefusal(request.log, request.protectedFiles))
        return Refused(request.log, *refusal);
    std::vector<ProtectedFile> csvProtected = request.protectedFiles;
    csvProtected.push_back(LogBeingRead(request.log));
    if (const auto refusal = TargetRefusal(csvPath, csvProtected)) return Refused(csvPath, *refusal);
    const auto holder = lock.acquire();
    if (!holder) return std::nullopt;
    if (holder->who.isEmpty()) return Refused(csvPath, CsvInUse(*holder));
    return Refused(request.log, QStringLiteral("%1 is recording into it or writing its CSV (its lock: %2)")
                                        .arg(holder->who, holder->lockFile) +
                                    StaleElsewhere(*holder));
}

// After the CSV was written whole: it is opened to append to, and a frame the log ends in is
// made malformed for good. Anything that fails leaves result CannotWrite (its frames read all
// the same).
void LiveRecording::openCsv(LoadResult& result) {
    const auto cannot = [&](const QString& path, const QString& reason) {
        const LoadResult refused = Refused(path, reason);
        result.status = refused.status;
        result.error = refused.error;
    };
    csvPath_ = result.csvPath;
    if (const auto reason = csv_.open(csvPath_, AppendFile::AppendExisting))
        cannot(csvPath_, *reason);
    else if (csv_.sameFileAs(log_))
        cannot(csvPath_, QStringLiteral("it is the log itself"));
    else if (result.endsInsideFrame &&
             !log_.append(std::string(std::size_t(CutOffFill), '\0') + char(kiss::FEND)))
        cannot(log_.path(), log_.errorString());
}

void LiveRecording::begin(FrameStore& store, FrameObserver* observer) {
    if (isOpen() && keeping_) start(store, observer);
}

void LiveRecording::begin(FrameObserver* observer) {
    if (isOpen() && !keeping_) start(scratch_, observer);
}

void LiveRecording::start(FrameStore& store, FrameObserver* observer) {
    observer_ = observer;
    overlongOpen_ = false;
    road_.emplace(store, static_cast<FrameObserver*>(this));
}

// A recording that made its log and received nothing takes away what it made: an empty log and
// a CSV of its header alone are no record of anything. A log that existed stays as it was.
void LiveRecording::close() {
    if (road_) received_ = road_->stats();
    road_.reset();
    scratch_.clear();
    logOut_.clear();
    csvOut_.clear();
    const bool unused = log_.isOpen() && log_.created() && log_.size() == 0;
    if (unused && csvCreated_ && csv_.stillAt(csvPath_)) ::unlink(NativePath(csvPath_).constData());
    log_.abandon(); // removes it only when unused
    csv_.close();
    lock_.reset();
    csvCreated_ = false;
}

LogStats LiveRecording::total() const {
    LogStats sum = Sum(loaded_, road_ ? road_->stats() : received_);
    sum.timestamps += stampsWritten_;
    sum.dropped -= unwritten_;
    return sum;
}

void LiveRecording::streamStarted() {
    if (road_) road_->start();
}

bool LiveRecording::streamData(const std::uint8_t* data, std::size_t size) {
    if (!road_) return false;
    pieceMs_ = clock_();
    bool kept = true;
    try {
        road_->feed(data, size);
    } catch (const std::bad_alloc&) {
        kept = false;
    }
    // The frames that were cut go to the files even when the store could take no more.
    if (!writeOut()) return false;
    if (!kept) {
        fail(QStringLiteral("Cannot keep the frames received: not enough memory for more than %1 telemetry "
                            "frames")
                 .arg(road_->store().count()));
        return false;
    }
    // Without a store of the caller's, the frames whose lines are written are not kept.
    if (!keeping_ && scratch_.count() >= CsvBlockFrames) scratch_.clear();
    return true;
}

// A frame the connection ended inside is not written: it is not counted either, so the counts
// are those of the log. A frame too long to decode was written as it came, and is closed.
void LiveRecording::streamEnded() {
    if (!road_) return;
    if (road_->midFrame() && !overlongOpen_) ++unwritten_;
    road_->finish();
    writeOut(); // a failure closes the recording
}

// A frame that no timestamp frame from the TNC dates gets one of the recording's first.
void LiveRecording::stamp(const ReceivedFrame& frame) {
    if (frame.receivedMs) return;
    AppendKissTimestamp(logOut_, pieceMs_);
    ++stampsWritten_;
}

void LiveRecording::frameReceived(const ReceivedFrame& frame) {
    if (!ReadKissTimestamp(frame.bytes, frame.length)) stamp(frame);
    AppendKissFrame(logOut_, frame.bytes, std::size_t(frame.length - 1)); // without its closing FEND
}

void LiveRecording::frameStored(std::size_t n, const ReceivedFrame& frame) {
    const std::size_t number = std::size_t(loaded_.stored + road_->stats().stored);
    NonFiniteValues line;
    AppendCsvLine(csvOut_, road_->store(), n, forms_, &line);
    noteNonFinite(line, number);
    if (!observer_) return;
    ReceivedFrame dated = frame;
    if (!dated.receivedMs) dated.receivedMs = pieceMs_;
    observer_->frameStored(number, dated);
}

void LiveRecording::noteNonFinite(const NonFiniteValues& line, std::size_t number) {
    if (!line.any()) return;
    for (int c = 0; c < ShownChannels; ++c) {
        if (line.firstFrame[std::size_t(c)] == 0 || nonFinite_.firstFrame[std::size_t(c)] != 0) continue;
        nonFinite_.note(c, number, line.firstValue[std::size_t(c)]);
        NonFiniteValues one;
        one.note(c, number, line.firstValue[std::size_t(c)]);
        if (warn_)
            for (const QString& warning : NonFiniteWarnings(one, channelNames_, log_.path()))
                warn_(warning);
    }
}

// A frame too long to decode goes to the log all the same, as it arrives.
void LiveRecording::frameOverlong(const ReceivedFrame& part, bool first) {
    if (first) {
        stamp(part);
        logOut_ += char(kiss::FEND);
        overlongOpen_ = true;
    }
    AppendKissEscaped(logOut_, part.bytes, std::size_t(part.length));
}

void LiveRecording::frameDropped() {
    if (!overlongOpen_) return; // a frame cut short is not written
    logOut_ += char(kiss::FEND);
    overlongOpen_ = false;
}

// The log first: a frame is in the log before its line is in the CSV. A failed write leaves
// the file as it was before it, and nothing more is written.
bool LiveRecording::writeOut() {
    const bool logged = logOut_.empty() || log_.append(logOut_);
    logOut_.clear();
    if (!logged) {
        csvOut_.clear();
        fail(QStringLiteral("Cannot write %1: %2").arg(ShownPath(log_.path()), log_.errorString()));
        return false;
    }
    const bool lined = csvOut_.empty() || csv_.append(csvOut_);
    csvOut_.clear();
    if (!lined) {
        // The log has frames whose lines are not in the CSV: the CSV is made again from the log.
        fail(QStringLiteral("Cannot write %1: %2; %3 holds frames the CSV lacks: rebuild the CSV with "
                            "corvane-decode %4")
                 .arg(ShownPath(csvPath_), csv_.errorString(), ShownPath(log_.path()),
                      ShellWord(ShownPath(log_.path()))));
        return false;
    }
    return true;
}

void LiveRecording::fail(const QString& error) {
    error_ = error;
    close();
}

} // namespace corvane
