#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

// The archive's digest of a frame's bytes (type byte first, closing FEND left out). The archive
// finds a frame's stored twin by its satellite time and this digest, then compares the bytes,
// so the digest only has to tell apart the few frames of one second. It is part of the file
// format, kept in every archive's index: it never changes.
//
// The algorithm: a 64-bit state starts as 0x9E3779B97F4A7C15 xor (size * 0xFF51AFD7ED558CCD).
// Each whole 8-byte word w of the bytes (little-endian), then the 0 to 7 bytes left as one
// little-endian word, is mixed in: k = rotl64(w * 0x87C37B91114253D5, 31); state =
// rotl64(state xor k, 27) * 0x4CF5AD432745937F. The state is then finished as MurmurHash3's
// fmix64 does (xor-shift 33, * 0xFF51AFD7ED558CCD, xor-shift 33, * 0xC4CEB9FE1A85EC53,
// xor-shift 33), and its upper 32 bits are the digest, read as a signed 32-bit integer (SQLite
// keeps it in 4 bytes).
std::int32_t FrameHash(const std::uint8_t* bytes, std::size_t size);

} // namespace corvane
