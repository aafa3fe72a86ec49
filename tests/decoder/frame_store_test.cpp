// The store keeps raw readings and computes values when they are read: every value must be
// the very double the decoder once stored, bit for bit.

#include "frame_builder.h"
#include "frame_decoder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace corvane {
namespace {

using namespace corvane::testing;

// splitmix64: the same numbers on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % std::uint64_t(n)); }
    // Coefficients of every size the calibration file may hold, of either sign.
    double coefficient() {
        const double mantissa = double(next() >> 11) / double(1ull << 53) - 0.5;
        return std::ldexp(mantissa, below(60) - 40);
    }

private:
    std::uint64_t state_;
};

// The decoder as it stored values before the store kept raw readings: 130 doubles a frame,
// each the calibration polynomial at the raw reading, written out here term by term.
struct ReferenceFrame {
    double value[ChannelSlots] = {};
};

double ReferencePolynomial(const CalibRecord& c, double r) {
    const double r2 = r * r;
    const double r3 = r2 * r;
    const double r4 = r2 * r2;
    const double r5 = r3 * r2;
    return c.A0 + c.A1 * r + c.A2 * r2 + c.A3 * r3 + c.A4 * r4 + c.A5 * r5;
}

ReferenceFrame ReferenceDecode(const std::vector<Triple>& triples, bool full, bool carriesChannels,
                               const CalibTable& calib) {
    ReferenceFrame f;
    if (!carriesChannels) return f;
    for (const Triple& t : triples) {
        if (t.channel >= ChannelSlots) continue;
        if (full && (t.channel == 1 || t.channel == 2) && (t.raw == 0 || t.raw == 4095))
            f.value[t.channel] = 0;
        else
            f.value[t.channel] = ReferencePolynomial(calib[std::size_t(t.channel)], double(t.raw));
    }
    return f;
}

TEST(FrameStoreValues, EveryValueOfARandomLogIsTheDecodersOwnBitForBit) {
    Random random(20091005);
    CalibTable calib;
    for (CalibRecord& row : calib)
        row.A0 = random.coefficient(), row.A1 = random.coefficient(), row.A2 = random.coefficient(),
        row.A3 = random.coefficient(), row.A4 = random.coefficient(), row.A5 = random.coefficient();
    calib[9] = CalibRecord(); // a channel without a row reads 0

    FrameStore store{Calibrator(calib)};
    std::vector<ReferenceFrame> expected;
    for (int k = 0; k < 3000; ++k) {
        const int kind = random.below(3); // full, short, another length
        const int count = kind == 0 ? 78 : kind == 1 ? 55 : 40;
        std::vector<Triple> triples;
        for (int i = 0; i < count; ++i) {
            // Mostly the channel in its place, now and then any channel number (a repeat, one
            // without a row, one above 77 or above 129), and the sensor limits 0 and 4095.
            const int channel = random.below(8) == 0 ? random.below(256) : i;
            const int pick = random.below(10);
            const int raw = pick == 0 ? 0 : pick == 1 ? 4095 : pick == 2 ? 65535 : random.below(65536);
            triples.push_back({channel, raw});
        }
        const QByteArray frame = Frame(triples, std::uint32_t(k));
        ASSERT_EQ(
            DecodeFrame(reinterpret_cast<const std::uint8_t*>(frame.constData()), int(frame.size()), store),
            FrameVerdict::Stored);
        expected.push_back(ReferenceDecode(triples, kind == 0, kind != 2, calib));
    }

    ASSERT_EQ(store.count(), expected.size());
    for (std::size_t n = 1; n <= store.count(); ++n) {
        double values[ShownChannels];
        store.values(n, values);
        for (int c = 0; c < ShownChannels; ++c) {
            const auto want = std::bit_cast<std::uint64_t>(expected[n - 1].value[c]);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(store.value(n, c)), want)
                << "frame " << n << " channel " << c;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(values[c]), want) << "frame " << n << " channel " << c;
        }
    }
    // A channel read over a run of frames (the chart's way) gives the same doubles.
    for (int c = 0; c < ShownChannels; ++c) {
        std::vector<double> column(store.count() - 10);
        store.channelValues(c, 6, column.size(), column.data());
        for (std::size_t i = 0; i < column.size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(column[i]),
                      std::bit_cast<std::uint64_t>(expected[i + 5].value[c]))
                << "frame " << i + 6 << " channel " << c;
    }
}

TEST(FrameStoreValues, KeepTheCoefficientsTheyWereDecodedWith) {
    CalibTable calib;
    calib[5].A1 = 2;
    FrameStore store{Calibrator(calib)};
    store.appendReadings(0, FrameKind::Full).setReading(5, 100);
    calib[5].A1 = 3; // the table changes after the load
    EXPECT_EQ(store.value(1, 5), 200);
}

} // namespace
} // namespace corvane
