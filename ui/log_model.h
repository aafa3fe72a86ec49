#pragma once

#include "module1.h"
#include "shown_frame.h"
#include "text_forms.h"
#include "tlm_writer.h"

#include <QList>
#include <QObject>
#include <QStringList>

namespace corvane {

class ShownArchive;

// The one model of what the window shows, which every widget and report reads: the calibration in
// use, the frames on screen with the file they came from, the frame on screen, the channel
// selected and whether the limit check is on. Widgets keep none of it: they follow its signals
// and tell it what the user asked for. It shows a log, whose frames it holds, or the archive,
// whose frames it reads a page at a time (ShownArchive): a frame whose page is not here yet is
// none for now, and framesArrived says when it is.
class LogModel final : public QObject {
    Q_OBJECT

public:
    explicit LogModel(const TextForms& forms, QObject* parent = nullptr);

    // The calibration in use and the log's frames (none while the archive is shown).
    const Module1& module() const { return module_; }
    const CalibTable& calibration() const { return module_.Calib; }
    // The frames shown: the log's, or the archive's in time order.
    std::size_t frameCount() const;
    // Frame n (1 to frameCount()); none outside, or while its page of the archive is being read.
    std::optional<ShownFrame> frameAt(std::size_t n) const;
    // The archive shown; none while a log is.
    ShownArchive* shownArchive() const { return archive_; }
    // The file the frames came from (a log, or the archive); reports go beside it.
    const QString& source() const { return module_.FramesLog; }
    // The frame on screen, 1 to frameCount(); 0 when none is.
    int shownFrame() const { return shown_; }
    // The channel selected; -1 before the first log is shown.
    int selectedChannel() const { return selected_; }
    bool checksLimits() const { return checkLimits_; }
    // The channels the chart shows: the selected one first, then those kept in the chart
    // (Ctrl+click), in the order they were kept; at most MaxChartChannels.
    static constexpr int MaxChartChannels = 4;
    QList<int> chartChannels() const;
    const QList<int>& keptChannels() const { return kept_; }

    // The names of the channels shown, as the rows and the CSV header give them.
    QStringList channelNames() const;
    // Channel c's value in frame as the window shows it: a whole number or two decimals.
    QString valueText(const ShownFrame& frame, int c) const;
    // Whether channel c's value in frame, as shown, lies within its limits; none when the frame
    // did not carry the channel.
    std::optional<bool> withinLimits(const ShownFrame& frame, int c) const;
    // How many of frame's values lie outside their limits.
    int valuesOutside(const ShownFrame& frame) const;
    // The frame on screen as the TLM report writes it; none while its page is being read.
    std::optional<TlmContent> reportContent() const;

    // The store the core fills: a recording appends to it, then says so with framesAppended().
    Module1& core() { return module_; }

    void setCalibration(const CalibTable& table);
    // A new log (or an archive read whole) is shown: its frames, taken whole.
    void replaceLog(FrameStore frames, const QString& source);
    // The archive archive reads is shown, without holding it; the model owns the reader. The
    // log's frames are let go.
    void showArchive(ShownArchive* archive);
    // The store grew (a recording).
    void framesAppended();
    void showFrame(int frame);
    void selectChannel(int channel);
    void setCheckLimits(bool on);
    // Keeps channel in the chart beside whichever channel is selected, or lets it go when it is
    // kept; false when MaxChartChannels - 1 are kept already.
    bool toggleKeptChannel(int channel);
    // The channels kept from an earlier run; channels out of range, repeats and those beyond
    // what the chart can show are dropped.
    void setKeptChannels(const QList<int>& channels);

signals:
    void calibrationChanged();
    void logReplaced();
    void framesGrew(std::size_t count);
    // Frames first to first + count - 1 of the archive shown were read: frameAt now has them.
    void framesArrived(std::size_t first, std::size_t count);
    void frameShown(int frame);
    void channelSelected(int channel);
    void checkLimitsChanged(bool on);
    // The channels the chart shows changed, other than by selecting a channel.
    void keptChannelsChanged();

private:
    void dropArchive();

    const TextForms& forms_;
    Module1 module_;
    int shown_ = 0;
    int selected_ = -1; // none before the first log
    bool checkLimits_ = false;
    QList<int> kept_;
    ShownArchive* archive_ = nullptr; // owned, as a child
};

// The channels whose value box shows a whole number; all others show two decimals.
bool IsWholeNumberChannel(int channel);

} // namespace corvane
