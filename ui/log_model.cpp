/*
 * Holds the window's one Module1 and the view state around it. Frames come from module_.Frames or,
 * while an archive is shown, from the owned ShownArchive, which gives none until the frame's page
 * is read. Values are written through TextForms: a whole number for the channels listed below, two
 * decimals otherwise. The limit check reads that text back, so the colour follows the rounding
 * shown. The chart's channels are the selected one followed by those in kept_.
 */
#include "log_model.h"

#include "shown_archive.h"

#include <algorithm>
#include <array>

namespace corvane {

namespace {

// Channel indices whose values show as whole numbers; the lookup is a linear search.
constexpr std::array WholeNumberChannels{27, 30, 31, 32, 34, 35, 38, 53, 57, 58, 60,
                                         61, 63, 64, 71, 72, 73, 74, 75, 76, 77};

} // namespace

bool IsWholeNumberChannel(int channel) {
    return std::find(WholeNumberChannels.begin(), WholeNumberChannels.end(), channel) !=
           WholeNumberChannels.end();
}

LogModel::LogModel(const TextForms& forms, QObject* parent) : QObject(parent), forms_(forms) {}

QStringList LogModel::channelNames() const {
    QStringList names;
    for (int c = 0; c < ShownChannels; ++c)
        names << module_.Calib[std::size_t(c)].Name;
    return names;
}

std::size_t LogModel::frameCount() const {
    // While an archive is shown, its count is used and module_.Frames is ignored.
    return archive_ ? std::size_t(archive_->count()) : module_.FrameCount();
}

std::optional<ShownFrame> LogModel::frameAt(std::size_t n) const {
    if (archive_) return archive_->frameAt(qint64(n));
    // Frames are numbered from 1, so 0, or any n past the count, gives none.
    if (n < 1 || n > module_.FrameCount()) return std::nullopt;
    return ShownFrame::From(module_.Frames, n);
}

QString LogModel::valueText(const ShownFrame& frame, int c) const {
    const double value = frame.values[std::size_t(c)];
    return IsWholeNumberChannel(c) ? forms_.wholeNumber(value) : forms_.twoDecimals(value);
}

std::optional<bool> LogModel::withinLimits(const ShownFrame& frame, int c) const {
    if (!frame.carried[std::size_t(c)]) return std::nullopt;
    // The value as the box shows it, so that what is painted green is what the user sees.
    double value = 0;
    // A value of 3.456 shows as "3.46", and 3.46 is what gets compared with the limits; text that
    // does not read back as a number counts as outside (false).
    const bool isNumber = forms_.readBack(valueText(frame, c), &value);
    const CalibRecord& calib = module_.Calib[std::size_t(c)];
    return isNumber && calib.LowLimit <= value && value <= calib.HighLimit;
}

int LogModel::valuesOutside(const ShownFrame& frame) const {
    int outside = 0;
    // A channel the frame did not carry gives none, which is not equal to false, so only carried
    // values outside their limits are counted.
    for (int c = 0; c < ShownChannels; ++c)
        outside += withinLimits(frame, c) == false;
    return outside;
}

std::optional<TlmContent> LogModel::reportContent() const {
    std::optional<ShownFrame> frame;
    // With shown_ at 0 the report still has names and units, but empty values and no time.
    if (shown_ >= 1) {
        frame = frameAt(std::size_t(shown_));
        if (!frame) return std::nullopt; // its page is being read
    }
    TlmContent content;
    if (frame) content.time = forms_.satelliteTime(frame->time);
    for (int i = 0; i < ReportChannels; ++i) {
        const auto k = std::size_t(i);
        content.names[k] = module_.Calib[k].Name;
        content.values[k] = frame ? valueText(*frame, i) : QString();
        content.units[k] = module_.Calib[k].Unit;
    }
    return content;
}

void LogModel::setCalibration(const CalibTable& table) {
    // Skips copying when given the model's own table; the signal is sent either way.
    if (&table != &module_.Calib) module_.Calib = table;
    emit calibrationChanged();
}

void LogModel::replaceLog(FrameStore frames, const QString& source) {
    dropArchive();
    module_.Frames = std::move(frames);
    module_.FramesLog = source;
    shown_ = 0;
    emit logReplaced();
}

void LogModel::showArchive(ShownArchive* archive) {
    dropArchive();
    // The log's frames give way to an empty store with the calibration in use.
    module_.Frames = FrameStore(Calibrator(module_.Calib));
    module_.FramesLog = archive->path();
    archive_ = archive;
    // Owned as a child from here; dropArchive() deletes it, which also removes the connection
    // below.
    archive_->setParent(this);
    connect(archive_, &ShownArchive::pageArrived, this, [this](qint64 first, qint64 count) {
        emit framesArrived(std::size_t(first), std::size_t(count));
    });
    shown_ = 0;
    emit logReplaced();
}

// The archive's reader goes, and with it every answer still on its way: none reaches what is
// shown next.
void LogModel::dropArchive() {
    delete archive_;
    archive_ = nullptr;
}

void LogModel::framesAppended() {
    emit framesGrew(frameCount());
}

void LogModel::showFrame(int frame) {
    // 0, meaning no frame on screen, is accepted, and so is frameCount() itself.
    if (frame < 0 || std::size_t(frame) > frameCount()) return;
    shown_ = frame;
    if (archive_ && frame > 0) {
        // Its page first, then the neighbouring page it is nearest, so that stepping on finds it.
        archive_->want(frame);
        archive_->want(frame + ShownArchive::PageFrames / 2);
        archive_->want(frame - ShownArchive::PageFrames / 2);
    }
    emit frameShown(frame);
}

void LogModel::selectChannel(int channel) {
    if (channel < 0 || channel >= ShownChannels) return;
    selected_ = channel;
    emit channelSelected(channel);
}

QList<int> LogModel::chartChannels() const {
    QList<int> channels;
    // The selected channel comes first and is skipped among those kept: selected 5 with kept [2,
    // 9, 12] gives [5, 2, 9, 12], and selected 9 gives [9, 2, 12].
    if (selected_ >= 0) channels << selected_;
    for (int c : kept_)
        if (c != selected_ && channels.size() < MaxChartChannels) channels << c;
    return channels;
}

bool LogModel::toggleKeptChannel(int channel) {
    if (channel < 0 || channel >= ShownChannels) return false;
    // removeOne() succeeds only if the channel was kept, so a second toggle lets it go.
    if (kept_.removeOne(channel)) {
        emit keptChannelsChanged();
        return true;
    }
    // The selected channel always shows: those kept fill the rest.
    if (kept_.size() >= MaxChartChannels - 1) return false;
    kept_ << channel;
    emit keptChannelsChanged();
    return true;
}

void LogModel::setKeptChannels(const QList<int>& channels) {
    kept_.clear();
    // Keeps the order given and drops out-of-range channels, repeats and anything past
    // MaxChartChannels - 1.
    for (int c : channels)
        if (c >= 0 && c < ShownChannels && !kept_.contains(c) && kept_.size() < MaxChartChannels - 1)
            kept_ << c;
    emit keptChannelsChanged();
}

void LogModel::setCheckLimits(bool on) {
    checkLimits_ = on;
    emit checkLimitsChanged(on);
}

} // namespace corvane
