#pragma once

#include "append_file.h"
#include "csv_lock.h"
#include "frame_road.h"
#include "load_log.h"
#include "stream_sink.h"
#include "text_forms.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

// What a recording needs besides the bytes received.
struct RecordingRequest {
    QString log;              // the KISS log recorded into: continued when it exists, created otherwise
    QStringList channelNames; // the CSV header's 78 names, as the rows show them
    Calibrator calibrator;    // the coefficients the log's frames are decoded with
    // Files neither the log nor its CSV may be: the window and corvane-decode name the
    // calibration file in use here (CalibrationInUse).
    std::vector<ProtectedFile> protectedFiles;
    // open() reads the log's frames into the result's store (the window shows them). Without, the
    // log streams to its CSV and nothing is kept: memory stays bounded whatever the log's size
    // (corvane-decode --listen); begin() then takes no store.
    bool keepFrames = true;
    ProgressReport progress; // while the frames the log holds are read; false stops the open
    int progressIntervalMs = DefaultProgressIntervalMs;
    // Told once for each channel whose values come out beyond what a number holds, in a line of
    // NonFiniteWarnings, on the recording's thread (corvane-decode: standard error; the window:
    // the status line).
    std::function<void(const QString&)> warn;
};

// The clock live frames are dated by: milliseconds since 1970 UTC.
using RecordingClock = std::function<qint64()>;
qint64 SystemTimeMs();

// The road of frames received live. At open the CSV beside the log is locked (CsvLock: no second
// recording, and no load, writes it meanwhile), the frames the log already holds are read and the
// CSV is written whole, exactly as a log is loaded. From then on every frame received (telemetry
// or not, of any length) is appended to the log in KISS framing after a KISS timestamp frame that
// dates it (unless the TNC sent one), every telemetry frame goes through the frame road and its
// line is appended to the CSV. The frames cut from one piece of the stream go to the system in
// one write a file, the log first, before the next piece is taken: both files only ever grow by
// whole frames and whole lines (a frame too long to decode goes to the log as it arrives), so the
// CSV on disk is always a valid CSV of the frames received so far, and the log converts to the
// same CSV with the same counts.
class LiveRecording final : public StreamSink, private FrameObserver {
public:
    explicit LiveRecording(const TextForms& forms, RecordingClock clock = SystemTimeMs);
    ~LiveRecording() override;
    LiveRecording(const LiveRecording&) = delete;
    LiveRecording& operator=(const LiveRecording&) = delete;

    // Opens (or creates) the log, reads its frames and writes the CSV. Anything but Done leaves the
    // recording closed; as with a load, the result holds the log's frames after CannotWrite (with
    // keepFrames). A log that ends inside a frame (cut off when the station stopped) has that part
    // made a frame too long for any reader, so it stays the malformed frame it was read as. It works
    // on its own files only, so it may run on any thread; progress is reported on that thread.
    LoadResult open(const RecordingRequest& request);
    // After an open that was Done: frames received from now on go on in store, which holds the
    // frames open() read (it must outlive the recording, or its close()). observer (the station
    // archive, say) is told of every telemetry frame stored, numbered in the log (1: its first),
    // with receivedMs the time it arrived unless a timestamp frame from the TNC dated it.
    void begin(FrameStore& store, FrameObserver* observer = nullptr);
    // The same after an open without keepFrames: each frame is decoded for its line and not kept.
    void begin(FrameObserver* observer = nullptr);
    // Closes both files and frees the lock. Frames received after this are refused. A log that
    // open() created and that received nothing is removed again, with its CSV when open() made
    // that too.
    void close();
    bool isOpen() const { return log_.isOpen(); }
    // Part of a frame has been received and its end has not.
    bool midFrame() const { return road_ && road_->midFrame(); }

    // StreamSink: a connection's bytes.
    void streamStarted() override;
    bool streamData(const std::uint8_t* data, std::size_t size) override;
    void streamEnded() override;

    const QString& logPath() const { return log_.path(); }
    const QString& csvPath() const { return csvPath_; }
    // What the log held at open, and all of it with what was received since: the counts a later
    // conversion of the log gives (the timestamp frames written among the timestamps; a frame
    // that the end of a connection cut off is neither in the log nor counted).
    const LogStats& loaded() const { return loaded_; }
    LogStats total() const;
    // Why the recording stopped taking frames; empty while all goes well.
    const QString& error() const { return error_; }
    // Whether the CSV's path still names the file the lines go to: no other program has replaced
    // or removed it meanwhile (true once closed).
    bool csvInPlace() const { return !csv_.isOpen() || csv_.stillAt(csvPath_); }

private:
    std::optional<LoadResult> claim(const RecordingRequest& request, CsvLock& lock);
    void openCsv(LoadResult& result);
    void start(FrameStore& store, FrameObserver* observer);
    void frameReceived(const ReceivedFrame& frame) override;
    void frameStored(std::size_t n, const ReceivedFrame& frame) override;
    void frameOverlong(const ReceivedFrame& part, bool first) override;
    void frameDropped() override;
    void stamp(const ReceivedFrame& frame);
    void noteNonFinite(const NonFiniteValues& line, std::size_t number);
    bool writeOut();
    void fail(const QString& error);

    const TextForms& forms_;
    const RecordingClock clock_;
    std::unique_ptr<CsvLock> lock_;
    AppendFile log_;
    AppendFile csv_;
    QString csvPath_;
    bool csvCreated_ = false; // open() made the CSV: there was none before
    QStringList channelNames_;
    std::function<void(const QString&)> warn_;
    std::optional<FrameRoad> road_;
    FrameStore scratch_; // the frames of the current piece, without a store of the caller's
    bool keeping_ = false;
    FrameObserver* observer_ = nullptr;
    LogStats loaded_;
    LogStats received_; // of the road last closed
    qint64 stampsWritten_ = 0;
    qint64 unwritten_ = 0;      // frames the end of a connection cut off, neither written nor counted
    qint64 pieceMs_ = 0;        // when the current piece arrived
    bool overlongOpen_ = false; // the log ends inside a frame too long to decode, still arriving
    NonFiniteValues nonFinite_; // channels said already
    std::string logOut_;        // KISS frames cut from the current piece, not yet written
    std::string csvOut_;        // the lines of the telemetry frames among them
    QString error_;
};

} // namespace corvane
