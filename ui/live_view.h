#pragma once

#include "job_lane.h"
#include "live_archive.h"
#include "live_recording.h"
#include "load_log.h"
#include "module1.h"
#include "stream_sink.h"
#include "text_forms.h"
#include "throttle.h"
#include "tnc_link.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>

#include <memory>
#include <optional>

namespace corvane {

// How listening goes, as the status bar shows it.
struct LiveState {
    LinkStatus link;
    TncAddress address;
    bool everConnected = false;    // a connection was made in this session
    bool noKiss = false;           // bytes arrive, but for a while none of them made a KISS frame
    qint64 frames = 0;             // telemetry frames received in this session
    std::optional<QDateTime> last; // when the last of them arrived (UTC)
    QDateTime retryAt;             // while waiting: when the next attempt begins (UTC)
};

// What the station archive took of a recording.
struct ArchiveTake {
    QString path;     // the archive; empty when the recording kept no frames in one
    QString refusal;  // why it could not be opened; then the recording went on without it
    qint64 added = 0; // telemetry frames added, and frames it held already
    qint64 duplicates = 0;
    QString error; // why it stopped taking frames, when it did
};

// A recording opened on a worker, with the archive that will keep its frames: the job that opened
// them owns them until the view takes them in begin(), so nothing of the view is touched meanwhile.
struct RecordingOpening {
    LoadResult loaded;
    std::shared_ptr<LiveRecording> recording;
    std::shared_ptr<LiveArchive> archive; // none without an archive, or when it could not be opened
    ArchiveTake take;
};

// The window's part of listening to a TNC: the link, and the recording of what arrives into the
// log, its CSV, the frames on screen and, when asked, the station archive. It says by signals what the window
// should show, the new frames at most every DisplayIntervalMs and the chart at most every ChartIntervalMs,
// and it never waits for the network.
class LiveView final : public QObject, private StreamSink {
    Q_OBJECT

public:
    static constexpr int DisplayIntervalMs = 40;
    static constexpr int ChartIntervalMs = 100;

    // Frames go into m.Frames; noKissAfterMs: bytes without a KISS frame for that long make the
    // port suspect.
    LiveView(Module1& m, const TextForms& forms, const LinkTiming& timing, int noKissAfterMs = 30000,
             QObject* parent = nullptr);
    ~LiveView() override;

    bool isListening() const { return listening_; }
    const LiveState& state() const { return state_; }
    // The recording under way, or the last one.
    const LiveRecording& recording() const { return *recording_; }

    // The opening of a recording as a job for a lane: the log is read (its frames come back in
    // the result) and its CSV written; with an archive path, the archive that will keep each
    // telemetry frame received is opened (or created) too. The job touches nothing of the view, so
    // the view may listen, stop and open again meanwhile; a job whose result is dropped closes
    // what it opened. With share, each frame the archive takes also joins its queue of frames to
    // share.
    JobLane::Job<RecordingOpening> opening(const RecordingRequest& request, const TncAddress& tnc,
                                           const QString& archive = QString(), bool share = false) const;
    // After an opening whose log was opened (Done), with its frames in m.Frames: the view takes
    // the recording and its archive, and listens to address.
    void begin(RecordingOpening& opened, const TncAddress& address);
    // Takes in what was received and ends the recording: the log and the CSV are complete, and
    // the archive holds what it took.
    void stop();
    // The archive of the recording under way or the last one.
    const ArchiveTake& archiveTake() const { return take_; }

signals:
    void framesArrived(); // the store grew: the counter, the navigator, the frame on screen
    void chartDue();      // the chart may take the new frames
    void stateChanged();
    void listeningChanged(bool listening);
    // A write failed: listening has stopped; message names the file, the reason and the remedy.
    void failed(const QString& message);
    // The archive takes no more frames (said once); the recording goes on.
    void archiveFailed(const QString& message);
    // Frames joined the archive's queue of frames to share.
    void queuedToShare();

private:
    // StreamSink: the link's bytes pass through to the recording.
    void streamStarted() override;
    bool streamData(const std::uint8_t* data, std::size_t size) override;
    void streamEnded() override;

    void linkChanged(const LinkStatus& status);
    void recordingFailed();
    void stopArchive();
    static qint64 FramesCut(const LogStats& stats);

    Module1& module_;
    const TextForms& forms_;
    const int noKissAfterMs_;
    std::shared_ptr<LiveRecording> recording_; // the link's sink (through this view): never null
    TncLink link_;
    std::shared_ptr<LiveArchive> archive_; // while a recording keeps its frames in the archive
    ArchiveTake take_;
    Throttle display_;
    Throttle chart_;
    bool listening_ = false;
    LiveState state_;
    qint64 storedBefore_ = 0;  // telemetry frames the log held when listening began
    QElapsedTimer sinceFrame_; // since a KISS frame was last cut, while bytes arrive
};

} // namespace corvane
