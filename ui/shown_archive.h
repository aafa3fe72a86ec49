#pragma once

#include "archive_chart.h"
#include "hand_over.h"
#include "shown_frame.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace corvane {

// The archive the window shows, read on a thread of its own without ever holding it: pages of
// frames in time order (PageFrames from a page's first place), of which the last few asked for are
// kept; the place of a satellite time; and the chart's slices. Every answer comes back on the
// window's thread; an answer to a reader that is gone (another archive shown, a log opened) is
// dropped with it. The count and span are those of Show Archive: frames a recording adds
// meanwhile are seen by the next Show Archive.
class ShownArchive final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 PageFrames = 256;
    static constexpr std::size_t KeptPages = 8;
    // Pages asked for and not yet read beyond this: the oldest asked is forgotten (the frame list
    // scrolled on, the navigator moved away).
    static constexpr std::size_t MostWaitingPages = 6;

    ShownArchive(const QString& path, const Calibrator& calibrator, qint64 count,
                 const SatelliteTimeRange& span, QObject* parent = nullptr);
    ~ShownArchive() override; // waits for the read under way (one page or one chart slice)

    const QString& path() const { return path_; }
    qint64 count() const { return count_; }
    const SatelliteTimeRange& span() const { return span_; }

    // Frame n (1 to count()) when its page is here; otherwise its page is asked for (pageArrived
    // follows) and there is none yet.
    std::optional<ShownFrame> frameAt(qint64 n);
    // Asks for the page of frame n unless it is here or asked for already.
    void want(qint64 n);
    // The place of the first frame at or after time (clamped to the archive), later on the
    // window's thread; nothing when it could not be read.
    void placeAtTime(std::uint32_t time, std::function<void(std::optional<qint64>)> done);
    // The chart's reader: a request still waiting gives way to a newer one.
    void readChart(const ArchiveChartRequest& request, std::function<void(ArchiveChartSlice)> done);

    // Reads asked for and not answered yet.
    bool busy() const;
    // Frames held in memory (the pages kept).
    qint64 framesHeld() const;

signals:
    // The frames first to first + count - 1 are here.
    void pageArrived(qint64 first, qint64 count);
    // A read failed: the archive went away, is locked, or is no archive any more.
    void failed(const QString& message);

private:
    struct Worker;
    struct Page {
        qint64 index = 0; // the page's number: its first frame is index * PageFrames + 1
        std::vector<ShownFrame> frames;
    };

    void pageRead(qint64 page, const std::shared_ptr<std::vector<ShownFrame>>& frames,
                  const QString& failure);
    void jobDone();

    const QString path_;
    const qint64 count_;
    const SatelliteTimeRange span_;
    std::deque<Page> pages_;   // the newest first
    std::set<qint64> waiting_; // pages asked for, not read yet
    int jobs_ = 0;             // place and chart reads not answered yet
    HandOver handOver_{this};  // the reader's answers, to this object's thread
    std::unique_ptr<Worker> worker_;
};

} // namespace corvane
