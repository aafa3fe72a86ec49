// corvane-samplelog: writes a made-up KISS log of a satellite pass, for tests, demonstrations
// and benchmarks of the decoder.

#include "exit_status.h"
#include "sample_log.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <limits>
#include <optional>

namespace {

using corvane::samplelog::Options;
using corvane::samplelog::Summary;

// Decimal megabytes: --size-mb 2 means 2,000,000 bytes.
constexpr qint64 BytesPerMegabyte = 1000 * 1000;
// At most 1e11 bytes, which fits easily in qint64.
constexpr qint64 MaxMegabytes = 100 * 1000; // 100 GB: anything more is a typing error

// The number in text, when it is a whole number from lo to hi.
std::optional<qint64> WholeNumber(const QString& text, qint64 lo, qint64 hi) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // toLongLong fails on empty text, non-digits and overflow. Both bounds are inclusive.
    if (!ok || value < lo || value > hi) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> Seed(const QString& text) {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok) return std::nullopt;
    // Any value that toULongLong parses is accepted, so the full 64-bit range needs no further
    // check.
    return std::uint64_t(value);
}

// The options are members, so parse and readOptions read the same QCommandLineOption objects the
// constructor registered with parser_. Construct the object, then call parse.
class CommandLine {
public:
    CommandLine() {
        parser_.setApplicationDescription(QStringLiteral(
            "Writes a made-up KISS log of a satellite pass: telemetry frames from PACB-1 to TLMI-1 among "
            "other stations' packets. The same options always give the same bytes."));
        parser_.addHelpOption();
        parser_.addOptions({frames_, seed_, start_, size_, minimal_});
        parser_.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("The log file to write."));
    }

    // Parses the arguments (exits on --help or an unknown option). The options and the output
    // path, or nothing after a message on err.
    std::optional<std::pair<Options, QString>> parse(const QCoreApplication& app, QTextStream& err) {
        parser_.process(app);
        const QStringList positional = parser_.positionalArguments();
        if (positional.size() != 1) {
            err << "Give exactly one output file." << Qt::endl << parser_.helpText();
            return std::nullopt;
        }
        // The option values are checked only after the positional count, so a missing file name is
        // reported first.
        std::optional<Options> options = readOptions(err);
        if (!options) return std::nullopt;
        return std::pair{*options, positional.first()};
    }

private:
    std::optional<Options> readOptions(QTextStream& err) const {
        Options options;
        // The lambda prints the message and returns std::nullopt, which converts to an empty
        // std::optional<Options> at each return.
        auto bad = [&](const QString& what) {
            err << what << Qt::endl;
            return std::nullopt;
        };
        if (parser_.isSet(frames_)) {
            // 0 is allowed, and the upper bound keeps the int conversion below lossless.
            const auto n = WholeNumber(parser_.value(frames_), 0, std::numeric_limits<int>::max());
            if (!n) return bad(QStringLiteral("--frames needs a whole number from 0 up."));
            options.frames = int(*n);
        }
        if (parser_.isSet(seed_)) {
            const auto seed = Seed(parser_.value(seed_));
            if (!seed)
                return bad(QStringLiteral("--seed needs a whole number from 0 to 18446744073709551615."));
            options.seed = *seed;
        }
        if (parser_.isSet(start_)) {
            const auto start =
                WholeNumber(parser_.value(start_), 0, std::numeric_limits<std::uint32_t>::max());
            if (!start) return bad(QStringLiteral("--start needs a whole number from 0 to 4294967295."));
            options.start = std::uint32_t(*start);
        }
        // --minimal is read whether or not --size-mb is given; this parser does not reject the
        // combination.
        options.minimal = parser_.isSet(minimal_);
        if (parser_.isSet(size_)) {
            const auto mb = WholeNumber(parser_.value(size_), 1, MaxMegabytes);
            if (!mb)
                return bad(QStringLiteral("--size-mb needs a whole number from 1 to %1.").arg(MaxMegabytes));
            // Both --frames and --size-mb may be set; the parser stores each in its own field.
            options.sizeBytes = *mb * BytesPerMegabyte;
        }
        return options;
    }

    // A default-constructed Options, so the defaults shown in the help texts come from the same
    // initializers the program uses.
    static inline const Options Defaults{};

    QCommandLineParser parser_;
    QCommandLineOption frames_{QStringLiteral("frames"),
                               QStringLiteral("Telemetry frames to write (default %1).").arg(Defaults.frames),
                               QStringLiteral("N")};
    QCommandLineOption seed_{QStringLiteral("seed"),
                             QStringLiteral("Random seed (default %1).").arg(Defaults.seed),
                             QStringLiteral("S")};
    QCommandLineOption start_{
        QStringLiteral("start"),
        QStringLiteral("Time stamp of the first frame, seconds since 1970-01-01 UTC (default %1).")
            .arg(Defaults.start),
        QStringLiteral("UNIXTIME")};
    QCommandLineOption minimal_{
        QStringLiteral("minimal"),
        QStringLiteral("Only telemetry frames with their time and no reading, the "
                       "smallest frame a decoder keeps (21 bytes), and no other traffic.")};
    QCommandLineOption size_{
        QStringLiteral("size-mb"),
        QStringLiteral("Write telemetry frames until the log has M megabytes (M x 1,000,000 "
                       "bytes), with little other traffic; replaces --frames."),
        QStringLiteral("M")};
};

// Each chained arg fills the lowest-numbered placeholder left, so the arguments must stay in the
// order %1 to %10.
QString SummaryLine(const QString& path, const Summary& s) {
    return QStringLiteral("%1: %2 telemetry frames (%3 short), %4 other frames (%5 KISS type 9, %6 garbage), "
                          "%7 noise runs, %8 shared FENDs, %9 escapes, %10 bytes")
        .arg(path)
        .arg(s.telemetryFrames)
        .arg(s.shortFrames)
        .arg(s.otherFrames)
        .arg(s.type9Frames)
        .arg(s.garbageFrames)
        .arg(s.noiseRuns)
        .arg(s.sharedFends)
        .arg(s.escapes)
        .arg(s.bytes);
}

int WriteLog(const Options& options, const QString& path, QTextStream& out, QTextStream& err) {
    QFile file(path);
    // Truncate empties an existing file before anything is written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        err << "Cannot write " << path << ": " << file.errorString() << Qt::endl;
        return corvane::ExitSomeFailed;
    }
    const Summary summary = corvane::samplelog::WriteSampleLog(file, options);
    // close flushes buffered data, so write errors can appear only here. That is why the error
    // state is checked after it, together with summary.ok.
    file.close();
    if (!summary.ok || file.error() != QFileDevice::NoError) {
        err << "Cannot write " << path << ": " << file.errorString() << Qt::endl;
        return corvane::ExitSomeFailed;
    }
    // Here the summary goes to standard output, since the log itself goes to a file.
    out << SummaryLine(path, summary) << Qt::endl;
    return corvane::ExitSuccess;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    CommandLine commandLine;
    const auto parsed = commandLine.parse(app, err);
    if (!parsed) return corvane::ExitUsageOrSetup;
    // Exit status is ExitUsageOrSetup for bad arguments, and otherwise that of the write:
    // ExitSomeFailed or ExitSuccess.
    return WriteLog(parsed->first, parsed->second, out, err);
}
