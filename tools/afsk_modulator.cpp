/*
 * Turns AX.25 frame bytes into Bell 202 AFSK audio in two stages. The free functions build the bit
 * stream: FCS appended, bits stuffed, flags added, NRZI coded. AfskModulator then renders each
 * NRZI element as samples read from a one-cycle sine table. The tone phase, the bit-clock
 * remainder and the last tone live in the modulator and carry across transmit and silence calls,
 * so consecutive transmissions join without a phase jump. takeAudio empties only the sample buffer
 * and keeps that state. AfskAudio drives one modulator over a list of frames, and WavHeader
 * describes the samples it returns.
 */
#include "afsk_modulator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane::radiotools {

namespace {

// Reflected because bytes are fed least significant bit first, so the register shifts right
// instead of left.
constexpr std::uint16_t FcsPolynomial = 0x8408; // 0x1021 reflected
constexpr std::uint8_t Flag = 0x7E;
// Six 1s in a row occur only in a flag (0x7E). StuffedBits inserts a 0 after five, so frame data
// never looks like a flag.
constexpr int MaxRunOfOnes = 5;
// Largest int16 value; the amplitude is clamped to it so sine samples fit in 16 bits.
constexpr int MaxAmplitude = 32767;

void AppendByteBits(Bits& bits, std::uint8_t byte) {
    for (int i = 0; i < 8; ++i)
        bits.push_back(byte >> i & 1);
}

// Flags go in through AppendByteBits and bypass StuffedBits, so they keep their six 1s.
void AppendFlags(Bits& bits, int count) {
    for (int i = 0; i < count; ++i)
        AppendByteBits(bits, Flag);
}

void AppendLittleEndian(QByteArray& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(char(value >> (8 * i) & 0xFF));
}

} // namespace

std::uint16_t Fcs(QByteArrayView bytes) {
    // With empty input the loop does nothing and the result is ~0xFFFF, which is 0x0000.
    std::uint16_t crc = 0xFFFF;
    for (const char c : bytes) {
        crc ^= std::uint8_t(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? std::uint16_t(crc >> 1 ^ FcsPolynomial) : std::uint16_t(crc >> 1);
    }
    return std::uint16_t(~crc);
}

QByteArray WithFcs(QByteArrayView frame) {
    QByteArray out = frame.toByteArray();
    const std::uint16_t fcs = Fcs(frame);
    out.append(char(fcs & 0xFF)).append(char(fcs >> 8));
    return out;
}

Bits StuffedBits(QByteArrayView bytes) {
    Bits bits;
    // Only a size hint of one stuffed bit per byte; if more bits are stuffed, the vector simply
    // grows.
    bits.reserve(std::size_t(bytes.size()) * 9);
    int ones = 0;
    for (const char c : bytes) {
        for (int i = 0; i < 8; ++i) {
            const std::uint8_t bit = std::uint8_t(c) >> i & 1;
            bits.push_back(bit);
            // The run counter carries across byte boundaries. For 0xFF 0xFF, a 0 goes after the
            // 5th data bit; three 1s remain, and two more from the second byte reach five again.
            // That makes 16 data bits into 18 sent bits so far.
            ones = bit ? ones + 1 : 0;
            if (ones == MaxRunOfOnes) {
                bits.push_back(0);
                ones = 0;
            }
        }
    }
    return bits;
}

Bits HdlcFrame(QByteArrayView ax25, int openingFlags, int closingFlags) {
    Bits bits;
    AppendFlags(bits, openingFlags);
    // The FCS is computed over the unstuffed bytes, and then it is stuffed together with them.
    const Bits body = StuffedBits(WithFcs(ax25));
    bits.insert(bits.end(), body.begin(), body.end());
    AppendFlags(bits, closingFlags);
    return bits;
}

Bits Nrzi(const Bits& bits, std::uint8_t& lastTone) {
    Bits tones;
    tones.reserve(bits.size());
    for (const std::uint8_t bit : bits) {
        if (bit == 0) lastTone = lastTone == Mark ? Space : Mark;
        tones.push_back(lastTone);
    }
    return tones;
}

AfskModulator::AfskModulator(const AfskOptions& options) : options_(options) {
    // Negative amplitudes become 0, which gives silence, and values above full scale become 32767.
    const double amplitude = std::clamp(options_.amplitude, 0, MaxAmplitude);
    // One table entry per sample of a one-hertz cycle, so a tone of f Hz advances f entries per
    // sample. With integer frequencies the phase stays exact.
    sine_.resize(std::size_t(options_.sampleRate));
    for (int i = 0; i < options_.sampleRate; ++i)
        sine_[std::size_t(i)] =
            std::int16_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * i / options_.sampleRate)));
}

// At least the one flag that opens the frame.
int AfskModulator::preambleFlags() const {
    const int bitsTimesThousand = options_.preambleMs * options_.baud;
    // Rounds up to whole flags of 8 bits. At 300 ms and 1200 baud, 360000 / 8000 = 45 flags; at
    // 301 ms, 361200 / 8000 rounds up to 46. At 0 ms it gives 1.
    return std::max(1, (bitsTimesThousand + 8 * 1000 - 1) / (8 * 1000));
}

void AfskModulator::transmit(QByteArrayView ax25) {
    sendBits(HdlcFrame(ax25, preambleFlags(), options_.closingFlags));
    silence(options_.gapMs);
}

void AfskModulator::silence(int ms) {
    // Computed in 64 bits so that a large rate times ms cannot overflow int. At 48000 Hz, 100 ms
    // gives 4800 samples, which is 9600 zero bytes.
    const qint64 count = qint64(options_.sampleRate) * ms / 1000;
    audio_.append(QByteArray(count * 2, '\0'));
}

QByteArray AfskModulator::takeAudio() {
    QByteArray out;
    // The swap leaves audio_ empty while phase_, bitClock_ and lastTone_ keep their values, so
    // later audio continues the same phase.
    out.swap(audio_);
    return out;
}

// Each element lasts sampleRate / baud samples; where that is not a whole number the remainder
// is carried, so that the bits keep the exact rate on average.
void AfskModulator::sendBits(const Bits& bits) {
    audio_.reserve(audio_.size() + qsizetype(bits.size()) * 2 * (options_.sampleRate / options_.baud + 1));
    for (const std::uint8_t t : Nrzi(bits, lastTone_)) {
        // At 44100 Hz and 1200 baud, the four elements get 36, 37, 37 and 37 samples, with
        // remainders 900, 600, 300 and 0. That makes 147 samples, which is 4 × 36.75.
        bitClock_ += options_.sampleRate;
        tone(t, bitClock_ / options_.baud);
        // Only the remainder below baud is kept, so bitClock_ stays under baud between elements.
        bitClock_ %= options_.baud;
    }
}

void AfskModulator::tone(std::uint8_t tone, int count) {
    // The frequency in Hz is the table step per sample. At 48000 Hz, 1200 Hz takes 40 samples per
    // cycle and 2200 Hz about 21.8.
    const int step = tone == Mark ? options_.markHz : options_.spaceHz;
    for (int i = 0; i < count; ++i) {
        appendSample(sine_[std::size_t(phase_)]);
        // phase_ is not reset between elements, so a change of tone continues from the current
        // point of the wave.
        phase_ = (phase_ + step) % options_.sampleRate;
    }
}

void AfskModulator::appendSample(int value) {
    // Through the uint32 cast, a negative sample keeps its two's-complement low two bytes.
    AppendLittleEndian(audio_, std::uint32_t(value), 2);
}

QByteArray AfskAudio(const std::vector<QByteArray>& ax25Frames, const AfskOptions& options) {
    AfskModulator modulator(options);
    for (const QByteArray& frame : ax25Frames)
        modulator.transmit(frame);
    // The trailing silence follows the last frame's own gap, once for the whole audio.
    modulator.silence(options.trailingSilenceMs);
    return modulator.takeAudio();
}

QByteArray WavHeader(qsizetype dataBytes, const AfskOptions& options) {
    constexpr int FormatChunkBytes = 16, Pcm = 1, Channels = 1, BytesPerSample = 2;
    QByteArray h("RIFF");
    // The RIFF size counts everything after its own 8 bytes: 36 more header bytes plus the data.
    AppendLittleEndian(h, std::uint32_t(36 + dataBytes), 4);
    h.append("WAVEfmt ");
    AppendLittleEndian(h, FormatChunkBytes, 4);
    AppendLittleEndian(h, Pcm, 2);
    AppendLittleEndian(h, Channels, 2);
    AppendLittleEndian(h, std::uint32_t(options.sampleRate), 4);
    // Byte rate: 48000 samples of 2 bytes give 96000 per second.
    AppendLittleEndian(h, std::uint32_t(options.sampleRate * BytesPerSample), 4);
    AppendLittleEndian(h, BytesPerSample, 2);
    AppendLittleEndian(h, 8 * BytesPerSample, 2);
    h.append("data");
    AppendLittleEndian(h, std::uint32_t(dataBytes), 4);
    return h;
}

} // namespace corvane::radiotools
