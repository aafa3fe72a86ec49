// The archive's frame digest is part of its file format: every archive's index holds it. These
// values were worked out from the algorithm as its header describes it, by a separate script;
// a change of the digest would make every archive written so far miss its duplicates.

#include "frame_hash.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace corvane {
namespace {

std::int32_t HashOf(const QByteArray& bytes) {
    return FrameHash(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
}

QByteArray Counting(int size) {
    QByteArray bytes(size, 0);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i);
    return bytes;
}

TEST(FrameHash, IsTheDocumentedAlgorithm) {
    EXPECT_EQ(HashOf(QByteArray()), 288514422);
    EXPECT_EQ(HashOf(QByteArray(1, '\0')), -1488430538);
    EXPECT_EQ(HashOf("a"), -1513829021);
    EXPECT_EQ(HashOf("abcdefgh"), -1179518128);   // one whole word
    EXPECT_EQ(HashOf("abcdefghi"), 157892836);    // and a byte left over
    EXPECT_EQ(HashOf(Counting(255)), -769719959); // a full frame's length
    EXPECT_EQ(HashOf(QByteArray(255, char(0xC0))), 720311619);
}

} // namespace
} // namespace corvane
