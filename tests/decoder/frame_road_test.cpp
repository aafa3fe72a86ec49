// The frame road with KISS timestamp frames: the time a recorder wrote before a frame reaches
// whoever watches the road with that frame, and the timestamp frame itself is no frame of the log.

#include "frame_builder.h"
#include "frame_road.h"
#include "kiss_writer.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace corvane::testing;

// Falls after 2000 and before today, so the road takes it as a time of reception; its eight
// big-endian bytes are the 00 00 01 24 23 c4 81 b2 checked below.
constexpr qint64 Received = 1254730531250; // 2009-10-05 08:15:31.250 UTC

// Builds a whole escaped timestamp frame, with its opening and closing FEND, so that it can be
// joined straight onto other frames to make a stream.
QByteArray Timestamp(qint64 ms) {
    std::string out;
    AppendKissTimestamp(out, ms);
    return QByteArray::fromStdString(out);
}

// One stored frame as the watcher saw it: the index frameStored gave and its time, nullopt when no
// timestamp frame dated it.
struct Seen {
    std::size_t n;
    std::optional<qint64> receivedMs;
};

// Keeps the times both callbacks deliver, in the order they were called; the tests check only the
// stored ones.
class Watcher final : public FrameObserver {
public:
    void frameReceived(const ReceivedFrame& frame) override { received.push_back(frame.receivedMs); }
    void frameStored(std::size_t n, const ReceivedFrame& frame) override {
        stored.push_back({n, frame.receivedMs});
    }
    std::vector<std::optional<qint64>> received;
    std::vector<Seen> stored;
};

struct Fed {
    LogStats stats;
    std::vector<Seen> stored;
    std::size_t count;
};

// Runs a stream through a fresh store and road in feeds of `block` bytes, the last one shorter
// when needed: 13 bytes with block 5 are fed as 5, 5 and 3. The road is started before the first
// feed and finished after the last.
Fed Feed(const QByteArray& stream, std::size_t block = 1 << 20) {
    FrameStore store;
    Watcher watcher;
    FrameRoad road(store, &watcher);
    road.start();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.constData());
    for (std::size_t at = 0; at < std::size_t(stream.size()); at += block)
        road.feed(bytes + at, std::min(block, std::size_t(stream.size()) - at));
    // Finishing settles whatever the last feed left open before the stats and the watcher are
    // read.
    road.finish();
    return {road.stats(), watcher.stored, store.count()};
}

TEST(KissTimestamp, IsCommandNineWithBigEndianMilliseconds) {
    EXPECT_EQ(Timestamp(Received).toHex(' ').toStdString(), "c0 09 00 00 01 24 23 c4 81 b2 c0");
    // FEND and FESC among the time's bytes are escaped like any other.
    EXPECT_EQ(Timestamp(0xC0DB).toHex(' ').toStdString(), "c0 09 00 00 00 00 00 00 db dc db dd c0");
    // The reader is given the frame from its type byte up to and including the closing FEND, ten
    // bytes, with no opening FEND.
    const QByteArray frame = QByteArray::fromHex("090000012423c481b2c0");
    EXPECT_EQ(ReadKissTimestamp(reinterpret_cast<const std::uint8_t*>(frame.constData()), 10), Received);
    // The high nibble 2 is a port number in KISS, and the frame is still read as a timestamp, so
    // only the low nibble selects command 9.
    const QByteArray port2 = QByteArray::fromHex("290000012423c481b2c0");
    EXPECT_EQ(ReadKissTimestamp(reinterpret_cast<const std::uint8_t*>(port2.constData()), 10), Received);
    // A data frame of type 0 with the same bytes is no timestamp.
    const QByteArray data = QByteArray::fromHex("000000012423c481b2c0");
    EXPECT_EQ(ReadKissTimestamp(reinterpret_cast<const std::uint8_t*>(data.constData()), 10), std::nullopt);
    // One byte short of the ten gives nothing, even though every byte that is present is right.
    EXPECT_EQ(ReadKissTimestamp(reinterpret_cast<const std::uint8_t*>(frame.constData()), 9), std::nullopt);
}

struct StampCase {
    const char* name;
    QByteArray stream;
    std::vector<std::optional<qint64>> times; // of the telemetry frames, in order
    LogStats stats;
};

class TimestampFrames : public ::testing::TestWithParam<StampCase> {};

// Feeding one byte and five bytes at a time splits a timestamp frame and the frame it dates across
// feeds; the times must not depend on where the splits fall.
TEST_P(TimestampFrames, DateTheNextFrameOnly) {
    for (std::size_t block : {std::size_t(1), std::size_t(5), std::size_t(1) << 20}) {
        const Fed fed = Feed(GetParam().stream, block);
        std::vector<std::optional<qint64>> times;
        for (const Seen& s : fed.stored)
            times.push_back(s.receivedMs);
        EXPECT_EQ(times, GetParam().times) << "block " << block;
        // The count equals the number of dated or undated telemetry frames, so timestamp frames
        // add nothing to the store.
        EXPECT_EQ(fed.count, GetParam().times.size());
        EXPECT_EQ(fed.stats.stored, GetParam().stats.stored);
        EXPECT_EQ(fed.stats.ignored, GetParam().stats.ignored);
        EXPECT_EQ(fed.stats.dropped, GetParam().stats.dropped);
        EXPECT_EQ(fed.stats.timestamps, GetParam().stats.timestamps);
    }
}

// Full has 78 triples; Other is built with another set of header fields, and the road does not
// store it.
const QByteArray Full = Kiss(Frame(Triples(78)));
const QByteArray Other = Kiss(Frame(Triples(3), 0, 0, "APRS", 0, "N0CALL", 0));

// A time dates only the very next frame of any kind and is spent even when that frame is not
// stored. A second timestamp replaces a pending one, and an implausible one clears it while still
// being counted in the stats. TwoDaysAhead reads the clock as the test runs. A type-9 frame of the
// wrong length is counted with the malformed frames, not as a timestamp.
INSTANTIATE_TEST_SUITE_P(
    Streams, TimestampFrames,
    ::testing::Values(
        StampCase{"EveryFrame",
                  Timestamp(Received) + Full + Timestamp(Received + 1000) + Full,
                  {Received, Received + 1000},
                  {2, 0, 0, 2}},
        StampCase{"NoneAtAll", Full + Full, {std::nullopt, std::nullopt}, {2, 0, 0, 0}},
        StampCase{
            "OnlyTheNextFrame", Timestamp(Received) + Full + Full, {Received, std::nullopt}, {2, 0, 0, 1}},
        StampCase{
            "SpentOnAnotherStationsFrame", Timestamp(Received) + Other + Full, {std::nullopt}, {1, 1, 0, 1}},
        StampCase{"SpentOnAMalformedFrame",
                  Timestamp(Received) + Kiss(QByteArray::fromHex("0001c0")) + Full,
                  {std::nullopt},
                  {1, 0, 1, 1}},
        StampCase{"TheLaterOfTwo",
                  Timestamp(Received) + Timestamp(Received + 5) + Full,
                  {Received + 5},
                  {1, 0, 0, 2}},
        // Line noise that forms an 8-byte frame of type 9 dates nothing: a time before 2000 or
        // more than a day ahead is no time of reception.
        StampCase{"Before2000", Timestamp(946684799999) + Full, {std::nullopt}, {1, 0, 0, 1}},
        StampCase{"AtTheStartOf2000", Timestamp(946684800000) + Full, {946684800000}, {1, 0, 0, 1}},
        StampCase{"Negative", Timestamp(-8580335066508790441) + Full, {std::nullopt}, {1, 0, 0, 1}},
        StampCase{"Year2100", Timestamp(4102444800000) + Full, {std::nullopt}, {1, 0, 0, 1}},
        StampCase{"TwoDaysAhead",
                  Timestamp(QDateTime::currentMSecsSinceEpoch() + 2 * 86400000) + Full,
                  {std::nullopt},
                  {1, 0, 0, 1}},
        StampCase{"NoiseAfterATime", Timestamp(Received) + Timestamp(0) + Full, {std::nullopt}, {1, 0, 0, 2}},
        StampCase{"TimeAfterNoise",
                  Timestamp(0) + Full + Timestamp(Received) + Full,
                  {std::nullopt, Received},
                  {2, 0, 0, 2}},
        StampCase{"WrongLengthIsAnotherFrame",
                  Kiss(QByteArray::fromHex("0900000124c0")) + Full,
                  {std::nullopt},
                  {1, 0, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A stream that ends after a timestamp frame: its time is not kept for the next stream.
TEST(TimestampFrames, DoNotOutliveTheirStream) {
    FrameStore store;
    Watcher watcher;
    FrameRoad road(store, &watcher);
    const QByteArray first = Timestamp(Received), second = Full;
    road.start();
    road.feed(reinterpret_cast<const std::uint8_t*>(first.constData()), std::size_t(first.size()));
    // The stream ends with only a time pending, so nothing is stored yet.
    road.finish();
    // Starting again must forget the time left pending by the first stream, or the frame fed next
    // would be dated with it.
    road.start();
    road.feed(reinterpret_cast<const std::uint8_t*>(second.constData()), std::size_t(second.size()));
    road.finish();
    ASSERT_EQ(watcher.stored.size(), 1u);
    EXPECT_EQ(watcher.stored[0].receivedMs, std::nullopt);
}

} // namespace
} // namespace corvane
