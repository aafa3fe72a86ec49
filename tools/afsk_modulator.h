#pragma once

// The audio a 1200 baud packet radio sends: AX.25 frames with their frame check sequence, in HDLC
// framing (flags, bit stuffing, bytes least significant bit first), NRZI coded and keyed as Bell 202
// AFSK tones. Written for feeding a software TNC in tests; the same frames and options always give
// the same samples.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace corvane::radiotools {

// One bit per element, 0 or 1, in the order sent.
using Bits = std::vector<std::uint8_t>;

constexpr std::uint8_t Space = 0; // tone of an NRZI element: 2200 Hz
constexpr std::uint8_t Mark = 1;  // 1200 Hz

// AX.25's frame check sequence: CRC-16-CCITT, reflected (polynomial 0x8408), register preset
// to 0xFFFF, the result complemented.
std::uint16_t Fcs(QByteArrayView bytes);

// The frame with its FCS appended, low byte first, as it goes on the air.
QByteArray WithFcs(QByteArrayView frame);

// The bytes least significant bit first, with a 0 inserted after every run of five 1s.
Bits StuffedBits(QByteArrayView bytes);

// One HDLC frame: openingFlags flags (0x7E), the stuffed frame with its FCS, closingFlags flags.
Bits HdlcFrame(QByteArrayView ax25, int openingFlags, int closingFlags);

// NRZI: a 0 changes the tone, a 1 keeps it. Returns the tone of each element; the tone before
// the first element is lastTone, which is left at the tone of the last element.
Bits Nrzi(const Bits& bits, std::uint8_t& lastTone);

struct AfskOptions {
    int sampleRate = 48000;
    int baud = 1200;
    int markHz = 1200;
    int spaceHz = 2200;
    int amplitude = 8000;        // peak sample value: a quarter of full scale, the level a TNC likes
    int preambleMs = 300;        // flags before each frame, for the receiver to lock on (one at least)
    int closingFlags = 2;        // flags after each frame: a TNC may lose a frame that has only one
    int gapMs = 100;             // silence after each transmission
    int trailingSilenceMs = 500; // at the end of the audio: a TNC holds the last frame without it
};

// Builds audio one transmission at a time: 16-bit signed mono samples, little-endian, with a
// tone phase that runs on without a jump across bits and transmissions.
class AfskModulator {
public:
    explicit AfskModulator(const AfskOptions& options = {});

    // One transmission of one frame (the AX.25 bytes without FCS), then the gap of silence.
    void transmit(QByteArrayView ax25);
    // Silence of ms milliseconds.
    void silence(int ms);
    // The audio so far; the modulator starts over empty.
    QByteArray takeAudio();

    int preambleFlags() const;
    qsizetype samples() const { return audio_.size() / 2; }

private:
    void tone(std::uint8_t tone, int count);
    void sendBits(const Bits& bits);
    void appendSample(int value);

    AfskOptions options_;
    std::vector<std::int16_t> sine_; // one cycle, sampleRate entries
    QByteArray audio_;
    int phase_ = 0;    // of the tone, in 1/sampleRate of a cycle
    int bitClock_ = 0; // sample fraction carried between bits, in 1/baud of a sample
    std::uint8_t lastTone_ = Mark;
};

// Audio of every frame as a transmission of its own, then the trailing silence.
QByteArray AfskAudio(const std::vector<QByteArray>& ax25Frames, const AfskOptions& options = {});

// The 44-byte header of a WAV file that holds dataBytes bytes of these samples.
QByteArray WavHeader(qsizetype dataBytes, const AfskOptions& options = {});

} // namespace corvane::radiotools
