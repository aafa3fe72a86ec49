#pragma once

#include "listen_dialog.h"
#include "live_recording.h"
#include "module1.h"
#include "stream_sink.h"
#include "text_forms.h"
#include "throttle.h"
#include "tnc_link.h"
#include "window_ops.h"

#include <QObject>

#include <memory>

class QLineEdit;
class QWidget;

namespace corvane {

class ChannelRows;
class FrameDisplay;
class LoadingState;

// The window while it listens to a TNC: the link, the recording into the log and its CSV, and
// what the window shows of the frames as they arrive. The counter and the navigator follow
// every new frame (the frame on screen too, when the navigator stood on the last one), at most
// every DisplayIntervalMs; the chart is redrawn at most every ChartIntervalMs; the status line
// shows the state of the link. Nothing here ever waits for the network.
class LiveView final : public QObject, private StreamSink {
    Q_OBJECT

public:
    static constexpr int DisplayIntervalMs = 40;
    static constexpr int ChartIntervalMs = 100;

    // What it works with; the window owns all of it and outlives the view.
    struct Setup {
        Module1& module;
        WindowOps& ops; // the window: messages
        const TextForms& forms;
        FrameDisplay* display = nullptr;
        ChannelRows* rows = nullptr;
        QLineEdit* Text4 = nullptr; // status line
        LoadingState* loading = nullptr;
        QWidget* window = nullptr;      // parent of the dialog and the message boxes
        ListenDialog* dialog = nullptr; // not owned; none: the toolkit's dialog
        QString programFolder;          // the folder that holds the calibration file
        LinkTiming timing = {};         // how long the link waits before it tries again
        int eventIntervalMs = DefaultProgressIntervalMs;
    };

    explicit LiveView(const Setup& setup, QObject* parent = nullptr);
    ~LiveView() override;

    bool isListening() const { return listening_; }

    // File > Listen to TNC...: asks where to listen and what to record into, then listens (a
    // recording under way ends first).
    void listen();
    // Reads the calibration again, reads the frames the log holds (the store then holds them)
    // and writes its CSV, shows the last frame and starts listening.
    // False when the log cannot be recorded into; a message box says why.
    bool start(const ListenChoice& choice);
    // File > Stop Listening: takes in what was received, ends the recording (the log and the
    // CSV are complete) and shows every frame received.
    void stop();

signals:
    void listeningChanged(bool listening);

private:
    // StreamSink: the link's bytes pass through to the recording.
    void streamStarted() override;
    bool streamData(const std::uint8_t* data, std::size_t size) override;
    void streamEnded() override;

    void linkChanged(const LinkStatus& status);
    void recordingFailed();
    void showNewFrames();
    ListenChoice suggestion() const;
    QStringList channelNames() const;

    Setup setup_;
    std::unique_ptr<ListenDialog> ownDialog_;
    LiveRecording recording_; // the link's sink (through this view): built before the link
    TncLink link_;
    Throttle display_;
    Throttle chart_;
    bool listening_ = false;
};

} // namespace corvane
