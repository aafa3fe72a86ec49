#pragma once

#include "append_file.h"
#include "frame_road.h"
#include "load_log.h"
#include "module1.h"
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
    int eventIntervalMs = DefaultEventIntervalMs; // while the frames the log holds are read
};

// The road of frames received live. At open the frames the log already holds are read into the
// store and the CSV beside the log is written whole, exactly as a log is loaded. From then on
// every frame received (telemetry or not) is appended to the log in KISS framing, every
// telemetry frame goes through the frame road into the store and its line is appended to the
// CSV. The frames cut from one piece of the stream go to the system in one write a file, the
// log first, before the next piece is taken: both files only ever grow by whole frames and
// whole lines, so the CSV on disk is always a valid CSV of the frames received so far.
class LiveRecording final : public StreamSink, private FrameObserver {
public:
    LiveRecording(Module1& m, WindowOps& ops, const TextForms& forms);
    ~LiveRecording() override;
    LiveRecording(const LiveRecording&) = delete;
    LiveRecording& operator=(const LiveRecording&) = delete;

    // Opens (or creates) the log, reads its frames into m.Frames (m.FramesLog becomes the log)
    // and writes the CSV. Anything but Done leaves the recording closed; as with a load, the
    // store holds the log's frames after CannotWrite and is as it was after CannotRead. A log
    // that ends inside a frame gets the FEND that closes it (any FEND would), and its frames
    // are read as the log will read from then on.
    LoadResult open(const RecordingRequest& request);
    // Closes both files. Frames received after this are refused.
    void close();
    bool isOpen() const { return road_.has_value(); }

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
    void frameReceived(const std::uint8_t* frame, int frameLen) override;
    void frameStored(std::size_t n) override;
    bool writeOut();
    void fail(const QString& error);

    Module1& module_;
    WindowOps& ops_;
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

// The frame (type byte first, closing FEND not included) as KISS sends it: FEND, the bytes
// with FEND and FESC escaped, FEND.
void AppendKissFrame(std::string& out, const std::uint8_t* frame, std::size_t size);

} // namespace corvane
