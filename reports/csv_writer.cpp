#include "csv_writer.h"

#include <QElapsedTimer>

#include <algorithm>
#include <deque>
#include <future>
#include <thread>
#include <utility>

namespace corvane {

namespace {

// Blocks of lines formatted ahead on worker threads, handed out in the order they were begun.
class OrderedBlocks {
public:
    OrderedBlocks() : ahead_(std::max(2u, std::thread::hardware_concurrency()) + 1) {}

    bool full() const { return pending_.size() >= ahead_; }
    bool empty() const { return pending_.empty(); }
    template <class Format> void begin(Format&& format) {
        // Without a thread to spare (the system is short of memory), the block is formatted
        // when it is handed out instead.
        pending_.push_back(
            std::async(std::launch::async | std::launch::deferred, std::forward<Format>(format)));
    }
    // The oldest block; waits for it if it is not formatted yet.
    std::string next() {
        std::string block = pending_.front().get();
        pending_.pop_front();
        return block;
    }

private:
    const std::size_t ahead_;
    std::deque<std::future<std::string>> pending_;
};

std::vector<ProtectedFile> Protected(const CsvOptions& options) {
    std::vector<ProtectedFile> files{LogBeingRead(options.logPath)};
    files.insert(files.end(), options.alsoProtected.begin(), options.alsoProtected.end());
    return files;
}

// Lines first to last of frames.
std::string FormatLines(const FrameTable& frames, std::size_t first, std::size_t last,
                        const TextForms& shared) {
    // A copy for this thread: its date cache is its own.
    const TextForms forms = shared; // NOLINT(performance-unnecessary-copy-initialization)
    std::string out;
    out.reserve((last - first + 1) * 600);
    for (std::size_t n = first; n <= last; ++n)
        AppendCsvLine(out, frames, n, forms);
    return out;
}

} // namespace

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

void AppendCsvLine(std::string& out, const FrameTable& frames, std::size_t n, const TextForms& forms) {
    forms.appendGeneralDateTime(out, frames.time(n));
    out += ';';
    double values[ShownChannels];
    frames.values(n, values);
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
    OrderedBlocks lines;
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
                out = lines.next();
                handed = std::min(handed + CsvBlockFrames, count);
            }
            for (; !lines.full() && begun < count; begun += CsvBlockFrames) {
                const std::size_t last = std::min(begun + CsvBlockFrames, count);
                lines.begin([&frames, &forms, first = begun + 1, last] {
                    return FormatLines(frames, first, last, forms);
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
    OrderedBlocks lines;
    bool headed = false, lastBlock = false;
    return WriteFileSafely(
        path, Protected(options),
        [&](std::string& out) {
            if (!std::exchange(headed, true))
                out = CsvHeader(names);
            else if (!lines.empty())
                out = lines.next();
            while (!lastBlock && !lines.full()) {
                FrameStore block;
                const Produced produced = nextBlock(block);
                if (produced == Produced::Stop) return Produced::Stop;
                lastBlock = produced == Produced::Done;
                if (block.count() > 0)
                    lines.begin([&forms, block = std::move(block)] {
                        return FormatLines(block, 1, block.count(), forms);
                    });
            }
            return lastBlock && lines.empty() ? Produced::Done : Produced::More;
        },
        [&] { return !options.progress || options.progress(0, 0); });
}

} // namespace corvane
