#pragma once

#include "frame_road.h"
#include "live_recording.h"
#include "text_forms.h"
#include "tnc_link.h"

#include <QObject>
#include <QStringList>
#include <QTextStream>

#include <memory>

namespace corvane {

// What corvane-decode --listen works with, as the command line gave it.
struct ListenSetup {
    TncAddress address;
    QString log;              // recorded into: continued when it exists
    QStringList channelNames; // the CSV header's names
    Calibrator calibrator;    // the coefficients the frames are decoded with
    LinkTiming timing;        // how long the link waits before it tries again

    // Also told of each telemetry frame received: the station archive, or none.
    FrameObserver* archive = nullptr;
};

// corvane-decode --listen HOST:PORT LOG: receives frames from a TNC into LOG and the CSV beside
// it until stopped, reconnecting whenever the connection is refused or ends. Each change of
// the link's state is one line on err; the summary line goes to out at the end. It runs on
// the event loop of its thread.
class ListenSession final : public QObject {
    Q_OBJECT

public:
    ListenSession(const TextForms& forms, const ListenSetup& setup, QTextStream& out, QTextStream& err);
    ~ListenSession() override;

    // Reads the frames LOG holds, writes the CSV and starts connecting. False, said on err,
    // when LOG cannot be recorded into.
    bool start();
    // Takes in what was received, ends the stream (a frame still open is dropped), closes the
    // files and prints the summary line. Returns the exit status: 0, or 1 after a failed write.
    int stop();

    const LiveRecording& recording() const { return recording_; }
    // Every telemetry frame of the log, those received included.
    const FrameStore& frames() const { return frames_; }

signals:
    // A write failed: the session takes no more frames and has said why on err.
    void failed();

private:
    void linkChanged(const LinkStatus& status);

    const ListenSetup setup_;
    QTextStream& out_;
    QTextStream& err_;
    FrameStore frames_;
    LiveRecording recording_; // the link's sink: built before the link, gone after it

    // With an archive: between the link and the recording.
    std::unique_ptr<StreamSink> archiving_;
    TncLink link_;
    bool announced_ = false; // the first attempt was told
    bool stopped_ = false;
};

// Runs a session until SIGINT or SIGTERM (then finishes what was received and returns 0) or a
// failed write (1).
int RunListenCommand(const TextForms& forms, const ListenSetup& setup, QTextStream& out, QTextStream& err);

} // namespace corvane
