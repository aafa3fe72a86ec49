#include "live_view.h"

#include "channel_rows.h"
#include "frame_display.h"
#include "loading_state.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace corvane {

namespace {

constexpr char ReadErrorTitle[] = "Open Error";
constexpr char WriteErrorTitle[] = "Write Error";

} // namespace

LiveView::LiveView(const Setup& setup, QObject* parent)
    : QObject(parent), setup_(setup), recording_(setup.forms), link_(*this, setup.timing),
      display_(DisplayIntervalMs, [this] { showNewFrames(); }),
      chart_(ChartIntervalMs, [this] { setup_.display->refreshChart(); }) {
    if (!setup_.dialog) {
        ownDialog_ = std::make_unique<QtListenDialog>();
        setup_.dialog = ownDialog_.get();
    }
    connect(&link_, &TncLink::statusChanged, this, &LiveView::linkChanged);
    connect(&link_, &TncLink::sinkFailed, this, &LiveView::recordingFailed);
}

// The window is going: what was received is written, nothing more is shown.
LiveView::~LiveView() {
    const QSignalBlocker quiet(link_);
    link_.stop();
    recording_.close();
}

// A recording under way goes on while the dialog is open, and after a cancel.
void LiveView::listen() {
    if (setup_.loading->isLoading()) return;
    if (const auto choice = setup_.dialog->ask(setup_.window, suggestion())) start(*choice);
}

ListenChoice LiveView::suggestion() const {
    return {TncAddress{QStringLiteral("127.0.0.1"), DefaultTncPort},
            NewRecordingPath(setup_.module.FramesLog, QDateTime::currentDateTimeUtc())};
}

QStringList LiveView::channelNames() const {
    QStringList names;
    for (int c = 0; c < ShownChannels; ++c)
        names << setup_.rows->name(c);
    return names;
}

bool LiveView::start(const ListenChoice& choice) {
    if (setup_.loading->isLoading()) return false;
    stop();
    Module1& m = setup_.module;
    LoadCalibration(m, setup_.ops, CalibrationPath(setup_.programFolder)); // as File > Open does
    setup_.Text4->setText(choice.log);
    RecordingRequest request{choice.log, channelNames(), Calibrator(m.Calib)};
    request.protectedFiles = {CalibrationInUse(CalibrationPath(setup_.programFolder))};
    request.progressIntervalMs = setup_.eventIntervalMs;
    request.progress = [this](const LoadProgress& progress) {
        return setup_.loading->letEventsRun(progress);
    };
    LoadResult opened = setup_.loading->run([&] {
        setup_.rows->clearValues();
        return recording_.open(request);
    });
    if (opened.status == LoadResult::Done || opened.status == LoadResult::CannotWrite) {
        m.Frames = std::move(opened.frames);
        m.FramesLog = choice.log;
    }
    switch (opened.status) {
    case LoadResult::Stopped: // the program is ending
        return false;
    case LoadResult::CannotRead:
        setup_.Text4->setText(QStringLiteral("%1  (could not be read)").arg(choice.log));
        setup_.display->showAgain();
        setup_.ops.showCritical(QLatin1String(ReadErrorTitle), opened.error);
        return false;
    case LoadResult::CannotWrite:
        setup_.Text4->setText(QStringLiteral("%1  (cannot record into it)").arg(choice.log));
        if (m.FramesLog == choice.log)
            setup_.display->showNewLog(); // its frames were read all the same
        else
            setup_.display->showAgain();
        setup_.ops.showCritical(QLatin1String(WriteErrorTitle), opened.error);
        return false;
    case LoadResult::Done:
        break;
    }
    recording_.begin(m.Frames);
    setup_.display->showGrowingLog();
    listening_ = true;
    link_.start(choice.tnc);
    emit listeningChanged(true);
    return true;
}

void LiveView::stop() {
    if (!listening_) return;
    listening_ = false;
    link_.stop(); // what was received comes in first
    const bool written = recording_.error().isEmpty();
    recording_.close();
    display_.flush();
    chart_.flush();
    const qint64 frames = recording_.total().stored;
    setup_.Text4->setText(
        written
            ? QStringLiteral("%1  (%2 telemetry frames; stopped listening to %3)")
                  .arg(recording_.logPath())
                  .arg(frames)
                  .arg(link_.address().text())
            : QStringLiteral("%1  (recording stopped: %2)").arg(recording_.logPath(), recording_.error()));
    emit listeningChanged(false);
}

void LiveView::streamStarted() {
    recording_.streamStarted();
}

bool LiveView::streamData(const std::uint8_t* data, std::size_t size) {
    const std::size_t before = setup_.module.FrameCount();
    const bool kept = recording_.streamData(data, size);
    if (setup_.module.FrameCount() != before) {
        display_.request();
        chart_.request();
    }
    return kept;
}

void LiveView::streamEnded() {
    recording_.streamEnded();
}

void LiveView::showNewFrames() {
    setup_.display->showAppended();
}

void LiveView::linkChanged(const LinkStatus& status) {
    if (status.state == LinkStatus::Stopped) return; // stop() says what was recorded
    setup_.Text4->setText(
        QStringLiteral("listening to %1: %2").arg(link_.address().text(), LinkStatusText(status)));
}

// A write failed: nothing more can be kept, so the window stops listening and says why.
void LiveView::recordingFailed() {
    const QString error = recording_.error();
    stop();
    setup_.ops.showCritical(QLatin1String(WriteErrorTitle), error);
}

} // namespace corvane
