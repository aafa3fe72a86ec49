// corvane-afsk: plays a KISS log as the audio a radio would receive it in, 1200 baud AFSK as
// 16-bit mono samples at 48 kHz on standard output, ready to pipe into a software TNC:
//
//     corvane-afsk pass.kss | direwolf -c direwolf.conf -t 0 -q d -

#include "afsk_modulator.h"
#include "exit_status.h"
#include "kiss_deframer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <optional>

namespace {

using namespace corvane::radiotools;

// The high nibble carries the port, so frame[0] & 0x0F picks the command alone.
constexpr int KissDataFrame = 0x00; // low nibble of the type byte: 0 for data, on any port
// One minute is the upper limit for --preamble-ms and --gap-ms.
constexpr int MaxMs = 60 * 1000;

struct Request {
    QString log;
    bool wav = false;
    AfskOptions options;
};

// Returns fallback when the option is absent. Returns nothing when the text is not an int or lies
// outside 0 to MaxMs, so "abc", "-5" and "70000" are all refused.
std::optional<int> Milliseconds(const QCommandLineParser& parser, const QCommandLineOption& option,
                                int fallback) {
    if (!parser.isSet(option)) return fallback;
    bool ok = false;
    const int ms = parser.value(option).toInt(&ok);
    if (!ok || ms < 0 || ms > MaxMs) return std::nullopt;
    return ms;
}

std::optional<Request> Parse(const QCoreApplication& app, QTextStream& err) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the data frames of a KISS log as 1200 baud AFSK audio (Bell 202 tones, HDLC framing with "
        "FCS), 16-bit signed mono samples at 48 kHz, little-endian, on standard output. Each frame is a "
        "transmission of its own; half a second of silence ends the audio."));
    parser.addHelpOption();
    const QCommandLineOption wav(QStringLiteral("wav"),
                                 QStringLiteral("Write a WAV file instead of raw samples."));
    const QCommandLineOption preamble(QStringLiteral("preamble-ms"),
                                      QStringLiteral("Flags before each frame, in ms (default 300)."),
                                      QStringLiteral("MS"));
    const QCommandLineOption gap(QStringLiteral("gap-ms"),
                                 QStringLiteral("Silence after each frame, in ms (default 100)."),
                                 QStringLiteral("MS"));
    parser.addOptions({wav, preamble, gap});
    parser.addPositionalArgument(QStringLiteral("LOG"),
                                 QStringLiteral("The KISS log; - reads standard input."));
    // process exits the program itself on --help or an unknown option.
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        err << "Give exactly one KISS log." << Qt::endl << parser.helpText();
        return std::nullopt;
    }
    Request r;
    r.log = parser.positionalArguments().first();
    r.wav = parser.isSet(wav);
    const auto preambleMs = Milliseconds(parser, preamble, r.options.preambleMs);
    const auto gapMs = Milliseconds(parser, gap, r.options.gapMs);
    if (!preambleMs || !gapMs) {
        err << "--preamble-ms and --gap-ms need a whole number from 0 to " << MaxMs << "." << Qt::endl;
        return std::nullopt;
    }
    r.options.preambleMs = *preambleMs;
    r.options.gapMs = *gapMs;
    return r;
}

std::optional<QByteArray> ReadLog(const QString& path, QTextStream& err) {
    QFile file;
    // For "-" standard input is wrapped. Otherwise the comma expression sets the file name before
    // opening it.
    const bool opened = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                   : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        err << "Cannot read " << path << ": " << file.errorString() << Qt::endl;
        return std::nullopt;
    }
    return file.readAll();
}

int Play(const Request& r, QTextStream& err) {
    const std::optional<QByteArray> log = ReadLog(r.log, err);
    // A log that cannot be read is a run failure, not a usage error.
    if (!log) return corvane::ExitSomeFailed;
    AfskModulator modulator(r.options);
    int played = 0, skipped = 0;
    for (const QByteArray& frame : KissFrames(*log)) {
        // A frame needs a type byte and at least one AX.25 byte. Frames of any non-data command
        // are counted as skipped instead of played.
        if (frame.size() < 2 || (frame[0] & 0x0F) != KissDataFrame) {
            ++skipped;
            continue;
        }
        // The KISS type byte is dropped; transmit adds the FCS, the flags and the gap.
        modulator.transmit(QByteArrayView(frame).sliced(1));
        ++played;
    }
    modulator.silence(r.options.trailingSilenceMs);
    const QByteArray audio = modulator.takeAudio();
    QFile out;
    // The WAV header needs the final data size, which is why all audio is built in memory before
    // anything is written. Any failed open, write, short write or flush ends with the error.
    if (!out.open(stdout, QIODevice::WriteOnly) ||
        (r.wav && out.write(WavHeader(audio.size(), r.options)) < 0) || out.write(audio) != audio.size() ||
        !out.flush()) {
        err << "Cannot write the audio: " << out.errorString() << Qt::endl;
        return corvane::ExitSomeFailed;
    }
    // The report goes to standard error so standard output holds nothing but audio. Seconds are
    // bytes / 2 / rate, so 96000 bytes at 48000 Hz show as 1.0.
    err << r.log << ": " << played << " frames played, " << skipped << " other KISS frames skipped, "
        << QString::number(double(audio.size()) / 2 / r.options.sampleRate, 'f', 1) << " s of audio"
        << Qt::endl;
    return corvane::ExitSuccess;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const std::optional<Request> request = Parse(app, err);
    // Bad arguments exit with a different status than a read or write failure.
    if (!request) return corvane::ExitUsageOrSetup;
    return Play(*request, err);
}
