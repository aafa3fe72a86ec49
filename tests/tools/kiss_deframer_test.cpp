// The test tools' KISS deframer: standard deframing, the same frames however the stream is cut.

#include "kiss_deframer.h"
#include "print_bytes.h"

#include <gtest/gtest.h>

namespace corvane::radiotools {
namespace {

struct Case {
    const char* name;
    const char* stream; // hex
    std::vector<const char*> frames;
    // The count of bytes of an unfinished frame held after the stream ends.
    qsizetype pending;
    int badEscapes;
};

std::vector<QByteArray> Hex(const std::vector<const char*>& frames) {
    std::vector<QByteArray> out;
    out.reserve(frames.size());
    for (const char* f : frames)
        out.push_back(QByteArray::fromHex(f));
    return out;
}

class Deframing : public ::testing::TestWithParam<Case> {};

// A second take right after the first must be empty: take hands over the frames and clears them.
TEST_P(Deframing, GivesTheFramesUnescaped) {
    const Case& c = GetParam();
    KissDeframer deframer;
    deframer.feed(QByteArray::fromHex(c.stream));
    EXPECT_EQ(deframer.take(), Hex(c.frames));
    EXPECT_EQ(deframer.pending(), c.pending);
    EXPECT_EQ(deframer.badEscapes(), c.badEscapes);
    EXPECT_TRUE(deframer.take().empty()) << "taken frames are forgotten";
}

// Feeds the stream in two parts at every cut from 1 to size - 1 (a 5-byte stream gives cuts 1 to
// 4) and joins the frames of both takes. This checks that escapes and open frames carry across
// feeds. Only the frames are checked here, not pending or badEscapes.
TEST_P(Deframing, SameFramesWhereverTheStreamIsCut) {
    const QByteArray stream = QByteArray::fromHex(GetParam().stream);
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        KissDeframer deframer;
        deframer.feed(stream.left(cut));
        std::vector<QByteArray> frames = deframer.take();
        deframer.feed(stream.mid(cut));
        for (QByteArray& f : deframer.take())
            frames.push_back(f);
        EXPECT_EQ(frames, Hex(GetParam().frames)) << "cut after " << cut << " bytes";
    }
}

// In OpenFrameAtTheEnd, 00 42 43 follow the last FEND, hence 3 pending. In
// BadEscapeDropsBothBytes, DB is followed by 41 rather than DC or DD, so both are dropped, leaving
// 00 42. A FEND right after a FESC still closes the frame.
INSTANTIATE_TEST_SUITE_P(
    Streams, Deframing,
    ::testing::Values(Case{"OneFrame", "c0004142c0", {"004142"}, 0, 0},
                      Case{"EscapedFendAndFesc", "c000dbdc41dbddc0", {"00c041db"}, 0, 0},
                      Case{"TransposedBytesWithoutEscape", "c000dcddc0", {"00dcdd"}, 0, 0},
                      Case{"BytesBeforeTheFirstFendSkipped", "4142c00043c0", {"0043"}, 0, 0},
                      Case{"EmptyFramesSkipped", "c0c0c00041c0c0", {"0041"}, 0, 0},
                      Case{"SharedFend", "c00041c00042c0", {"0041", "0042"}, 0, 0},
                      Case{"OpenFrameAtTheEnd", "c00041c0004243", {"0041"}, 3, 0},
                      Case{"BadEscapeDropsBothBytes", "c000db4142c0", {"0042"}, 0, 1},
                      Case{"FendAfterFescEndsTheFrame", "c00041dbc00042c0", {"0041", "0042"}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane::radiotools
