#pragma once

#include "frame_road.h"
#include "live_recording.h"
#include "text_forms.h"
#include "tnc_link.h"

#include <QEventLoop>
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
    // Files neither the log nor its CSV may be: the calibration file in use.
    std::vector<ProtectedFile> protectedFiles;
    RecordingClock clock = SystemTimeMs; // dates the frames received
    // Also told of each telemetry frame received: the station archive, or none.
    FrameObserver* archive = nullptr;
};

// corvane-decode --listen HOST:PORT LOG: receives frames from a TNC into LOG and the CSV beside
// it until stopped, reconnecting whenever the connection is refused or ends. Each change of the
// link is one line on err (a connection refused again and again is one change); the summary line
// goes to out at the end. It keeps no store of the frames: its memory stays bounded whatever
// the log's size. It runs on the event loop of its thread.
class ListenSession final : public QObject {
    Q_OBJECT

public:
    ListenSession(const TextForms& forms, const ListenSetup& setup, QTextStream& out, QTextStream& err);
    ~ListenSession() override;

    enum Start { Started, Refused, Stopped };
    // Reads the frames LOG holds, writes the CSV and starts connecting. Refused, said on err, when
    // LOG cannot be recorded into; Stopped when goOn, asked about every 20 ms while LOG is read,
    // said false.
    Start start(const std::function<bool()>& goOn = {});
    // Takes in what was received, ends the stream (a frame still open is dropped), closes the
    // files and prints the summary line. Returns the exit status: 0, or 1 after a failed write or
    // when the CSV was replaced meanwhile.
    int stop();

    const LiveRecording& recording() const { return recording_; }
    const TncLink& link() const { return link_; }

signals:
    // A write failed: the session takes no more frames and has said why on err.
    void failed();

private:
    void linkChanged(const LinkStatus& status);

    const ListenSetup setup_;
    QTextStream& out_;
    QTextStream& err_;
    LiveRecording recording_; // the link's sink: built before the link, gone after it
    TncLink link_;
    bool announced_ = false; // the first attempt was told
    QString lastWait_;       // the reason of the last wait told, until a connection is made
    bool stopped_ = false;
};

// Runs a session until SIGINT or SIGTERM (then finishes what was received and returns 0) or a
// failed write (1). The signals are honoured while LOG is read too; SIGPIPE is ignored, so a
// reader of standard error that goes away (corvane-decode --listen ... 2>&1 | head) does not end
// the recording.
int RunListenCommand(const TextForms& forms, const ListenSetup& setup, QTextStream& out, QTextStream& err);

// Runs loop until it quits or SIGINT or SIGTERM arrives (true), with SIGPIPE ignored meanwhile;
// false, said on err, when the signals cannot be watched.
bool RunUntilStopSignal(QEventLoop& loop, QTextStream& err);

} // namespace corvane
