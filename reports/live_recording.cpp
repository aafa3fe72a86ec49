#include "live_recording.h"

#include "csv_writer.h"
#include "kiss_writer.h"

#include <algorithm>
#include <cstring>

namespace corvane {

namespace {

// The frames a log already holds, read through the recording's own handle on it: the file
// that was checked is the file that is read. A log that ends inside a frame (cut off when the
// station stopped) is read as if closed by a FEND, the one the recording writes before its
// first frame: the store then holds what the log holds once it is continued.
class AppendFileSource final : public ByteSource {
public:
    AppendFileSource(AppendFile& file, bool closing) : file_(file), closing_(closing) {}

    qint64 size() const override { return file_.size() + (closing_ ? 1 : 0); }
    qint64 read(std::uint8_t* buf, qint64 max) override {
        if (max <= 0) return 0;
        qint64 n = file_.readAt(offset_, reinterpret_cast<char*>(buf), max);
        if (n == 0 && closing_ && offset_ == file_.size()) {
            buf[0] = kiss::FEND;
            n = 1;
        }
        if (n > 0) offset_ += n;
        return n;
    }
    QString errorString() const override { return file_.errorString(); }

private:
    AppendFile& file_;
    const bool closing_;
    qint64 offset_ = 0;
};

// True when the file ends in anything but a FEND: inside a frame, or in bytes that are none.
bool EndsOpen(AppendFile& file) {
    char last = char(kiss::FEND);
    return file.size() > 0 && file.readAt(file.size() - 1, &last, 1) == 1 && last != char(kiss::FEND);
}

LoadResult Refused(const QString& path, const QString& reason) {
    LoadResult result;
    result.status = LoadResult::CannotWrite;
    result.error = QStringLiteral("Cannot write %1: %2").arg(path, reason);
    return result;
}

LogStats Sum(const LogStats& a, const LogStats& b) {
    return {a.stored + b.stored, a.ignored + b.ignored, a.dropped + b.dropped, a.timestamps + b.timestamps,
            a.ax25 + b.ax25};
}

} // namespace

LiveRecording::LiveRecording(const TextForms& forms) : forms_(forms) {}

LiveRecording::~LiveRecording() {
    close();
}

LoadResult LiveRecording::open(const RecordingRequest& request) {
    close();
    error_.clear();
    loaded_ = received_ = LogStats();
    if (const auto reason = log_.open(request.log, AppendFile::ContinueOrCreate))
        return Refused(request.log, *reason);
    // The CSV is written whole before it is appended to: one it could not be appended to is
    // refused before that.
    const QString csvPath = CsvPathFor(request.log);
    if (const auto reason = AppendFile::refusal(csvPath)) {
        log_.abandon();
        return Refused(csvPath, *reason);
    }

    const bool closing = EndsOpen(log_);
    AppendFileSource held(log_, closing);
    LoadRequest load{request.log, request.channelNames, request.calibrator};
    load.progress = request.progress;
    load.progressIntervalMs = request.progressIntervalMs;
    LoadResult result = LoadLog(held, forms_, load);
    if (result.status != LoadResult::Done) {
        log_.abandon();
        return result;
    }
    // The result holds the log's frames now; only the recording does not start.
    const auto cannot = [&](const QString& path, const QString& reason) {
        csv_.close();
        log_.abandon();
        const LoadResult refused = Refused(path, reason);
        result.status = refused.status;
        result.error = refused.error;
    };
    csvPath_ = result.csvPath;
    if (const auto reason = csv_.open(csvPath_, AppendFile::AppendExisting))
        cannot(csvPath_, *reason);
    else if (csv_.sameFileAs(log_))
        cannot(csvPath_, QStringLiteral("it is the log itself"));
    else if (closing && !log_.append(std::string(1, char(kiss::FEND))))
        cannot(log_.path(), log_.errorString());
    else
        loaded_ = result.stats;
    return result;
}

// The frames go on in the store the log was read into, calibrated as its frames were.
void LiveRecording::begin(FrameStore& store) {
    if (isOpen()) road_.emplace(store, static_cast<FrameObserver*>(this));
}

void LiveRecording::close() {
    if (road_) received_ = road_->stats();
    road_.reset();
    logOut_.clear();
    csvOut_.clear();
    log_.close();
    csv_.close();
}

LogStats LiveRecording::total() const {
    return Sum(loaded_, road_ ? road_->stats() : received_);
}

void LiveRecording::streamStarted() {
    if (road_) road_->start();
}

bool LiveRecording::streamData(const std::uint8_t* data, std::size_t size) {
    if (!road_) return false;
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
    return true;
}

void LiveRecording::streamEnded() {
    if (road_) road_->finish();
}

void LiveRecording::frameReceived(const ReceivedFrame& frame) {
    AppendKissFrame(logOut_, frame.bytes, std::size_t(frame.length - 1)); // without its closing FEND
}

void LiveRecording::frameStored(std::size_t n, const ReceivedFrame& /*frame*/) {
    AppendCsvLine(csvOut_, road_->store(), n, forms_);
}

// The log first: a frame is in the log before its line is in the CSV. A failed write leaves
// the file as it was before it, and nothing more is written.
bool LiveRecording::writeOut() {
    const bool logged = logOut_.empty() || log_.append(logOut_);
    logOut_.clear();
    if (!logged) {
        csvOut_.clear();
        fail(QStringLiteral("Cannot write %1: %2").arg(log_.path(), log_.errorString()));
        return false;
    }
    const bool lined = csvOut_.empty() || csv_.append(csvOut_);
    csvOut_.clear();
    if (!lined) {
        fail(QStringLiteral("Cannot write %1: %2").arg(csvPath_, csv_.errorString()));
        return false;
    }
    return true;
}

void LiveRecording::fail(const QString& error) {
    error_ = error;
    close();
}

} // namespace corvane
