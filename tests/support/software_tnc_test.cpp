// The software TNC harness with a real direwolf and the AFSK modulator, without the decoder: the
// frames a plain KISS client gets from the TNC must be exactly the AX.25 bytes that went into the
// audio, each once, behind the KISS type byte 0.

#include "afsk_modulator.h"
#include "air_traffic.h"
#include "recording_kiss_client.h"
#include "software_tnc.h"

#include <QTest>

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

using radiotools::AfskAudio;

constexpr int FrameTimeoutMs = 20000;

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
    const std::vector<QByteArray> frames = MixedTraffic();
    ASSERT_EQ(frames[0].size(), 254); // full telemetry frame: 255 bytes with the KISS type byte
    ASSERT_EQ(frames[2].size(), 185); // short: 186
    tnc.play(AfskAudio(frames));
    tnc.endAudio();

    ASSERT_TRUE(tnc.waitForExit()) << tnc.error().toStdString();
    EXPECT_EQ(tnc.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.closed(); }, FrameTimeoutMs))
        << "the end of the audio ends the TNC and with it the connection";
    EXPECT_EQ(client.frames, AsKissData(frames)) << tnc.output().toStdString();
    EXPECT_EQ(client.bytes, KissStream(frames)) << "escaped the standard way, nothing between frames";
    EXPECT_EQ(tnc.decodedFrames(), int(frames.size())) << tnc.output().toStdString();
    EXPECT_EQ(client.deframer.badEscapes(), 0);
    EXPECT_EQ(client.deframer.pending(), 0);
}

// The way a live test steps: a frame on the air, then a look at what the client made of it.
TEST_F(SoftwareTncTest, ServesEachFrameWhileTheAudioGoesOn) {
    const std::vector<QByteArray> frames = MixedTraffic();
    for (std::size_t i = 0; i < 3; ++i) {
        tnc.play(AfskAudio({frames[i]}));
        ASSERT_TRUE(framesArrive(client, i + 1));
        EXPECT_EQ(client.frames[i], AsKissData({frames[i]})[0]) << "frame " << i;
    }
    EXPECT_TRUE(tnc.running()) << "the audio has not ended yet";
    EXPECT_TRUE(client.connected());
}

TEST_F(SoftwareTncTest, AClientGetsOnlyTheFramesDecodedWhileItIsAttached) {
    const std::vector<QByteArray> frames = MixedTraffic();
    tnc.play(AfskAudio({frames[0]}));
    ASSERT_TRUE(framesArrive(client, 1));

    RecordingKissClient late;
    late.connectTo(QHostAddress(QHostAddress::LocalHost), tnc.kissPort());
    ASSERT_TRUE(tnc.waitForClients(2)) << tnc.error().toStdString();
    tnc.play(AfskAudio({frames[1]}));
    ASSERT_TRUE(framesArrive(client, 2));
    ASSERT_TRUE(framesArrive(late, 1));
    EXPECT_EQ(late.frames, AsKissData({frames[1]}));
    EXPECT_EQ(client.frames, AsKissData({frames[0], frames[1]}));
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
