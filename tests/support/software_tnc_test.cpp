// The software TNC harness with a real direwolf and the AFSK modulator, without the decoder: the
// frames a plain KISS client gets from the TNC must be exactly the AX.25 bytes that went into the
// audio, each once, behind the KISS type byte 0.

#include "afsk_modulator.h"
#include "recording_kiss_client.h"
#include "sample_log.h"
#include "software_tnc.h"

#include <QTest>

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

using radiotools::AfskAudio;
using samplelog::Ax25Address;

constexpr int FrameTimeoutMs = 20000;

// Readings whose bytes are FEND and FESC, a flag pattern and runs of 1s that need stuffing.
std::vector<std::pair<int, int>> Readings(int channels) {
    constexpr int Awkward[] = {0x00C0, 0x00DB, 0xDBC0, 0x7E7E, 0xFFFF};
    std::vector<std::pair<int, int>> readings;
    for (int c = 0; c < channels; ++c)
        readings.emplace_back(c, c % 6 < 5 ? Awkward[c % 6] : 37 * c);
    return readings;
}

// A telemetry frame's AX.25 bytes: what follows the KISS type byte.
QByteArray Telemetry(std::uint32_t time, int channels) {
    return samplelog::TelemetryFrame(time, Readings(channels)).sliced(1);
}

QByteArray Packet(const QByteArray& addresses, char control, const QByteArray& info) {
    return addresses + control + QByteArray(1, char(0xF0)) + info;
}

// Both telemetry lengths and other stations' traffic, FEND and FESC bytes in all of them.
std::vector<QByteArray> OnAir() {
    return {
        Telemetry(0x4AC0DBC0, samplelog::FullFrameChannels),
        Packet(Ax25Address("APRS", 0, false) + Ax25Address("N0CALL", 7, false) +
                   Ax25Address("WIDE1", 1, true),
               0x03, "!4903.50N/07201.75W-QRV \xC0 and \xDB"),
        Telemetry(0x4AC9AB22, samplelog::ShortFrameChannels),
        Packet(Ax25Address("BEACON", 0, false) + Ax25Address("PACB", 1, true), 0x03, "PACB beacon mode 1"),
        Packet(Ax25Address("N1CALL", 0, false) + Ax25Address("N0TEST", 1, true), 0x00, "\xDB\xDC\xC0\xC0"),
        Telemetry(0xC0C0C0C0, samplelog::FullFrameChannels),
    };
}

// What the TNC serves for a frame heard on its only channel: KISS type byte 0, then the frame.
std::vector<QByteArray> AsServed(const std::vector<QByteArray>& ax25) {
    std::vector<QByteArray> frames;
    for (const QByteArray& f : ax25)
        frames.push_back(QByteArray(1, '\0') + f);
    return frames;
}

class SoftwareTncTest : public ::testing::Test {
protected:
    void SetUp() override {
        CORVANE_NEED_SOFTWARE_TNC();
        ASSERT_TRUE(tnc.start()) << tnc.error().toStdString();
        client.connectTo(QHostAddress(QHostAddress::LocalHost), tnc.kissPort());
        ASSERT_TRUE(tnc.waitForClients(1)) << tnc.error().toStdString();
    }

    ::testing::AssertionResult framesArrive(RecordingKissClient& c, std::size_t count) {
        if (QTest::qWaitFor([&] { return c.frames.size() >= count; }, FrameTimeoutMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << c.frames.size() << " of " << count << " frames came; direwolf:\n"
               << tnc.output().toStdString();
    }

    SoftwareTnc tnc;
    RecordingKissClient client;
};

TEST_F(SoftwareTncTest, ServesEveryFrameOnceAsSent) {
    const std::vector<QByteArray> frames = OnAir();
    ASSERT_EQ(frames[0].size(), 254); // full telemetry frame: 255 bytes with the KISS type byte
    ASSERT_EQ(frames[2].size(), 185); // short: 186
    tnc.play(AfskAudio(frames));
    tnc.endAudio();

    ASSERT_TRUE(tnc.waitForExit()) << tnc.error().toStdString();
    EXPECT_EQ(tnc.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.closed(); }, FrameTimeoutMs))
        << "the end of the audio ends the TNC and with it the connection";
    EXPECT_EQ(client.frames, AsServed(frames)) << tnc.output().toStdString();
    EXPECT_EQ(tnc.decodedFrames(), int(frames.size())) << tnc.output().toStdString();
    EXPECT_EQ(client.deframer.badEscapes(), 0);
    EXPECT_EQ(client.deframer.pending(), 0);
}

// The way a live test steps: a frame on the air, then a look at what the client made of it.
TEST_F(SoftwareTncTest, ServesEachFrameWhileTheAudioGoesOn) {
    const std::vector<QByteArray> frames = OnAir();
    for (std::size_t i = 0; i < 3; ++i) {
        tnc.play(AfskAudio({frames[i]}));
        ASSERT_TRUE(framesArrive(client, i + 1));
        EXPECT_EQ(client.frames[i], AsServed({frames[i]})[0]) << "frame " << i;
    }
    EXPECT_TRUE(tnc.running()) << "the audio has not ended yet";
    EXPECT_TRUE(client.connected());
}

TEST_F(SoftwareTncTest, AClientGetsOnlyTheFramesDecodedWhileItIsAttached) {
    const std::vector<QByteArray> frames = OnAir();
    tnc.play(AfskAudio({frames[0]}));
    ASSERT_TRUE(framesArrive(client, 1));

    RecordingKissClient late;
    late.connectTo(QHostAddress(QHostAddress::LocalHost), tnc.kissPort());
    ASSERT_TRUE(tnc.waitForClients(2)) << tnc.error().toStdString();
    tnc.play(AfskAudio({frames[1]}));
    ASSERT_TRUE(framesArrive(client, 2));
    ASSERT_TRUE(framesArrive(late, 1));
    EXPECT_EQ(late.frames, AsServed({frames[1]}));
    EXPECT_EQ(client.frames, AsServed({frames[0], frames[1]}));
}

TEST(SoftwareTnc, StartSaysWhyWhenDirewolfIsMissing) {
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    SoftwareTnc tnc;
    const bool started = tnc.start();
    const QString reason = SoftwareTnc::missingReason();
    qputenv("PATH", path);
    EXPECT_FALSE(started);
    EXPECT_TRUE(tnc.error().startsWith(QStringLiteral("direwolf is not installed (Debian package direwolf)")))
        << tnc.error().toStdString();
    EXPECT_FALSE(reason.isEmpty());
}

} // namespace
} // namespace corvane::testing
