#pragma once

#include "frame_table.h"
#include "text_forms.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace corvane {

// Formats the CSV lines of a run of frames on two threads, the caller's and a worker that
// waits for work between runs, and returns once all of them are formatted: the live recording
// writes every line of a piece of the stream before it takes the next piece, and formatting
// is most of its work. The worker is offered the first half; when it has not begun that half
// by the time the caller is done with the second (a busy machine), the caller takes it back,
// so a worker kept waiting for a processor never holds the caller up.
class CsvLineFormatter {
public:
    // Runs shorter than this are formatted on the caller's thread alone.
    static constexpr std::size_t SplitFrames = 64;

    explicit CsvLineFormatter(const TextForms& forms);
    ~CsvLineFormatter();
    CsvLineFormatter(const CsvLineFormatter&) = delete;
    CsvLineFormatter& operator=(const CsvLineFormatter&) = delete;

    // Appends the lines of frames first to last (1-based, both included) to out, in order. The
    // table must not change meanwhile.
    void append(std::string& out, const FrameTable& frames, std::size_t first, std::size_t last);

private:
    void work();
    void format(std::string& out, const FrameTable& frames, std::size_t first, std::size_t last,
                const TextForms& forms);

    const TextForms forms_;       // the caller's: their date caches are their own
    const TextForms workerForms_; // the worker's
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    // The worker's run, under mutex_.
    enum class Run { None, Offered, Taken, Done };
    Run run_ = Run::None;
    bool quit_ = false;
    const FrameTable* frames_ = nullptr;
    std::size_t first_ = 0, last_ = 0;
    std::string lines_; // the first half's lines: the worker's while it has taken the run
    std::string tail_;  // the caller's lines
};

} // namespace corvane
