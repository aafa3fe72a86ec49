#pragma once

// A real software TNC for tests: direwolf without a sound card, decoding audio that the test
// writes to its standard input and serving the frames it decodes as KISS over TCP.
//
// What the tests rely on (direwolf 1.6): it serves only clients connected when a frame is
// decoded, and keeps nothing for later ones, so attach the client first (waitForClients); it
// serves a frame only some bits after its closing flag, so audio that ends right on that flag
// loses the frame: end the audio with silence (AfskAudio does); it reads its input many times
// faster than real time; the end of its input ends it, and its clients then see the connection
// close. Its KISS port listens on all IPv4 addresses, not on IPv6.
//
// Every wait runs the event loop, so a client on the test's own thread keeps working. The TNC's
// output is read on the event loop too: a test that blocks elsewhere while the TNC decodes (in
// QProcess::waitForFinished on another program, say) stalls it once its output pipe is full.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// First thing in a test or SetUp(): skips the test when direwolf is not installed, or fails it
// when CORVANE_REQUIRE_TNC=1.
#define CORVANE_NEED_SOFTWARE_TNC()                                                                          \
    do {                                                                                                     \
        const QString missing = ::corvane::testing::SoftwareTnc::missingReason();                            \
        if (!missing.isEmpty()) {                                                                            \
            if (::corvane::testing::SoftwareTnc::required()) FAIL() << missing.toStdString();                \
            GTEST_SKIP() << missing.toStdString();                                                           \
        }                                                                                                    \
    } while (false)

namespace corvane::testing {

class SoftwareTnc {
public:
    static constexpr int StartTimeoutMs = 10000;
    static constexpr int WaitTimeoutMs = 10000;

    SoftwareTnc();
    ~SoftwareTnc(); // stops the TNC
    SoftwareTnc(const SoftwareTnc&) = delete;
    SoftwareTnc& operator=(const SoftwareTnc&) = delete;

    // The direwolf program on PATH; empty when it is not installed.
    static QString program();
    // Why live tests cannot run here, for GTEST_SKIP; empty when direwolf is installed.
    static QString missingReason();
    // True when a missing direwolf must fail the tests instead of skipping them: the environment
    // variable CORVANE_REQUIRE_TNC is set to 1.
    static bool required();

    // Writes the configuration into a folder of its own, starts the TNC on a free KISS port
    // and waits until the port listens. False when that fails; error() says why.
    bool start(int timeoutMs = StartTimeoutMs);
    quint16 kissPort() const { return port_; }
    bool running() const;

    // Waits until count clients in all have attached to the KISS port since the start. Audio
    // played before a client is attached is decoded for nobody.
    bool waitForClients(int count, int timeoutMs = WaitTimeoutMs);

    // Audio for the TNC to decode: 16-bit signed mono samples at 48 kHz (see AfskAudio).
    void play(const QByteArray& audio);
    // The end of the audio: the TNC decodes what is left and exits.
    void endAudio();
    // Waits until the TNC has exited, after endAudio().
    bool waitForExit(int timeoutMs = WaitTimeoutMs);
    // Ends the TNC now if it still runs.
    void stop();

    int exitCode() const { return process_.exitCode(); }
    // Frames the TNC reported as decoded ("[0.3] TLMI-1>PACB-1 ..." lines).
    int decodedFrames() const;
    // Everything the TNC printed so far.
    QString output() const { return QString::fromLocal8Bit(output_); }
    // Why start() or a wait failed, with the TNC's output.
    QString error() const { return error_; }

private:
    bool startOn(quint16 port, int timeoutMs);
    void collectOutput();
    int countLines(const char* beginning) const;
    bool fail(const QString& why);

    QProcess process_;
    std::unique_ptr<QTemporaryDir> dir_;
    quint16 port_ = 0;
    QByteArray output_;
    QString error_;
};

} // namespace corvane::testing
