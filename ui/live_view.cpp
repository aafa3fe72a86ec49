/*
 * Runs one listening session at a time. The job from opening() builds a recording, and an archive
 * when asked, without touching the view. begin() takes them over and starts the link, whose bytes
 * then come back through the StreamSink methods into the recording. Each batch updates LiveState
 * (frames this session, time of the last one, the no-KISS suspicion) and asks the two throttles
 * for a display or chart signal. stop() and the destructor stop the link first, then close the
 * recording, then the archive, whose counts end up in take_.
 */
#include "live_view.h"

#include "share_queue.h"

#include <QCoreApplication>
#include <QSignalBlocker>

namespace corvane {

// recording_ starts as an empty LiveRecording so that recording() has something to return before
// the first begin(); link_ gets this view as the sink for its bytes.
LiveView::LiveView(Module1& m, const TextForms& forms, const LinkTiming& timing, int noKissAfterMs,
                   QObject* parent)
    : QObject(parent), module_(m), forms_(forms), noKissAfterMs_(noKissAfterMs),
      recording_(std::make_shared<LiveRecording>(forms)), link_(*this, timing),
      display_(DisplayIntervalMs, [this] { emit framesArrived(); }),
      chart_(ChartIntervalMs, [this] { emit chartDue(); }) {
    connect(&link_, &TncLink::statusChanged, this, &LiveView::linkChanged);
    connect(&link_, &TncLink::sinkFailed, this, &LiveView::recordingFailed);
}

// The window is going: what was received is written, nothing more is shown.
LiveView::~LiveView() {
    // Blocks link_'s signals so that stopping it here reaches neither linkChanged nor
    // recordingFailed while the view is being destroyed.
    const QSignalBlocker quiet(link_);
    link_.stop();
    recording_->close();
    stopArchive();
}

JobLane::Job<RecordingOpening> LiveView::opening(const RecordingRequest& request, const TncAddress& tnc,
                                                 const QString& archive, bool share) const {
    LiveArchiveOptions options;
    if (share) options.hook = QueueStoredFrames();
    // The job captures copies of the request, the TNC text, the path and the options, plus a
    // pointer to forms_, but not this, so it can run on a worker while the view goes on; forms_
    // must outlive it.
    return [request, forms = &forms_, source = tnc.text(), archive, options](const ProgressReport& report) {
        RecordingRequest reported = request;
        reported.progress = report;
        RecordingOpening opened;
        opened.take.path = archive;
        opened.recording = std::make_shared<LiveRecording>(*forms);
        opened.loaded = opened.recording->open(reported);
        // An archive is opened only when the log loaded Done and a path was given; otherwise
        // opened.archive stays null.
        if (opened.loaded.status != LoadResult::Done || archive.isEmpty()) return opened;
        auto kept = std::make_shared<LiveArchive>(archive, source, options);
        kept->moveToThread(QCoreApplication::instance()->thread()); // the view's signals are the window's
        // start() returns a refusal or nothing; with a refusal the archive is dropped here and
        // only its reason is kept in take.
        if (const auto refusal = kept->start())
            opened.take.refusal = *refusal; // the recording goes on without it
        else
            opened.archive = std::move(kept);
        return opened;
    };
}

void LiveView::begin(RecordingOpening& opened, const TncAddress& address) {
    // stop() does nothing when not listening, so stopArchive() also covers an archive still held
    // in that case.
    stop();
    stopArchive();
    take_ = opened.take;
    recording_ = std::move(opened.recording);
    archive_ = std::move(opened.archive);
    if (archive_) {
        // Queued, so the view handles these signals from its own event loop rather than inside the
        // archive's own call.
        connect(archive_.get(), &LiveArchive::failed, this, &LiveView::archiveFailed, Qt::QueuedConnection);
        connect(archive_.get(), &LiveArchive::queuedToShare, this, &LiveView::queuedToShare,
                Qt::QueuedConnection);
    }
    // The archive pointer handed on may be null: the recording then keeps its frames without one.
    recording_->begin(module_.Frames, archive_.get());
    // The baseline that makes state_.frames count only this session: the log held 500 and the
    // total is now 503, so frames is 3.
    storedBefore_ = recording_->loaded().stored;
    state_ = LiveState();
    state_.address = address;
    // The no-KISS timer starts again at the first batch of bytes of this session.
    sinceFrame_.invalidate();
    listening_ = true;
    link_.start(address);
    emit listeningChanged(true);
    emit stateChanged();
}

void LiveView::stop() {
    if (!listening_) return;
    listening_ = false;
    link_.stop(); // what was received comes in first
    recording_->close();
    stopArchive();
    // Flushes both throttles so that frames held back by them still reach the window.
    display_.flush();
    chart_.flush();
    emit listeningChanged(false);
}

void LiveView::streamStarted() {
    recording_->streamStarted();
}

// Every outcome of a cut frame, kept or not; a change in this sum means at least one KISS frame
// was cut from the bytes.
qint64 LiveView::FramesCut(const LogStats& stats) {
    return stats.stored + stats.ignored + stats.dropped + stats.timestamps;
}

// Counts what arrives: telemetry frames for the status bar, and any KISS frame at all, so that a
// port whose bytes never make one is noticed.
bool LiveView::streamData(const std::uint8_t* data, std::size_t size) {
    const LogStats before = recording_->total();
    const bool kept = recording_->streamData(data, size);
    const LogStats after = recording_->total();
    const bool wasSuspect = state_.noKiss;
    // The timer starts at the first batch that cuts nothing. noKiss is set only when a later such
    // batch comes noKissAfterMs or more after it (30000 by default), so the suspicion can only
    // begin while bytes keep arriving.
    if (FramesCut(after) != FramesCut(before)) {
        sinceFrame_.invalidate();
        state_.noKiss = false;
    } else if (!sinceFrame_.isValid()) {
        sinceFrame_.start();
    } else if (sinceFrame_.elapsed() >= noKissAfterMs_) {
        state_.noKiss = true;
    }
    // Only stored telemetry frames move the counter and the throttles.
    if (after.stored != before.stored) {
        state_.frames = after.stored - storedBefore_;
        state_.last = QDateTime::currentDateTimeUtc();
        display_.request();
        chart_.request();
        emit stateChanged();
    } else if (state_.noKiss != wasSuspect) {
        emit stateChanged();
    }
    return kept;
}

void LiveView::streamEnded() {
    recording_->streamEnded();
    // Clears the timer, so that the time between one stream and the next counts toward no
    // suspicion.
    sinceFrame_.invalidate();
}

void LiveView::linkChanged(const LinkStatus& status) {
    if (status.state == LinkStatus::Stopped) return; // stop() says what was recorded
    state_.link = status;
    if (status.state == LinkStatus::Connected) state_.everConnected = true;
    // Any state other than connected clears noKiss, so the red for bad bytes does not carry over
    // into the next connection.
    if (status.state != LinkStatus::Connected) state_.noKiss = false;
    // retryAt is now plus retryMs (5000 puts it five seconds ahead) while waiting, and an invalid
    // QDateTime otherwise.
    state_.retryAt = status.state == LinkStatus::Waiting
                         ? QDateTime::currentDateTimeUtc().addMSecs(status.retryMs)
                         : QDateTime();
    emit stateChanged();
}

// Commits what the archive took and closes it; what it took stays in take_.
void LiveView::stopArchive() {
    if (!archive_) return;
    // The counts are read after stop(), so they include what stop() committed.
    archive_->stop();
    take_.added = archive_->added();
    take_.duplicates = archive_->duplicates();
    take_.error = archive_->error();
    archive_.reset();
}

// A write failed: nothing more can be kept, so the window stops listening and says why.
void LiveView::recordingFailed() {
    // The message is read from the recording before stop() closes it.
    const QString error = recording_->error();
    stop();
    emit failed(error);
}

} // namespace corvane
