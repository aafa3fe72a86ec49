/*
 * Reads the archive being shown on a worker thread and hands every answer back to the window's
 * thread through handOver_. The worker opens its own read-only archive and view once, then sleeps
 * on a condition variable until one of three requests arrives under its mutex: queued jobs (place
 * lookups), page numbers, and a single chart slot, served in that order. frameAt and want turn a
 * frame number into a page and queue it; pageRead keeps the read page at the front of a short list
 * ordered by last use. waiting_ and jobs_ count the requests not yet answered, which busy()
 * reports.
 */
#include "shown_archive.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace corvane {

namespace {

// The place nearest time: the first frame at or after it, or the one before when that is nearer.
std::optional<qint64> NearestPlace(ArchiveView& view, std::uint32_t time) {
    const auto at = view.indexAtTime(time);
    if (!at) return std::nullopt;
    // Time before the second frame always gives place 1, so the keyAt calls below never ask for
    // place 0.
    if (*at <= 1) return qint64(1);
    const auto before = view.keyAt(*at - 1);
    const auto after = view.keyAt(*at);
    if (!before) return std::nullopt;
    // Ties and missing earlier keys aside, the nearer neighbour wins: for a time of 103 between
    // frames at 100 and 110, 3 < 7 picks the earlier place. A time past the last frame has no key
    // after it and falls back to the one before.
    if (!after || time - before->time < after->time - time) return *at - 1;
    return *at;
}

} // namespace

// The reading thread: its own connection and view of the archive, opened when it starts, and what
// it is asked, read in turn: places first, then pages, then the chart's latest request.
struct ShownArchive::Worker {
    using Job = std::function<void(ArchiveView* view, const QString& failure)>;

    Worker(ShownArchive* owner, const QString& path, const Calibrator& calibrator)
        : owner(owner), path(path), calibrator(calibrator), thread([this] { run(); }) {}
    // Setting stop under the lock lets run's wait predicate see it. The join waits only for a read
    // already taken, and requests still queued are dropped without an answer.
    ~Worker() {
        {
            const std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_all();
        thread.join();
    }

    void run();
    void readPage(ArchiveView* view, const QString& failure, qint64 page);

    ShownArchive* const owner;
    const QString path;
    const Calibrator calibrator;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::deque<qint64> pages;
    std::optional<Job> chart;
    bool stop = false;
    std::thread thread; // last: it starts once the rest is there
};

void ShownArchive::Worker::run() {
    Archive archive;
    std::optional<ArchiveView> view;
    QString failure;
    // A failed open does not end the loop: every request is still answered, with a null view and
    // this text, so pages report the failure, places come back empty and the chart gets a slice
    // carrying the failure.
    if (const auto error = archive.open(path, Archive::ReadOnly)) {
        failure = *error;
    } else {
        view.emplace(archive, calibrator);
        if (const auto error = view->open()) {
            failure = *error;
            view.reset();
        }
    }
    for (;;) {
        Job job;
        std::optional<qint64> page;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stop || !jobs.empty() || !pages.empty() || chart; });
            // Stop is checked before the queues, so work still queued is abandoned on destruction.
            if (stop) return;
            if (!jobs.empty()) {
                job = std::move(jobs.front());
                jobs.pop_front();
            } else if (!pages.empty()) {
                page = pages.front();
                pages.pop_front();
            } else {
                // The chart is read only when no place or page is waiting, so scrolling and jumps
                // are not held up behind a slice.
                job = std::move(*chart);
                chart.reset();
            }
        }
        // The request runs outside the lock, so the window's thread can keep queueing while a read
        // is under way.
        if (page)
            readPage(view ? &*view : nullptr, failure, *page);
        else
            job(view ? &*view : nullptr, failure);
    }
}

void ShownArchive::Worker::readPage(ArchiveView* view, const QString& failure, qint64 page) {
    auto frames = std::make_shared<std::vector<ShownFrame>>();
    QString failed = failure;
    if (view) {
        // Page p covers places p * PageFrames + 1 onward: page 2 starts at frame 513 and asks for
        // up to 256 frames, fewer near the end.
        if (const auto read = view->framesFrom(page * PageFrames + 1, PageFrames)) {
            frames->reserve(read->store.count());
            for (std::size_t n = 1; n <= read->store.count(); ++n)
                frames->push_back(ShownFrame::From(read->store, n));
        } else {
            failed = view->failure();
        }
    }
    ShownArchive* to = owner;
    owner->handOver_.post([to, page, frames, failed] { to->pageRead(page, frames, failed); });
}

ShownArchive::ShownArchive(const QString& path, const Calibrator& calibrator, qint64 count,
                           const SatelliteTimeRange& span, QObject* parent)
    : QObject(parent), path_(path), count_(count), span_(span),
      worker_(std::make_unique<Worker>(this, path, calibrator)) {}

ShownArchive::~ShownArchive() {
    worker_.reset(); // joined before the answers it posted are dropped with this object
}

std::optional<ShownFrame> ShownArchive::frameAt(qint64 n) {
    if (n < 1 || n > count_) return std::nullopt;
    // For n = 300, page (299) / 256 = 1 and the frame's slot in it is 299 % 256 = 43.
    const qint64 page = (n - 1) / PageFrames;
    const auto held =
        std::find_if(pages_.begin(), pages_.end(), [page](const Page& p) { return p.index == page; });
    if (held == pages_.end()) {
        want(n);
        return std::nullopt;
    }
    const auto at = std::size_t((n - 1) % PageFrames);
    if (at >= held->frames.size()) return std::nullopt;                      // frames gone since Show Archive
    // Rotating moves only the page that was hit to the front and leaves the others in their order,
    // so pages_ stays ordered by last use and pageRead trims the least recently used.
    if (held != pages_.begin()) std::rotate(pages_.begin(), held, held + 1); // the newest first
    return pages_.front().frames[at];
}

void ShownArchive::want(qint64 n) {
    if (n < 1 || n > count_) return;
    const qint64 page = (n - 1) / PageFrames;
    if (waiting_.count(page) ||
        std::any_of(pages_.begin(), pages_.end(), [page](const Page& p) { return p.index == page; }))
        return;
    waiting_.insert(page);
    {
        const std::lock_guard lock(worker_->mutex);
        worker_->pages.push_back(page);
        // When the queue is full, the oldest page asked for is dropped from both the worker's
        // queue and waiting_, so a later want can ask for it again.
        while (worker_->pages.size() > MostWaitingPages) {
            waiting_.erase(worker_->pages.front());
            worker_->pages.pop_front();
        }
    }
    worker_->wake.notify_one();
}

void ShownArchive::placeAtTime(std::uint32_t time, std::function<void(std::optional<qint64>)> done) {
    // Counted now and uncounted in jobDone when the answer is handed back, so busy() stays true
    // until then.
    ++jobs_;
    const qint64 last = count_;
    ShownArchive* to = this;
    {
        const std::lock_guard lock(worker_->mutex);
        worker_->jobs.push_back([to, time, last, done = std::move(done)](ArchiveView* view, const QString&) {
            std::optional<qint64> place = view ? NearestPlace(*view, time) : std::nullopt;
            // The place is clamped to the count seen at Show Archive, so a place in frames added
            // since then lands on the last one. max(last, 1) keeps the clamp's bounds in order for
            // an empty archive.
            if (place) place = std::clamp<qint64>(*place, 1, std::max<qint64>(last, 1));
            to->handOver_.post([to, done, place] {
                to->jobDone();
                done(place);
            });
        });
    }
    worker_->wake.notify_one();
}

void ShownArchive::readChart(const ArchiveChartRequest& request,
                             std::function<void(ArchiveChartSlice)> done) {
    ShownArchive* to = this;
    Worker::Job job = [to, request, done = std::move(done)](ArchiveView* view, const QString& failure) {
        ArchiveChartSlice slice;
        if (view) {
            slice = ReadArchiveChart(*view, request);
        } else {
            // The request's serial is copied into the failed slice, so the caller can still match
            // it to its request.
            slice.serial = request.serial;
            slice.failure = failure;
        }
        auto answer = std::make_shared<ArchiveChartSlice>(std::move(slice));
        to->handOver_.post([to, done, answer] {
            to->jobDone();
            done(std::move(*answer));
        });
    };
    {
        const std::lock_guard lock(worker_->mutex);
        if (!worker_->chart) ++jobs_; // one waiting gives way: its answer never comes
        worker_->chart = std::move(job);
    }
    worker_->wake.notify_one();
}

void ShownArchive::jobDone() {
    // The count is kept from going below zero.
    jobs_ = std::max(jobs_ - 1, 0);
}

bool ShownArchive::busy() const {
    return !waiting_.empty() || jobs_ > 0;
}

qint64 ShownArchive::framesHeld() const {
    qint64 held = 0;
    for (const Page& page : pages_)
        held += qint64(page.frames.size());
    return held;
}

void ShownArchive::pageRead(qint64 page, const std::shared_ptr<std::vector<ShownFrame>>& frames,
                            const QString& failure) {
    // A failed page is not stored and leaves waiting_, so the next want for it asks again.
    waiting_.erase(page);
    if (!failure.isEmpty()) {
        emit failed(failure);
        return;
    }
    const auto count = qint64(frames->size());
    pages_.push_front(Page{page, std::move(*frames)});
    // At most KeptPages pages are kept, which is 8 * 256 = 2048 frames.
    while (pages_.size() > KeptPages)
        pages_.pop_back();
    // An empty page, whose frames are gone since Show Archive, is stored but announces nothing.
    if (count > 0) emit pageArrived(page * PageFrames + 1, count);
}

} // namespace corvane
