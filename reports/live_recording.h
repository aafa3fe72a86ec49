#pragma once

#include "append_file.h"
#include "frame_road.h"
#include "load_log.h"
#include "stream_sink.h"
#include "text_forms.h"

#include <QStringList>

#include <optional>
#include <string>

namespace corvane {

// What a recording needs besides the bytes received.
struct RecordingRequest {
    QString log;              // the KISS log recorded into: continued when it exists, created otherwise
    QStringList channelNames; // the CSV header's 78 names, as the rows show them
    Calibrator calibrator;    // the coefficients the log's frames are decoded with
    ProgressReport progress;  // while the frames the log holds are read; false stops the open
    int progressIntervalMs = DefaultProgressIntervalMs;
};

// The road of frames received live. At open the frames the log already holds are read into a
// store and the CSV beside the log is written whole, exactly as a log is loaded. From then on
// every frame received (telemetry or not) is appended to the log in KISS framing, every
// telemetry frame goes through the frame road into the store and its line is appended to the
// CSV. The frames cut from one piece of the stream go to the system in one write a file, the
// log first, before the next piece is taken: both files only ever grow by whole frames and
// whole lines, so the CSV on disk is always a valid CSV of the frames received so far.
class LiveRecording final : public StreamSink, private FrameObserver {
public:
    explicit LiveRecording(const TextForms& forms);
    ~LiveRecording() override;
    LiveRecording(const LiveRecording&) = delete;
    LiveRecording& operator=(const LiveRecording&) = delete;

    // Opens (or creates) the log, reads its frames into the result's store and writes the CSV.
    // Anything but Done leaves the recording closed; as with a load, the result holds the log's
    // frames after CannotWrite. A log that ends inside a frame gets the FEND that closes it (any
    // FEND would), and its frames are read as the log will read from then on. It works on its
    // own files only, so it may run on any thread; progress is reported on that thread.
    LoadResult open(const RecordingRequest& request);
    // After an open that was Done: frames received from now on go on in store, which holds the
    // frames open() read (it must outlive the recording, or its close()).
    void begin(FrameStore& store);
    // Closes both files. Frames received after this are refused.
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
    // What the log held at open, and all of it with what was received since.
    const LogStats& loaded() const { return loaded_; }
    LogStats total() const;
    // Why the recording stopped taking frames; empty while all goes well.
    const QString& error() const { return error_; }

private:
    void frameReceived(const ReceivedFrame& frame) override;
    void frameStored(std::size_t n, const ReceivedFrame& frame) override;
    bool writeOut();
    void fail(const QString& error);

    const TextForms& forms_;
    AppendFile log_;
    AppendFile csv_;
    QString csvPath_;
    std::optional<FrameRoad> road_;
    LogStats loaded_;
    LogStats received_;  // of the road last closed
    std::string logOut_; // KISS frames cut from the current piece, not yet written
    std::string csvOut_; // the lines of the telemetry frames among them
    QString error_;
};

} // namespace corvane
