#include "csv_writer.h"

#include "file_names.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace corvane {

namespace {

// The lines of a block of frames, and the values beyond a double among them.
struct Lines {
    std::string text;
    NonFiniteValues nonFinite; // numbered from the block's first frame
    std::size_t frames = 0;
    FrameStore block; // the frames of a streamed block, given back for the next
};

// Blocks of lines formatted ahead on worker threads, handed out in the order they were begun.
// The memory of a block written (its text, its frames) goes to a block begun later: filling
// fresh memory costs page faults that cost as much as the formatting.
class OrderedBlocks {
public:
    explicit OrderedBlocks(NonFiniteValues* nonFinite)
        : ahead_(std::max(2u, std::thread::hardware_concurrency()) + 1), nonFinite_(nonFinite) {}
    // Blocks not begun yet are dropped; those being formatted are finished first.
    ~OrderedBlocks() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            jobs_.clear();
        }
        wake_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
    }
    OrderedBlocks(const OrderedBlocks&) = delete;
    OrderedBlocks& operator=(const OrderedBlocks&) = delete;

    bool full() const { return pending_.size() >= ahead_; }
    bool empty() const { return pending_.empty(); }
    // Begins format(lines) on a worker thread, with the memory of a block written before.
    template <class Format> void begin(Format&& format) {
        Lines lines;
        if (!spare_.empty()) {
            lines = std::move(spare_.back());
            spare_.pop_back();
        }
        std::packaged_task<Lines()> job(
            [format = std::forward<Format>(format), lines = std::move(lines)]() mutable {
                format(lines);
                return std::move(lines);
            });
        pending_.push_back(job.get_future());
        startWorkers();
        if (workers_.empty()) { // no thread to spare (the system is short of memory): formatted here
            job();
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }
    // An emptied store of a block written, or a new one.
    FrameStore spareStore() {
        if (stores_.empty()) return FrameStore();
        FrameStore store = std::move(stores_.back());
        stores_.pop_back();
        return store;
    }
    // The oldest block into out (waiting for it if it is not formatted yet); what out held goes to
    // a later block.
    void next(std::string& out) {
        Lines block = pending_.front().get();
        pending_.pop_front();
        if (nonFinite_) nonFinite_->merge(block.nonFinite, handedFrames_);
        handedFrames_ += block.frames;
        out.swap(block.text);
        if (block.block.bytes() > 0) {
            block.block.reuse();
            stores_.push_back(std::move(block.block));
        }
        block.text.clear();
        block.nonFinite = {};
        block.frames = 0;
        spare_.push_back(std::move(block));
    }

private:
    // A thread a core, for the whole file: a thread a block cost more than its start.
    void startWorkers() {
        if (workersStarted_) return;
        workersStarted_ = true;
        try {
            for (std::size_t i = 0; i + 1 < ahead_; ++i)
                workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // as many as the system gave
        }
    }
    void work() {
        for (;;) {
            std::packaged_task<Lines()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (stopping_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    const std::size_t ahead_;
    NonFiniteValues* nonFinite_;
    std::size_t handedFrames_ = 0;
    std::deque<std::future<Lines>> pending_;
    std::vector<Lines> spare_; // without their frames
    std::vector<FrameStore> stores_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<Lines()>> jobs_;
    bool stopping_ = false;
    bool workersStarted_ = false;
    std::vector<std::thread> workers_; // last: they go first
};

std::vector<ProtectedFile> Protected(const CsvOptions& options) {
    std::vector<ProtectedFile> files{LogBeingRead(options.logPath)};
    files.insert(files.end(), options.alsoProtected.begin(), options.alsoProtected.end());
    return files;
}

// Lines first to last of frames into lines.
void FormatLines(Lines& lines, const FrameTable& frames, std::size_t first, std::size_t last,
                 const TextForms& shared, const std::vector<std::string>* extra = nullptr) {
    // A copy for this thread: its date cache is its own.
    const TextForms forms = shared; // NOLINT(performance-unnecessary-copy-initialization)
    lines.frames = last - first + 1;
    lines.text.reserve(lines.frames * 600);
    NonFiniteValues own; // numbered as frames numbers them
    for (std::size_t n = first; n <= last; ++n) {
        AppendCsvLine(lines.text, frames, n, forms, &own);
        if (extra) { // the field goes before the line's end
            lines.text.resize(lines.text.size() - 2);
            lines.text += n - first < extra->size() ? (*extra)[n - first] : std::string();
            lines.text += ";\r\n";
        }
    }
    for (std::size_t c = 0; c < own.firstFrame.size(); ++c)
        if (own.firstFrame[c] != 0)
            lines.nonFinite.note(int(c), own.firstFrame[c] - (first - 1), own.firstValue[c]);
}

QString NonFiniteText(double value) {
    return std::isnan(value) ? QStringLiteral("nan")
           : value < 0       ? QStringLiteral("-inf")
                             : QStringLiteral("inf");
}

} // namespace

bool NonFiniteValues::any() const {
    return std::any_of(firstFrame.begin(), firstFrame.end(), [](std::size_t n) { return n != 0; });
}

void NonFiniteValues::note(int channel, std::size_t frame, double value) {
    const auto c = std::size_t(channel);
    if (firstFrame[c] != 0) return;
    firstFrame[c] = frame;
    firstValue[c] = value;
}

void NonFiniteValues::merge(const NonFiniteValues& later, std::size_t offset) {
    for (int c = 0; c < ShownChannels; ++c)
        if (later.firstFrame[std::size_t(c)] != 0)
            note(c, offset + later.firstFrame[std::size_t(c)], later.firstValue[std::size_t(c)]);
}

QStringList NonFiniteWarnings(const NonFiniteValues& values, const QStringList& names, const QString& log) {
    QStringList lines;
    for (int c = 0; c < ShownChannels; ++c) {
        const std::size_t frame = values.firstFrame[std::size_t(c)];
        if (frame == 0) continue;
        const QString name = names.value(c).trimmed();
        lines << QStringLiteral(
                     "%1: channel %2%3 is beyond what a number holds from frame %4 on (written as %5): "
                     "check its coefficients in the calibration file")
                     .arg(ShownPath(log))
                     .arg(c)
                     .arg(name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(name))
                     .arg(frame)
                     .arg(NonFiniteText(values.firstValue[std::size_t(c)]));
    }
    return lines;
}

QString CsvPathFor(const QString& logPath) {
    return ReportPathFor(logPath, QStringLiteral(".csv"));
}

std::string CsvHeader(const QStringList& names) {
    std::string header = "Time;";
    for (int c = 0; c < ShownChannels; ++c) {
        header += names.value(c).toStdString();
        header += ';';
    }
    header += "\r\n";
    return header;
}

void AppendCsvLine(std::string& out, const FrameTable& frames, std::size_t n, const TextForms& forms,
                   NonFiniteValues* nonFinite) {
    forms.appendGeneralDateTime(out, frames.time(n));
    out += ';';
    double values[ShownChannels];
    frames.values(n, values);
    if (nonFinite)
        for (int c = 0; c < ShownChannels; ++c)
            if (!std::isfinite(values[c])) nonFinite->note(c, n, values[c]);
    if (!forms.digits().ascii()) { // each value's digits are the locale's
        for (double value : values) {
            forms.appendTwoDecimals(out, value);
            out += ';';
        }
        out += "\r\n";
        return;
    }
    // The values go through a local buffer: one append a line instead of two a value.
    char line[4096];
    char* p = line;
    for (double value : values) {
        if (std::size_t(line + sizeof line - p) < MaxTwoDecimalsBytes + 1) { // only with huge values
            out.append(line, p);
            p = line;
        }
        p = WriteTwoDecimals(p, value, forms.decimalPoint());
        *p++ = ';';
    }
    out.append(line, p);
    out += "\r\n";
}

WriteResult WriteCsv(const QString& path, const FrameTable& frames, const QStringList& names,
                     const TextForms& forms, const CsvOptions& options) {
    const std::size_t count = frames.count();
    const auto goOn = [&](std::size_t done) {
        return !options.progress || options.progress(qint64(done), qint64(count));
    };
    OrderedBlocks lines(options.nonFinite);
    std::size_t begun = 0, handed = 0;
    bool headed = false;
    QElapsedTimer sinceReport;
    sinceReport.start();
    return WriteFileSafely(
        path, Protected(options),
        [&](std::string& out) {
            if (!std::exchange(headed, true)) {
                out = CsvHeader(names);
            } else {
                lines.next(out);
                handed = std::min(handed + CsvBlockFrames, count);
            }
            for (; !lines.full() && begun < count; begun += CsvBlockFrames) {
                const std::size_t last = std::min(begun + CsvBlockFrames, count);
                lines.begin([&frames, &forms, first = begun + 1, last](Lines& block) {
                    FormatLines(block, frames, first, last, forms);
                });
            }
            if (sinceReport.elapsed() >= options.progressIntervalMs) {
                if (!goOn(handed)) return Produced::Stop;
                sinceReport.restart();
            }
            return lines.empty() ? Produced::Done : Produced::More;
        },
        [&] { return goOn(count); });
}

WriteResult WriteCsvStream(const QString& path, const FrameBlocks& nextBlock, const QStringList& names,
                           const TextForms& forms, const CsvOptions& options) {
    OrderedBlocks lines(options.nonFinite);
    bool headed = false, lastBlock = false;
    return WriteFileSafely(
        path, Protected(options),
        [&](std::string& out) {
            if (!std::exchange(headed, true)) {
                out = CsvHeader(names);
                if (options.extraFields) out.insert(out.size() - 2, options.extraHeader.toStdString() + ';');
            } else if (!lines.empty())
                lines.next(out);
            while (!lastBlock && !lines.full()) {
                FrameStore block = lines.spareStore();
                const Produced produced = nextBlock(block);
                if (produced == Produced::Stop) return Produced::Stop;
                lastBlock = produced == Produced::Done;
                std::vector<std::string> extra;
                if (options.extraFields) extra = options.extraFields();
                if (block.count() > 0)
                    lines.begin([&forms, block = std::move(block), extra = std::move(extra),
                                 withExtra = bool(options.extraFields)](Lines& formatted) mutable {
                        FormatLines(formatted, block, 1, block.count(), forms, withExtra ? &extra : nullptr);
                        formatted.block = std::move(block);
                    });
            }
            return lastBlock && lines.empty() ? Produced::Done : Produced::More;
        },
        [&] { return !options.progress || options.progress(0, 0); });
}

} // namespace corvane
