#include "csv_writer.h"

#include <QElapsedTimer>

#include <algorithm>
#include <deque>
#include <future>
#include <thread>

namespace corvane {

namespace {

constexpr std::size_t BlockFrames = 2048; // about 1 MB of CSV

// Formats blocks of lines ahead on worker threads and hands them out in file order.
class LinePipeline {
public:
    LinePipeline(const FrameStore& store, const TextForms& forms)
        : store_(store), forms_(forms), ahead_(std::max(2u, std::thread::hardware_concurrency()) + 1) {
        fill();
    }

    bool done() const { return pending_.empty(); }
    std::size_t framesHanded() const { return handed_; }

    // The next block of lines; waits for it if it is not formatted yet.
    std::string next() {
        std::string block = pending_.front().get();
        pending_.pop_front();
        handed_ = std::min(handed_ + BlockFrames, store_.count());
        fill();
        return block;
    }

private:
    void fill() {
        while (pending_.size() < ahead_ && launched_ < store_.count()) {
            const std::size_t first = launched_ + 1;
            const std::size_t last = std::min(launched_ + BlockFrames, store_.count());
            launched_ = last;
            pending_.push_back(std::async(std::launch::async, [this, first, last] {
                const TextForms forms = forms_; // its date cache is its own
                std::string out;
                out.reserve((last - first + 1) * 600);
                for (std::size_t n = first; n <= last; ++n)
                    AppendCsvLine(out, store_.frame(n), forms);
                return out;
            }));
        }
    }

    const FrameStore& store_;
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

std::string CsvHeader(const WindowOps& ops) {
    std::string header = "Time;";
    for (int c = 0; c < ShownChannels; ++c) {
        header += ops.channelName(c).toStdString();
        header += ';';
    }
    header += "\r\n";
    return header;
}

void AppendCsvLine(std::string& out, const FrameRecord& frame, const TextForms& forms) {
    forms.appendGeneralDateTime(out, frame.Time);
    out += ';';
    // The values go through a local buffer: one append a line instead of two a value.
    char line[4096];
    char* p = line;
    for (int c = 0; c < ShownChannels; ++c) {
        if (std::size_t(line + sizeof line - p) < MaxTwoDecimalsBytes + 1) { // only with huge values
            out.append(line, p);
            p = line;
        }
        p = WriteTwoDecimals(p, frame.Value[c], forms.decimalPoint());
        *p++ = ';';
    }
    out.append(line, p);
    out += "\r\n";
}

WriteResult WriteCsv(const Module1& m, WindowOps& ops, const TextForms& forms, int eventIntervalMs) {
    const std::string header = CsvHeader(ops);
    std::optional<LinePipeline> lines; // started once the target is known to be writable
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    return WriteFileSafely(
        CsvPathFor(m.InputPath), m.InputPath,
        [&](std::string& out) {
            if (!lines) {
                out = header;
                lines.emplace(m.Frames, forms);
            } else {
                out = lines->next();
            }
            if (sinceEvents.elapsed() >= eventIntervalMs) {
                if (!ops.letEventsRun(qint64(lines->framesHanded()), qint64(m.FrameCount())))
                    return Produced::Stop;
                sinceEvents.restart();
            }
            return lines->done() ? Produced::Done : Produced::More;
        },
        [&] { return ops.letEventsRun(qint64(m.FrameCount()), qint64(m.FrameCount())); });
}

} // namespace corvane
