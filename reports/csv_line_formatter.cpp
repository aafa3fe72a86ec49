/*
 * Splits a run of CSV lines between the calling thread and one worker, which is started on the
 * first long run. A single mutex and two condition variables coordinate them. append offers the
 * first half through frames_, first_, last_ and run_, then formats the second half itself. It then
 * either takes back a half the worker never began, or waits for Done, and joins the halves in
 * frame order.
 */
#include "csv_line_formatter.h"

#include "csv_writer.h"

namespace corvane {

CsvLineFormatter::CsvLineFormatter(const TextForms& forms) : forms_(forms), workerForms_(forms) {}

CsvLineFormatter::~CsvLineFormatter() {
    // Only a long run starts the worker, so without one there is nothing to stop.
    if (!worker_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        // quit_ is set under the mutex so that the worker's wait predicate cannot miss it.
        quit_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void CsvLineFormatter::format(std::string& out, const FrameTable& frames, std::size_t first, std::size_t last,
                              const TextForms& forms) {
    for (std::size_t n = first; n <= last; ++n)
        AppendCsvLine(out, frames, n, forms);
}

void CsvLineFormatter::append(std::string& out, const FrameTable& frames, std::size_t first,
                              std::size_t last) {
    // This check also keeps last - first + 1 from wrapping around.
    if (first > last) return;
    if (last - first + 1 < SplitFrames) {
        format(out, frames, first, last, forms_);
        return;
    }
    if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
    // For frames 1 to 100, middle is 51: the worker is offered 1 to 50 and the caller formats 51
    // to 100.
    const std::size_t middle = first + (last - first + 1) / 2;
    {
        const std::lock_guard lock(mutex_);
        frames_ = &frames;
        first_ = first;
        last_ = middle - 1;
        run_ = Run::Offered;
    }
    wake_.notify_one();
    tail_.clear();
    format(tail_, frames, middle, last, forms_);
    std::unique_lock lock(mutex_);
    if (run_ == Run::Offered) { // the worker has not begun: the first half is the caller's again
        // With run_ at None the worker's predicate stays false, so it keeps sleeping and lines_
        // belongs to the caller.
        run_ = Run::None;
        lock.unlock();
        lines_.clear();
        format(lines_, frames, first, middle - 1, forms_);
    } else {
        done_.wait(lock, [this] { return run_ == Run::Done; });
        run_ = Run::None;
    }
    // Appending lines_ before tail_ keeps the frames in order.
    out += lines_;
    out += tail_;
}

void CsvLineFormatter::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return run_ == Run::Offered || quit_; });
        if (quit_) return;
        run_ = Run::Taken;
        const FrameTable& frames = *frames_;
        const std::size_t first = first_, last = last_;
        lock.unlock(); // lines_ is the worker's until the run is done
        lines_.clear();
        format(lines_, frames, first, last, workerForms_);
        lock.lock();
        run_ = Run::Done;
        done_.notify_one();
    }
}

} // namespace corvane
