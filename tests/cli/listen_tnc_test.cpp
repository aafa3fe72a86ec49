// corvane-decode --listen with a real software TNC: direwolf decodes the audio of telemetry frames
// of both lengths and of other stations' packets, all with FEND and FESC bytes in their data, and
// serves them over KISS TCP. The log must hold exactly what was sent, each frame after a timestamp
// frame of its arrival, the CSV exactly the telemetry.

#include "afsk_modulator.h"
#include "air_traffic.h"
#include "files.h"
#include "signal_process.h"
#include "software_tnc.h"
#include "timestamps.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace corvane {
namespace {

using namespace corvane::testing;

constexpr int FramesTimeoutMs = 60000;

// Every channel reads its raw value: A1 = 1.
QByteArray CalibrationFile() {
    QByteArray text;
    for (int c = 0; c < 78; ++c)
        text += "C;" + QByteArray::number(c) + ";Ch" + QByteArray::number(c) + ";0;1;0;0;0;0;V;0;10;d\r\n";
    return text + "NOTES\r\n";
}

// The CSV line of a telemetry frame of AwkwardTelemetry(time, channels), in the C locale's forms.
QByteArray Line(const char* time, int channels) {
    QByteArray line = QByteArray(time) + ';';
    const std::vector<std::pair<int, int>> readings = AwkwardReadings(channels);
    for (int c = 0; c < 78; ++c)
        line += QByteArray::number(c < channels ? readings[std::size_t(c)].second : 0) + ".00;";
    return line + "\r\n";
}

TEST(ListenToSoftwareTnc, RecordsExactlyWhatWasSentAndTheTelemetryInTheCsv) {
    CORVANE_NEED_SOFTWARE_TNC();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString calibration = WriteFile(dir.filePath("CorvaneCoef.csv"), CalibrationFile());
    const QString log = dir.filePath("pass.kss");
    SoftwareTnc tnc;
    ASSERT_TRUE(tnc.start()) << tnc.error().toStdString();

    QProcess decode;
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    decode.start(QStringLiteral(CORVANE_DECODE), {"--calibration", calibration, "--locale", "C", "--listen",
                                                  QStringLiteral("127.0.0.1:%1").arg(tnc.kissPort()), log});
    ASSERT_TRUE(tnc.waitForClients(1)) << tnc.error().toStdString();
    const std::vector<QByteArray> frames = MixedTraffic();
    tnc.play(radiotools::AfskAudio(frames));
    const QByteArray sent = KissStream(frames);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return SplitTimestamps(ReadFile(log)).frames == sent; }, FramesTimeoutMs))
        << SplitTimestamps(ReadFile(log)).frames.size() << " of " << sent.size()
        << " bytes recorded; direwolf:\n"
        << tnc.output().toStdString();

    ASSERT_TRUE(testing::SignalProcess(decode, SIGTERM));
    ASSERT_TRUE(QTest::qWaitFor([&] { return decode.state() == QProcess::NotRunning; }, FramesTimeoutMs));
    EXPECT_EQ(decode.exitCode(), 0) << decode.readAllStandardError().toStdString();
    const Unstamped logged = SplitTimestamps(ReadFile(log));
    EXPECT_EQ(logged.frames, sent);
    EXPECT_TRUE(logged.everyFrameStamped);
    EXPECT_EQ(logged.times.size(), frames.size());
    for (const qint64 ms : logged.times)
        EXPECT_TRUE(ms >= started && ms <= QDateTime::currentMSecsSinceEpoch()) << ms;
    QByteArray header = "Time;";
    for (int c = 0; c < 78; ++c)
        header += "Ch" + QByteArray::number(c) + ';';
    EXPECT_EQ(ReadFile(dir.filePath("pass.csv")), header + "\r\n" + Line("28 Sep 2009 15:52:32", 78) +
                                                      Line("5 Oct 2009 08:15:30", 55) +
                                                      Line("19 Oct 2009 01:28:32", 78));
    EXPECT_EQ(QString::fromUtf8(decode.readAllStandardOutput()).toStdString(),
              QStringLiteral(
                  "%1: 3 telemetry frames stored, 3 other frames ignored, 0 dropped as malformed; CSV %2\n")
                  .arg(log, dir.filePath("pass.csv"))
                  .toStdString());
}

} // namespace
} // namespace corvane
