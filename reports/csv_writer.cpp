#include "csv_writer.h"

#include <QElapsedTimer>

#include <algorithm>
#include <deque>
#include <future>
#include <optional>
#include <thread>

namespace corvane {

namespace {

constexpr std::size_t BlockFrames = 2048; // about 1 MB of CSV

// Formats blocks of lines ahead on worker threads and hands them out in file order.
class LinePipeline {
public:
    LinePipeline(const FrameTable& frames, const TextForms& forms)
        : frames_(frames), forms_(forms), ahead_(std::max(2u, std::thread::hardware_concurrency()) + 1) {
        fill();
    }

    bool done() const { return pending_.empty(); }
    std::size_t framesHanded() const { return handed_; }

    // The next block of lines; waits for it if it is not formatted yet.
    std::string next() {
        std::string block = pending_.front().get();
        pending_.pop_front();
        handed_ = std::min(handed_ + BlockFrames, frames_.count());
        fill();
        return block;
    }

private:
    void fill() {
        while (pending_.size() < ahead_ && launched_ < frames_.count()) {
            const std::size_t first = launched_ + 1;
            const std::size_t last = std::min(launched_ + BlockFrames, frames_.count());
            launched_ = last;
            pending_.push_back(std::async(std::launch::async, [this, first, last] {
                const TextForms forms = forms_; // its date cache is its own
                std::string out;
                out.reserve((last - first + 1) * 600);
                for (std::size_t n = first; n <= last; ++n)
                    AppendCsvLine(out, frames_, n, forms);
                return out;
            }));
        }
    }

    const FrameTable& frames_;
    const TextForms& forms_;
    const std::size_t ahead_;
    std::deque<std::future<std::string>> pending_;
    std::size_t launched_ = 0;
    std::size_t handed_ = 0;
};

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
    const auto total = qint64(frames.count());
    const auto goOn = [&](qint64 done) { return !options.progress || options.progress(done, total); };
    std::optional<LinePipeline> lines; // started once the target is known to be writable
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    return WriteFileSafely(
        path, options.logPath,
        [&](std::string& out) {
            if (!lines) {
                out = CsvHeader(names);
                lines.emplace(frames, forms);
            } else {
                out = lines->next();
            }
            if (sinceEvents.elapsed() >= options.eventIntervalMs) {
                if (!goOn(qint64(lines->framesHanded()))) return Produced::Stop;
                sinceEvents.restart();
            }
            return lines->done() ? Produced::Done : Produced::More;
        },
        [&] { return goOn(total); });
}

} // namespace corvane
