// corvane-afsk: the audio of a KISS log's data frames, the same bytes the modulator makes.

#include "afsk_modulator.h"
#include "print_bytes.h"
#include "sample_log.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace corvane::radiotools {
namespace {

// The same payload with the KISS type byte set to 0x10: the high nibble of that byte is the port,
// so this is a data frame on port 1, which the command must play too.
const QByteArray Telemetry = samplelog::TelemetryFrame(0x4AC9AB22, {{0, 0x00C0}, {1, 0x0DB}});
const QByteArray PortOneData = QByteArray::fromHex("10") + Telemetry.sliced(1);

// Two data frames (ports 0 and 1); a type 9 frame, a frame of the type byte alone and line noise
// that are not played.
QByteArray Log() {
    // The two bytes before the first FEND are line noise. The frame with the ignored type and the
    // frame holding only a type byte are the "2 other KISS frames skipped" in the first case's
    // message. The port 0 frame comes before the port 1 frame, which is the order Played modulates
    // them in.
    return QByteArray::fromHex("4142") + samplelog::KissFrame(Telemetry) +
           samplelog::KissFrame(samplelog::TelemetryFrame(1, {}, samplelog::KissIgnoredType)) +
           samplelog::KissFrame(QByteArray(1, '\0')) + samplelog::KissFrame(PortOneData);
}

// The expected output is the two data frames without their type byte, run through the library's
// modulator. That makes the command's bytes match the modulator's for the same options (the
// defaults when none are given).
QByteArray Played(const AfskOptions& options = {}) {
    return AfskAudio({Telemetry.sliced(1), PortOneData.sliced(1)}, options);
}

struct Case {
    const char* name;
    // Each argument equal to "LOG" is replaced by the temporary log's path before the run.
    // "LOG.missing" becomes that path plus ".missing".
    QStringList args; // LOG stands for the log's path
    bool logOnStdin;
    int exitCode;
    std::function<QByteArray()> audio;
    // Compared as a prefix of standard error, after the same "LOG" substitution, so the rest of
    // the message may vary.
    const char* message; // start of what it prints on standard error
};

class AfskCommand : public ::testing::TestWithParam<Case> {};

TEST_P(AfskCommand, WritesTheAudio) {
    const Case& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pass.kss"));
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // The log file is written for every case, including those that read standard input or give no
    // log, so each argument built from "LOG" names a real file.
    log.write(Log());
    log.close();

    QStringList args = c.args;
    args.replaceInStrings(QStringLiteral("LOG"), path);
    QProcess afsk;
    afsk.start(QStringLiteral(CORVANE_AFSK), args);
    if (c.logOnStdin) afsk.write(Log());
    // Closing the write channel gives the command end of input. For "-" it reads the log to the
    // end of standard input, so without this the run would wait until the timeout.
    afsk.closeWriteChannel();
    ASSERT_TRUE(afsk.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(afsk.readAllStandardError());
    EXPECT_EQ(afsk.exitCode(), c.exitCode) << err.toStdString();
    // Compared byte for byte, so the failing cases must write nothing at all to standard output.
    EXPECT_EQ(afsk.readAllStandardOutput(), c.audio());
    EXPECT_TRUE(err.startsWith(QString::fromUtf8(c.message).replace(QStringLiteral("LOG"), path)))
        << err.toStdString();
}

// The modulator options that the PreambleAndGap case gives on the command line, so both paths must
// agree.
AfskOptions Quick() {
    AfskOptions options;
    options.preambleMs = 50;
    options.gapMs = 0;
    return options;
}

// A usage error (no log, a gap out of range) exits with 2, a log that cannot be read with 1.
INSTANTIATE_TEST_SUITE_P(
    Runs, AfskCommand,
    ::testing::Values(Case{"DataFramesOfALog",
                           {"LOG"},
                           false,
                           0,
                           [] { return Played(); },
                           "LOG: 2 frames played, 2 other KISS frames skipped, "},
                      Case{"Wav",
                           {"--wav", "LOG"},
                           false,
                           0,
                           [] { return WavHeader(Played().size()) + Played(); },
                           "LOG: 2 frames played"},
                      Case{"StandardInput", {"-"}, true, 0, [] { return Played(); }, "-: 2 frames played"},
                      Case{"PreambleAndGap",
                           {"--preamble-ms", "50", "--gap-ms", "0", "LOG"},
                           false,
                           0,
                           [] { return Played(Quick()); },
                           "LOG: 2 frames played"},
                      Case{"NoLog", {}, false, 2, [] { return QByteArray(); }, "Give exactly one KISS log."},
                      Case{"BadGap",
                           {"--gap-ms", "-1", "LOG"},
                           false,
                           2,
                           [] { return QByteArray(); },
                           "--preamble-ms and --gap-ms need a whole number from 0 to 60000."},
                      Case{"MissingLog",
                           {"LOG.missing"},
                           false,
                           1,
                           [] { return QByteArray(); },
                           "Cannot read LOG.missing: "}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane::radiotools
