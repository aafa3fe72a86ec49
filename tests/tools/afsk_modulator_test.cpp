// The AFSK modulator, layer by layer: the frame check sequence, bit stuffing, HDLC framing, NRZI
// and the samples. Expected values are worked out by hand or taken from published check values.

#include "afsk_modulator.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::radiotools {
namespace {

std::string BitText(const Bits& bits) {
    std::string text;
    for (const std::uint8_t b : bits)
        text += char('0' + b);
    return text;
}

struct FcsCase {
    const char* name;
    QByteArray bytes;
    std::uint16_t fcs;
};

class FcsValues : public ::testing::TestWithParam<FcsCase> {};

TEST_P(FcsValues, MatchTheCheckValue) {
    EXPECT_EQ(Fcs(GetParam().bytes), GetParam().fcs);
}

INSTANTIATE_TEST_SUITE_P(Crc16Ccitt, FcsValues,
                         ::testing::Values(
                             // The published check value of this CRC variant (CRC-16/X-25).
                             FcsCase{"CheckString", QByteArray("123456789"), 0x906E},
                             FcsCase{"Empty", QByteArray(), 0x0000},
                             FcsCase{"OneLetter", QByteArray("A"), 0xA3F5},
                             FcsCase{"FendFesc", QByteArray::fromHex("c0db"), 0xADB3}),
                         [](const auto& info) { return std::string(info.param.name); });

// A receiver runs the CRC over the frame and its FCS together; for a good frame the register
// ends at 0xF0B8 whatever the frame, so the complemented result is 0x0F47. This holds only when
// the FCS is appended low byte first.
TEST(WithFcs, AppendsTheFcsLowByteFirst) {
    EXPECT_EQ(WithFcs("123456789").toHex(), "3132333435363738396e90");
    for (const QByteArray& frame : {QByteArray("A"), QByteArray::fromHex("c0dbc0"), QByteArray(300, '\x7E')})
        EXPECT_EQ(Fcs(WithFcs(frame)), 0x0F47) << frame.toHex().toStdString();
}

struct StuffCase {
    const char* name;
    QByteArray bytes;
    const char* bits;
};

class Stuffing : public ::testing::TestWithParam<StuffCase> {};

TEST_P(Stuffing, InsertsAZeroAfterFiveOnes) {
    EXPECT_EQ(BitText(StuffedBits(GetParam().bytes)), GetParam().bits);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Stuffing,
    ::testing::Values(StuffCase{"Zero", QByteArray::fromHex("00"), "00000000"},
                      StuffCase{"LeastSignificantBitFirst", QByteArray::fromHex("01"), "10000000"},
                      StuffCase{"FourOnesUntouched", QByteArray::fromHex("0f"), "11110000"},
                      StuffCase{"AllOnes", QByteArray::fromHex("ff"), "111110111"},
                      StuffCase{"FlagInData", QByteArray::fromHex("7e"), "011111010"},
                      StuffCase{"RunAcrossBytes", QByteArray::fromHex("f001"), "00001111100000000"},
                      StuffCase{"CountRestartsAfterStuffedZero", QByteArray::fromHex("ffff"),
                                "1111101111101111101"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HdlcFrame, FlagsFrameAndFcs) {
    // "123456789" with FCS 6E 90: no run of five 1s, so nothing is stuffed.
    EXPECT_EQ(BitText(HdlcFrame("123456789", 1, 1)),
              "01111110"
              "1000110001001100110011000010110010101100011011001110110000011100100111000111011000001001"
              "01111110");
    EXPECT_EQ(BitText(HdlcFrame("", 3, 2)), "011111100111111001111110"
                                            "0000000000000000"
                                            "0111111001111110");
}

TEST(HdlcFrame, StuffsTheFcsToo) {
    // "A" has FCS A3F5, sent F5 A3: the four 1s that end F5 and the first 1 of A3 make five.
    EXPECT_EQ(BitText(HdlcFrame("A", 0, 0)), "10000010"
                                             "101011111"
                                             "0"
                                             "1000101");
}

struct NrziCase {
    const char* name;
    const char* bits;
    std::uint8_t toneBefore;
    const char* tones;
    std::uint8_t toneAfter;
};

class NrziCoding : public ::testing::TestWithParam<NrziCase> {};

TEST_P(NrziCoding, ZeroChangesTheTone) {
    const NrziCase& c = GetParam();
    Bits bits;
    for (const char* p = c.bits; *p; ++p)
        bits.push_back(std::uint8_t(*p - '0'));
    std::uint8_t tone = c.toneBefore;
    EXPECT_EQ(BitText(Nrzi(bits, tone)), c.tones);
    EXPECT_EQ(tone, c.toneAfter);
}

INSTANTIATE_TEST_SUITE_P(Bits, NrziCoding,
                         ::testing::Values(NrziCase{"FromMark", "1100101", Mark, "1101100", Space},
                                           NrziCase{"FromSpace", "1100101", Space, "0010011", Mark},
                                           NrziCase{"FlagFromMark", "01111110", Mark, "00000001", Mark},
                                           NrziCase{"Empty", "", Space, "", Space}),
                         [](const auto& info) { return std::string(info.param.name); });

std::int16_t Sample(const QByteArray& audio, qsizetype index) {
    return std::int16_t(std::uint8_t(audio[2 * index]) | std::uint8_t(audio[2 * index + 1]) << 8);
}

// "123456789": 45 preamble flags (300 ms at 1200 baud), 88 frame bits, 2 closing flags, 40
// samples a bit; then 100 ms gap and 500 ms trailing silence at 48 kHz.
constexpr qsizetype FrameSamples = (45 * 8 + 88 + 2 * 8) * 40;
constexpr qsizetype SilentSamples = 4800 + 24000;

TEST(AfskAudio, LengthIsBitsAndSilence) {
    const QByteArray audio = AfskAudio({"123456789"});
    EXPECT_EQ(audio.size(), 2 * (FrameSamples + SilentSamples));
    EXPECT_EQ(AfskAudio({"123456789", "123456789"}).size(), 2 * (2 * FrameSamples + 4800 + SilentSamples));
    EXPECT_EQ(AfskAudio({}).size(), 2 * 24000);
}

TEST(AfskAudio, EndsInSilenceAfterTheLastBit) {
    const QByteArray audio = AfskAudio({"123456789"});
    for (qsizetype i = FrameSamples; i < FrameSamples + SilentSamples; ++i)
        ASSERT_EQ(Sample(audio, i), 0) << "sample " << i;
    // Three samples before the silence: still the last flag's tone.
    EXPECT_NE(Sample(audio, FrameSamples - 3), 0);
}

// The first flag is 0 1 1 1 1 1 1 0: its first bit turns the tone to space (2200 Hz) for seven
// bits, its last bit to mark (1200 Hz) from sample 280. Samples: round(8000 sin(phase)); at the
// change of tone the mark goes on from the phase where the space left off, 40000 of 48000.
TEST(AfskAudio, TonesWithContinuousPhase) {
    const QByteArray audio = AfskAudio({"123456789"});
    const std::int16_t space[] = {0, 2272, 4357, 6083, 7308};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Sample(audio, i), space[i]) << "sample " << i;
    EXPECT_EQ(Sample(audio, 39), -7779);
    EXPECT_EQ(Sample(audio, 279), -7779);
    EXPECT_EQ(Sample(audio, 280), -6928); // phase 40000, where the space left it
    EXPECT_EQ(Sample(audio, 281), -6217); // 41200: a mark step of 1200
    EXPECT_EQ(Sample(audio, 282), -5353);
}

TEST(AfskAudio, SameFramesSameSamplesWithinTheAmplitude) {
    const std::vector<QByteArray> frames = {QByteArray::fromHex("c0dbc0"), QByteArray(200, '\xFF')};
    const QByteArray audio = AfskAudio(frames);
    EXPECT_EQ(audio, AfskAudio(frames));
    int peak = 0;
    for (qsizetype i = 0; i < audio.size() / 2; ++i)
        peak = std::max(peak, std::abs(int(Sample(audio, i))));
    EXPECT_EQ(peak, 8000);
}

// 44100 / 1200 = 36.75 samples a bit. "A" with no preamble still has the one flag that opens
// it: 8 flag bits and 25 frame bits (see StuffsTheFcsToo), 33 x 36.75 = 1212.75 samples; the
// fraction is carried, so two such frames take 2425.5, that is 2425.
TEST(AfskAudio, BitsKeepTheirRateWhenTheRateIsNotAMultiple) {
    AfskOptions options;
    options.sampleRate = 44100;
    options.preambleMs = 0;
    options.closingFlags = 0;
    options.gapMs = 0;
    AfskModulator modulator(options);
    modulator.transmit("A");
    EXPECT_EQ(modulator.samples(), 1212);
    modulator.transmit("A");
    EXPECT_EQ(modulator.samples(), 2425);
}

TEST(WavHeader, DescribesSixteenBitMono) {
    EXPECT_EQ(WavHeader(96000).toHex(), "52494646"
                                        "24770100"
                                        "57415645"
                                        "666d7420"
                                        "10000000"
                                        "0100"
                                        "0100"
                                        "80bb0000"
                                        "00770100"
                                        "0200"
                                        "1000"
                                        "64617461"
                                        "00770100");
}

} // namespace
} // namespace corvane::radiotools
