#include "live_view.h"

#include <QSignalBlocker>

namespace corvane {

LiveView::LiveView(Module1& m, const TextForms& forms, const LinkTiming& timing, int noKissAfterMs,
                   QObject* parent)
    : QObject(parent), module_(m), noKissAfterMs_(noKissAfterMs), recording_(forms), link_(*this, timing),
      display_(DisplayIntervalMs, [this] { emit framesArrived(); }),
      chart_(ChartIntervalMs, [this] { emit chartDue(); }) {
    connect(&link_, &TncLink::statusChanged, this, &LiveView::linkChanged);
    connect(&link_, &TncLink::sinkFailed, this, &LiveView::recordingFailed);
}

// The window is going: what was received is written, nothing more is shown.
LiveView::~LiveView() {
    const QSignalBlocker quiet(link_);
    link_.stop();
    recording_.close();
    stopArchive();
}

LoadRunner::Job<LoadResult> LiveView::opening(const RecordingRequest& request, const TncAddress& tnc,
                                              const QString& archive, bool share) {
    stopArchive();
    take_ = ArchiveTake{archive};
    if (!archive.isEmpty()) {
        LiveArchiveOptions options;
        options.share = share;
        archive_ = std::make_unique<LiveArchive>(archive, tnc.text(), options);
        connect(archive_.get(), &LiveArchive::failed, this, &LiveView::archiveFailed, Qt::QueuedConnection);
        connect(archive_.get(), &LiveArchive::queuedToShare, this, &LiveView::queuedToShare,
                Qt::QueuedConnection);
    }
    return [this, request](const ProgressReport& report) {
        RecordingRequest reported = request;
        reported.progress = report;
        LoadResult opened = recording_.open(reported);
        if (opened.status == LoadResult::Done && archive_)
            if (const auto refusal = archive_->start()) take_.refusal = *refusal;
        return opened;
    };
}

void LiveView::begin(const TncAddress& address) {
    if (!take_.refusal.isEmpty()) archive_.reset(); // the recording goes on without it
    recording_.begin(module_.Frames, archive_.get());
    storedBefore_ = recording_.loaded().stored;
    state_ = LiveState();
    state_.address = address;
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
    recording_.close();
    stopArchive();
    display_.flush();
    chart_.flush();
    emit listeningChanged(false);
}

void LiveView::streamStarted() {
    recording_.streamStarted();
}

qint64 LiveView::FramesCut(const LogStats& stats) {
    return stats.stored + stats.ignored + stats.dropped + stats.timestamps;
}

// Counts what arrives: telemetry frames for the status bar, and any KISS frame at all, so that a
// port whose bytes never make one is noticed.
bool LiveView::streamData(const std::uint8_t* data, std::size_t size) {
    const LogStats before = recording_.total();
    const bool kept = recording_.streamData(data, size);
    const LogStats after = recording_.total();
    const bool wasSuspect = state_.noKiss;
    if (FramesCut(after) != FramesCut(before)) {
        sinceFrame_.invalidate();
        state_.noKiss = false;
    } else if (!sinceFrame_.isValid()) {
        sinceFrame_.start();
    } else if (sinceFrame_.elapsed() >= noKissAfterMs_) {
        state_.noKiss = true;
    }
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
    recording_.streamEnded();
    sinceFrame_.invalidate();
}

void LiveView::linkChanged(const LinkStatus& status) {
    if (status.state == LinkStatus::Stopped) return; // stop() says what was recorded
    state_.link = status;
    if (status.state == LinkStatus::Connected) state_.everConnected = true;
    if (status.state != LinkStatus::Connected) state_.noKiss = false;
    state_.retryAt = status.state == LinkStatus::Waiting
                         ? QDateTime::currentDateTimeUtc().addMSecs(status.retryMs)
                         : QDateTime();
    emit stateChanged();
}

// Commits what the archive took and closes it; what it took stays in take_.
void LiveView::stopArchive() {
    if (!archive_) return;
    archive_->stop();
    take_.added = archive_->added();
    take_.duplicates = archive_->duplicates();
    take_.error = archive_->error();
    archive_.reset();
}

// A write failed: nothing more can be kept, so the window stops listening and says why.
void LiveView::recordingFailed() {
    const QString error = recording_.error();
    stop();
    emit failed(error);
}

} // namespace corvane
