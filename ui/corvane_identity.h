#pragma once

// Who makes the program, as the about box names them.
namespace corvane::identity {

inline constexpr char Credit[] = "For the Corvane ground stations";
inline constexpr char CallSign[] = "N0CALL";
inline constexpr char Homepage[] = "www.example.org";
inline constexpr char EMail[] = "n0call@example.org";

} // namespace corvane::identity
