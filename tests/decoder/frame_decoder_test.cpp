/*
 * Tests DecodeFrame on single frames and the FrameStore that keeps them. Decode passes one frame
 * to DecodeFrame with a fresh store whose Calibrator uses Table, then returns the verdict and that
 * store. The tests cover which addresses and type bytes are stored, ignored or malformed, the time
 * field, the calibrated value of each triple, the frame kind chosen from the length, and which
 * channels each frame carried. A final test fills a store with 70000 frames and clears it. Stored
 * frames are numbered from 1.
 */
#include "frame_builder.h"
#include "frame_decoder.h"

#include <QByteArray>
#include <QDateTime>

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

using namespace corvane::testing;

// Calibration: channel c reads A0 = c, A1 = 1 (so a value tells which raw it came from).
CalibTable Table() {
    CalibTable t;
    for (int c = 0; c < ChannelSlots; ++c) {
        // A value is 1000·c + raw; for example, channel 5 at raw 0x1234 (4660) gives 9660.
        t[std::size_t(c)].A0 = c * 1000;
        t[std::size_t(c)].A1 = 1;
    }
    return t;
}

struct Decoded {
    FrameVerdict verdict;
    FrameStore store;
};

Decoded Decode(const QByteArray& frame) {
    // Each decode starts with an empty store, so count is 1 for a stored frame and 0 otherwise.
    // Ignored only fills the field until DecodeFrame sets it.
    Decoded d{FrameVerdict::Ignored, FrameStore(Calibrator(Table()))};
    d.verdict =
        DecodeFrame(reinterpret_cast<const std::uint8_t*>(frame.constData()), int(frame.size()), d.store);
    return d;
}

TEST(FrameDecoder, FrameLengthsCountTypeByteAndClosingFend) {
    EXPECT_EQ(Frame(Triples(55)).size(), ShortFrameLen);
    EXPECT_EQ(Frame(Triples(78)).size(), FullFrameLen);
}

// The address bytes of "TLMI-1" and "PACB-1" as they stand on the air: each character shifted
// left by one bit, blank-padded, and the SSID in bits 1 to 4 of the last byte.
TEST(FrameDecoder, AddressesOnTheAirAreTheTelemetryCalls) {
    const QByteArray addresses =
        QByteArray::fromHex("A8989A92404062") + QByteArray::fromHex("A0828684404062");
    // The 14 address bytes begin at offset 1, after the type byte, so offset 14 is the last byte
    // of the source address.
    QByteArray frame = Frame(Triples(78));
    frame.replace(1, addresses.size(), addresses);
    EXPECT_EQ(Decode(frame).verdict, FrameVerdict::Stored);
    frame[14] = char(0x60); // the source's SSID 0: "PACB"
    EXPECT_EQ(Decode(frame).verdict, FrameVerdict::Ignored);
    frame[14] = char(0x7E); // SSID 15 with the unused bits set: "PACB-15"
    EXPECT_EQ(Decode(frame).verdict, FrameVerdict::Ignored);
    frame[14] = char(0xE3); // SSID 1 with the top bit and bit 0 set, which are not read
    EXPECT_EQ(Decode(frame).verdict, FrameVerdict::Stored);
}

struct AcceptCase {
    const char* name;
    QByteArray frame;
    FrameVerdict verdict;
};

class FrameAcceptance : public ::testing::TestWithParam<AcceptCase> {};

// Only a Stored verdict adds a row to the store; Ignored and Malformed add none.
TEST_P(FrameAcceptance, KeepsOnlyTelemetry) {
    const Decoded d = Decode(GetParam().frame);
    EXPECT_EQ(d.verdict, GetParam().verdict);
    EXPECT_EQ(d.store.count(), GetParam().verdict == FrameVerdict::Stored ? 1u : 0u);
}

// Type byte 9 is ignored, while 0x10 is accepted. Lower-case calls are rejected and a leading
// blank is trimmed. The 17-byte packet of another station is Ignored, while a 20-byte telemetry
// packet is Malformed, so addresses are checked before the length needed for the time.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameAcceptance,
    ::testing::Values(
        AcceptCase{"Full", Frame(Triples(78)), FrameVerdict::Stored},
        AcceptCase{"TypeByte9", Frame(Triples(78), 0, 9), FrameVerdict::Ignored},
        AcceptCase{"OtherTypeByte", Frame(Triples(78), 0, 0x10), FrameVerdict::Stored},
        AcceptCase{"DestinationSsid0", Frame(Triples(78), 0, 0, "TLMI", 0), FrameVerdict::Ignored},
        AcceptCase{"SourceSsid2", Frame(Triples(78), 0, 0, "TLMI", 1, "PACB", 2), FrameVerdict::Ignored},
        AcceptCase{"LowerCaseCall", Frame(Triples(78), 0, 0, "tlmi"), FrameVerdict::Ignored},
        AcceptCase{"OtherStation", Frame(Triples(3), 0, 0, "APRS", 0, "N0CALL", 7), FrameVerdict::Ignored},
        AcceptCase{"LeadingBlankTrimmed", Frame(Triples(78), 0, 0, " TLMI"), FrameVerdict::Stored},
        AcceptCase{"NoTriplesStillStored", Frame({}), FrameVerdict::Stored},
        AcceptCase{"TooShortForTime", Frame({}).left(20) + QByteArray(1, char(0xC0)),
                   FrameVerdict::Malformed},
        AcceptCase{"TooShortForAddresses", QByteArray::fromHex("00a898c0"), FrameVerdict::Malformed},
        AcceptCase{"OtherStationShortPacket",
                   Frame({}, 0, 0, "CQ", 0, "N0CALL", 0).left(17) + QByteArray(1, char(0xC0)),
                   FrameVerdict::Ignored}),
    [](const auto& info) { return std::string(info.param.name); });

// The time is read as unsigned 32-bit little-endian, so values with the top bit set, such as
// 0x80000000 and 0xFFFFFFFF, come back unchanged.
TEST(FrameDecoder, TimeIsUnsignedLittleEndian) {
    const Decoded d = Decode(Frame(Triples(78), 0x4AC9AB22u));
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(d.store.time(1), Qt::UTC),
              QDateTime(QDate(2009, 10, 5), QTime(8, 15, 30), Qt::UTC));
    for (std::uint32_t t : {0x80000000u, 0xFFFFFFFFu})
        EXPECT_EQ(Decode(Frame(Triples(78), t)).store.time(1), t);
}

struct ValueCase {
    const char* name;
    QByteArray frame;
    int channel;
    double value;
};

class FrameValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(FrameValues, CalibratesEachTriple) {
    const Decoded d = Decode(GetParam().frame);
    ASSERT_EQ(d.store.count(), 1u);
    EXPECT_EQ(d.store.value(1, GetParam().channel), GetParam().value);
}

// In full frames, channel 1 at raw 0 and channel 2 at raw 4095 store 0 instead of A0 + raw. The
// same raws in short frames are calibrated, for example 1000 for channel 1 at 0. Short frames
// leave channels past 54 at 0, and a frame of 60 triples stores zeros.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameValues,
    ::testing::Values(ValueCase{"RawLowByteFirst", Frame(Triples(78, {{5, 0x1234}})), 5, 5000 + 4660},
                      ValueCase{"FullChannel2At4095IsZero", Frame(Triples(78, {{2, 4095}})), 2, 0},
                      ValueCase{"FullChannel1At0IsZero", Frame(Triples(78, {{1, 0}})), 1, 0},
                      ValueCase{"FullChannel1At4094", Frame(Triples(78, {{1, 4094}})), 1, 1000 + 4094},
                      ValueCase{"FullChannel3At4095", Frame(Triples(78, {{3, 4095}})), 3, 3000 + 4095},
                      ValueCase{"FullChannel0At0", Frame(Triples(78, {{0, 0}})), 0, 0},
                      ValueCase{"ShortChannel1At0IsA0", Frame(Triples(55, {{1, 0}})), 1, 1000},
                      ValueCase{"ShortChannel2At4095", Frame(Triples(55, {{2, 4095}})), 2, 2000 + 4095},
                      ValueCase{"ShortLeavesChannel60AtZero", Frame(Triples(55)), 60, 0},
                      ValueCase{"FullLastChannel", Frame(Triples(78)), 77, 77000 + 177},
                      ValueCase{"OtherLengthKeepsZeros", Frame(Triples(60)), 5, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameDecoder, DuplicateChannelKeepsTheLaterTriple) {
    std::vector<Triple> t = Triples(78);
    // Both triples name channel 7, and the later one (raw 2) wins: 7000 + 2.
    t[20] = {7, 1};
    t[40] = {7, 2};
    EXPECT_EQ(Decode(Frame(t)).store.value(1, 7), 7002);
}

// Channels 78 to 255 have no row and no CSV column: their triples are not kept, and they take
// nothing from the shown channels.
TEST(FrameDecoder, ChannelsAbove77AreNotKept) {
    std::vector<Triple> t = Triples(78);
    // These replace the triples of channels 10 to 12, so those channels are not carried and read
    // 0. Channel 13 keeps 13000 + 113, and the frame stays Full because its length is unchanged.
    t[10] = {129, 5};
    t[11] = {130, 6};
    t[12] = {78, 7};
    const Decoded d = Decode(Frame(t));
    EXPECT_EQ(d.store.value(1, 10), 0);
    EXPECT_EQ(d.store.value(1, 11), 0);
    EXPECT_EQ(d.store.value(1, 12), 0);
    EXPECT_EQ(d.store.value(1, 13), 13113);
    EXPECT_EQ(d.store.kind(1), FrameKind::Full);
}

struct KindCase {
    const char* name;
    int triples; // 0: a frame of 200 bytes
    FrameKind kind;
};

class FrameKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(FrameKinds, FollowTheFramesLength) {
    // triples 0 pads a 59-triple frame to 200 bytes, a length that is neither short nor full.
    const QByteArray frame =
        GetParam().triples ? Frame(Triples(GetParam().triples)) : Padded(Frame(Triples(59)), 200);
    EXPECT_EQ(Decode(frame).store.kind(1), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameKinds,
                         ::testing::Values(KindCase{"Short", 55, FrameKind::Short},
                                           KindCase{"Full", 78, FrameKind::Full},
                                           KindCase{"Length200", 0, FrameKind::Other}),
                         [](const auto& info) { return std::string(info.param.name); });

// Which channels a frame carried is kept: the window greys the rows of the others.
TEST(FrameDecoder, KeepsWhichChannelsEachFrameCarried) {
    std::vector<Triple> shortTriples = Triples(55);
    // This replaces channel 3, so the short frame carries channels 0 to 54 except 3, plus 70.
    shortTriples[3] = {70, 9}; // a short frame may carry any channel
    const Decoded shortFrame = Decode(Frame(shortTriples));
    // Raw 0 and 4095 still count as carried, though their values are stored as 0.
    const Decoded full = Decode(Frame(Triples(78, {{1, 0}, {2, 4095}})));
    const Decoded other = Decode(Padded(Frame(Triples(59)), 200));
    for (int c = 0; c < ShownChannels; ++c) {
        EXPECT_EQ(shortFrame.store.carries(1, c), c != 3 && (c <= 54 || c == 70)) << c;
        EXPECT_TRUE(full.store.carries(1, c)) << "a sensor limit is carried too: " << c;
        EXPECT_FALSE(other.store.carries(1, c)) << c;
    }
    EXPECT_EQ(full.store.value(1, 1), 0);
    EXPECT_EQ(full.store.value(1, 2), 0);
}

TEST(FrameDecoder, Length200FrameStoresItsTimeOnly) {
    // The 200-byte frame keeps its time and kind, but every shown value stays 0.
    const QByteArray frame = Padded(Frame(Triples(59), 1234), 200);
    ASSERT_EQ(frame.size(), 200);
    const Decoded d = Decode(frame);
    ASSERT_EQ(d.store.count(), 1u);
    EXPECT_EQ(d.store.time(1), 1234u);
    EXPECT_EQ(d.store.kind(1), FrameKind::Other);
    double values[ShownChannels];
    d.store.values(1, values);
    for (double v : values)
        EXPECT_EQ(v, 0);
}

TEST(FrameStore, KeepsEveryFrameBeyondOldLimits) {
    FrameStore store{Calibrator(Table())};
    // Every third frame is Other and the rest alternate Full and Short. Index 65537 is Short, and
    // its uint16_t(i) wraps to 1, giving 77001. Index Frames − 1 = 69999 is a multiple of 3 and
    // reads 0.
    constexpr std::size_t Frames = 70000; // beyond 1000, 32767 and several chunks of either kind
    for (std::size_t i = 1; i <= Frames; ++i) {
        if (i % 3 == 0) {
            store.appendOther(std::uint32_t(i));
            continue;
        }
        FrameReadings& r =
            store.appendReadings(std::uint32_t(i), i % 3 == 1 ? FrameKind::Full : FrameKind::Short);
        // Each new readings row starts with no channel carried, even when its chunk is reused.
        EXPECT_FALSE(r.carries(77));
        r.setReading(77, std::uint16_t(i));
    }
    ASSERT_EQ(store.count(), Frames);
    for (std::size_t i : {std::size_t(1), std::size_t(1000), std::size_t(16384), std::size_t(16385),
                          std::size_t(32768), std::size_t(65536), std::size_t(65537), Frames - 1}) {
        EXPECT_EQ(store.time(i), i);
        EXPECT_EQ(store.value(i, 77), i % 3 == 0 ? 0.0 : 77000.0 + double(std::uint16_t(i))) << i;
    }
    // After clear the count is 0 and the next row again carries nothing.
    store.clear();
    EXPECT_EQ(store.count(), 0u);
    EXPECT_FALSE(store.appendReadings(1, FrameKind::Full).carries(77)); // a cleared store starts afresh
}

} // namespace
} // namespace corvane
