/*
 * Computes the archive's 32-bit frame digest by mixing a 64-bit state, seeded from the size, with
 * each whole 8-byte little-endian word, then the leftover bytes, then finishing it.
 */
#include "frame_hash.h"

#include <bit>
#include <cstring>

namespace corvane {

namespace {

// The bytes as a little-endian word, whatever the machine's byte order.
std::uint64_t LittleEndianWord(const std::uint8_t* bytes, std::size_t size) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < size; ++i)
        word |= std::uint64_t(bytes[i]) << (8 * i);
    return word;
}

std::uint64_t MixIn(std::uint64_t state, std::uint64_t word) {
    const std::uint64_t k = std::rotl(word * 0x87C37B91114253D5u, 31);
    return std::rotl(state ^ k, 27) * 0x4CF5AD432745937Fu;
}

} // namespace

std::int32_t FrameHash(const std::uint8_t* bytes, std::size_t size) {
    std::uint64_t state = 0x9E3779B97F4A7C15u ^ (std::uint64_t(size) * 0xFF51AFD7ED558CCDu);
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8)
        state = MixIn(state, LittleEndianWord(bytes + at, 8));
    // This runs even when no bytes are left. For 16 bytes, two whole words go in and then the
    // empty tail as word 0.
    state = MixIn(state, LittleEndianWord(bytes + at, size - at));
    state ^= state >> 33;
    state *= 0xFF51AFD7ED558CCDu;
    state ^= state >> 33;
    state *= 0xC4CEB9FE1A85EC53u;
    state ^= state >> 33;
    return std::int32_t(std::uint32_t(state >> 32));
}

} // namespace corvane
