#pragma once
#include <array>

#include "compute/run_state.h"

void TraceCurve(RunState& r);

// The 40 offsets, in degrees, of a candidate direction from the current one: -1, then
// each the single-precision sum of the one before and 0.05f, while at most 1.
std::array<Single, 40> CandidateOffsets();
