/*
 * These tests cover the KISS reader's framing. Bytes fed in blocks of any size are cut at FEND,
 * unescaped and handed to a FrameSink as frames that keep their closing FEND. A frame longer than
 * 511 bytes after unescaping is dropped, and all of its bytes are passed through overlong. Collect
 * turns the sink callbacks into values that can be compared, and ReadInBlocks replays a log in
 * blocks of a given size before calling finish. Each parameterised case runs at several block
 * sizes, so a result that changes with the split points fails.
 */
#include "kiss_reader.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// Collects frames as hex ("00 41 42 c0") and counts drops.
class Collect : public FrameSink {
public:
    void frame(const std::uint8_t* buf, int frameLen) override {
        frames.push_back(QByteArray(reinterpret_cast<const char*>(buf), frameLen).toHex(' ').toStdString());
    }
    // A drop closes any overlong frame that is open, so each overlong frame becomes one record
    // ended by exactly one drop.
    void dropped() override {
        ++drops;
        if (!overlongOpen.isEmpty()) overlongFrames.push_back(std::exchange(overlongOpen, QByteArray()));
    }
    // If `first` came again in the middle of a frame, the bytes gathered so far would be thrown
    // away and the record would come out short, so the comparison also checks that `first` is set
    // once per frame.
    void overlong(const std::uint8_t* data, std::size_t size, bool first) override {
        if (first) overlongOpen = "<";
        overlongOpen.append(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    std::vector<std::string> frames;
    int drops = 0;
    std::vector<QByteArray> overlongFrames; // each begun with "<"
    // Holds the bytes of the overlong frame still being read, from its first overlong call until
    // the drop that ends it; it is empty otherwise.
    QByteArray overlongOpen;
};

QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// The last block may be shorter than the others; finish reports a frame that the log leaves open
// as a drop.
Collect ReadInBlocks(const QByteArray& log, std::size_t blockSize) {
    KissReader reader;
    Collect sink;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(log.constData());
    for (std::size_t at = 0; at < std::size_t(log.size()); at += blockSize)
        reader.feed(bytes + at, std::min(blockSize, std::size_t(log.size()) - at), sink);
    reader.finish(sink);
    return sink;
}

struct KissCase {
    const char* name;
    QByteArray log;
    // A frame's leading type byte is kept as it is, since the reader does not look at it.
    std::vector<std::string> frames; // each ends with the stored closing FEND
    int drops;
};

class KissFraming : public ::testing::TestWithParam<KissCase> {};

// Every case must come out the same whatever the block boundaries are.
TEST_P(KissFraming, CutsUnescapesAndHandsOver) {
    const KissCase& c = GetParam();
    for (std::size_t block :
         {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(7), std::size_t(1) << 20}) {
        const Collect got = ReadInBlocks(c.log, block);
        EXPECT_EQ(got.frames, c.frames) << "block size " << block;
        EXPECT_EQ(got.drops, c.drops) << "block size " << block;
    }
}

// With 511 bytes the frame is the longest that is kept: 512 bytes, as OversizeDroppedWhole shows,
// or 510 bytes plus two escapes, is dropped.
const std::string Max511(QByteArray(511, 'a').toHex(' ').toStdString() + " c0");

// Bytes before the first FEND, and a log with no FEND at all, give neither frames nor drops. A
// frame still open at the end counts one drop. An FESC followed by anything but TFEND or TFESC is
// lost together with that byte, while a lone TFEND or TFESC stays literal.
INSTANTIATE_TEST_SUITE_P(
    Logs, KissFraming,
    ::testing::Values(
        KissCase{"Plain", Hex("c0004142c0"), {"00 41 42 c0"}, 0},
        KissCase{"EscapedFend", Hex("c000dbdc41c0"), {"00 c0 41 c0"}, 0},
        KissCase{"EscapedFesc", Hex("c000dbdd41c0"), {"00 db 41 c0"}, 0},
        KissCase{"TransposedBytesWithoutEscape", Hex("c000dcddc0"), {"00 dc dd c0"}, 0},
        KissCase{"BytesBeforeFirstFendSkipped", Hex("4142dbdc00c00041c0"), {"00 41 c0"}, 0},
        KissCase{"CutShortAtEnd", Hex("c00041"), {}, 1},
        KissCase{"ClosingFendIsLastByte", Hex("c00041c0"), {"00 41 c0"}, 0},
        KissCase{"SeparateFends", Hex("c00041c0c00042c0"), {"00 41 c0", "00 42 c0"}, 0},
        KissCase{"SharedFend", Hex("c00041c00042c00043c0"), {"00 41 c0", "00 42 c0", "00 43 c0"}, 0},
        KissCase{"EmptyFramesIgnored", Hex("c0c0c0c00041c0c0c0"), {"00 41 c0"}, 0},
        KissCase{"NoFend", Hex("00414243"), {}, 0}, KissCase{"EmptyLog", QByteArray(), {}, 0},
        KissCase{"BadEscapeDropsBothBytes", Hex("c00041db4142c0"), {"00 41 42 c0"}, 0},
        KissCase{"DoubleFescDropsBoth", Hex("c000dbdb41c0"), {"00 41 c0"}, 0},
        KissCase{"BadEscapeDoesNotLeakIntoNextFrame", Hex("c000db41c0dcc0"), {"00 c0", "dc c0"}, 0},
        KissCase{"DanglingEscapeBeforeFend", Hex("c00041dbc00042c0"), {"00 41 c0", "00 42 c0"}, 0},
        KissCase{"DanglingEscapeAtEnd", Hex("c00041db"), {}, 1},
        KissCase{"EscapeStateClearsBetweenFrames", Hex("c000dbc0dcc0"), {"00 c0", "dc c0"}, 0},
        KissCase{"Longest", Hex("c0") + QByteArray(511, 'a') + Hex("c0"), {Max511}, 0},
        KissCase{"OversizeDroppedWhole", Hex("c0") + QByteArray(512, 'a') + Hex("c00041c0"), {"00 41 c0"}, 1},
        KissCase{
            "OversizeByEscapes", Hex("c0") + QByteArray(510, 'a') + Hex("dbdcdbdcc00042c0"), {"00 42 c0"}, 1},
        KissCase{"EscapesCountAfterUnescaping",
                 Hex("c0") + QByteArray(509, 'a') + Hex("dbdcdbddc0"),
                 {QByteArray(509, 'a').toHex(' ').toStdString() + " c0 db c0"},
                 0},
        KissCase{"OversizeCutShort", Hex("c0") + QByteArray(600, 'a'), {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct OverlongCase {
    const char* name;
    QByteArray log;
    std::vector<QByteArray> overlong; // each frame too long to keep, unescaped, whole
};

class OverlongFrames : public ::testing::TestWithParam<OverlongCase> {};

// A frame too long to keep is dropped, and its bytes all come through for a recorder, whatever
// the blocks the stream arrives in.
TEST_P(OverlongFrames, ComeThroughWholeAndAreDropped) {
    for (std::size_t block :
         {std::size_t(1), std::size_t(2), std::size_t(7), std::size_t(100), std::size_t(1) << 20}) {
        const Collect got = ReadInBlocks(GetParam().log, block);
        std::vector<QByteArray> expected;
        for (const QByteArray& f : GetParam().overlong)
            expected.push_back("<" + f);
        EXPECT_EQ(got.overlongFrames, expected) << "block size " << block;
        // Each overlong frame accounts for exactly one drop, and a 511-byte frame is not overlong
        // at all.
        EXPECT_EQ(got.drops, int(GetParam().overlong.size())) << "block size " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Logs, OverlongFrames,
    ::testing::Values(
        OverlongCase{
            "OneByteTooMany", Hex("c0") + QByteArray(512, 'a') + Hex("c00041c0"), {QByteArray(512, 'a')}},
        OverlongCase{"EscapesInside",
                     Hex("c0") + QByteArray(300, 'b').repeated(2) + Hex("dbdcdbddc0"),
                     {QByteArray(600, 'b') + Hex("c0db")}},
        OverlongCase{"Huge", Hex("c0") + QByteArray(100000, 'x') + Hex("c0"), {QByteArray(100000, 'x')}},
        OverlongCase{"CutShortAtTheEnd", Hex("c0") + QByteArray(600, 'a'), {QByteArray(600, 'a')}},
        OverlongCase{"TwoInARow",
                     Hex("c0") + QByteArray(520, 'a') + Hex("c0") + QByteArray(530, 'c') + Hex("c0"),
                     {QByteArray(520, 'a'), QByteArray(530, 'c')}},
        OverlongCase{"LongestIsNone", Hex("c0") + QByteArray(511, 'a') + Hex("c0"), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KissReader, NoByteOfAnEarlierFrameInALaterOne) {
    // A long frame, then a short one: the short one must not carry the long one's tail.
    const QByteArray log = Hex("c0") + QByteArray(300, 'x') + Hex("c000c0");
    // A 300-byte frame read in 64-byte blocks fills the buffer well past the two bytes of the next
    // frame, so any stale byte would show.
    const Collect got = ReadInBlocks(log, 64);
    ASSERT_EQ(got.frames.size(), 2u);
    EXPECT_EQ(got.frames[1], "00 c0");
}

TEST(KissReader, ResetStartsBetweenFrames) {
    KissReader reader;
    Collect sink;
    const QByteArray first = Hex("c00041db");
    reader.feed(reinterpret_cast<const std::uint8_t*>(first.constData()), std::size_t(first.size()), sink);
    // The feed stopped right after an FESC inside an open frame.
    EXPECT_TRUE(reader.midFrame());
    reader.reset();
    EXPECT_FALSE(reader.midFrame());
    // After the reset the reader is outside any frame, so the leading dc is skipped as a byte
    // before the first FEND rather than completing the escape. The abandoned frame counts no drop.
    const QByteArray second = Hex("dcc00042c0");
    reader.feed(reinterpret_cast<const std::uint8_t*>(second.constData()), std::size_t(second.size()), sink);
    reader.finish(sink);
    EXPECT_EQ(sink.frames, std::vector<std::string>{"00 42 c0"});
    EXPECT_EQ(sink.drops, 0);
}

} // namespace
} // namespace corvane
