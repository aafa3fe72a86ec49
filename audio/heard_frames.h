#pragma once

#include "atest_output.h"

#include <vector>

namespace corvane {

// Two runs that hear one transmission report it at nearly the same place; the same bytes farther
// apart are a frame sent again.
constexpr qint64 SameTransmissionMs = 1500;

// The frames of every run in the order they were heard, each transmission once: a frame whose
// bytes another run heard within SameTransmissionMs is the same transmission (kept at the earlier
// place). Frames one run heard twice stay two.
std::vector<HeardFrame> MergeHeard(std::vector<HeardFrame> frames);

} // namespace corvane
