#pragma once
// The candidates of a trace step: their layout, their directions and their step
// lengths, as the plain step (ExamineCandidate) and the sweep done ahead both take them.
#include <array>

#include "records/run_state.h"

// A step examines every pair of kOffsets offsets, the azimuth's in the outer loop: the
// offsets -1, -0.95, ... 1 degrees (CandidateOffsets), the last one at kLastOffset.
inline constexpr int kOffsets = 40;
inline constexpr int kLastOffset = kOffsets - 1;
inline constexpr int kCandidates = kOffsets * kOffsets;

// bestResidual at the start of each step: a candidate becomes nextPoint when its
// residual is below it.
inline constexpr float kInitialBestResidual = 100000000.0f;
// A step refines its chosen point when |cos| of the last candidate's polar angle is
// above this (the step is then not almost level).
inline constexpr float kRefineCosine = 0.2f;

// The kOffsets offsets, in degrees, of a candidate direction from the current one: -1,
// then each the single-precision sum of the one before and 0.05f, while at most 1.
std::array<Single, kOffsets> CandidateOffsets();

// A candidate's offset in radians, as its direction's expression forms it: pi * offset
// / 180, not rounded.
inline Ext OffsetAngle(Single offset, Single pi) { return pi * offset / 180; }

// The candidate's azimuth, wrapped into -pi .. pi.
inline Single CandidateAzimuth(Single azimuth, Ext offsetAngle, Single pi)
{
    Single candidate = azimuth + offsetAngle;
    if (candidate < -pi)
        candidate = candidate + 2 * pi;
    if (candidate > pi)
        candidate = candidate - 2 * pi;
    return candidate;
}

// The candidate's polar angle, folded into 0 .. pi (its azimuth unchanged).
inline Single CandidatePolar(Single polarAngle, Ext offsetAngle, Single pi)
{
    Single candidate = polarAngle + offsetAngle;
    if (candidate < 0)
        candidate = -candidate;
    if (candidate > pi)
        candidate = 2 * pi - candidate;
    return candidate;
}

// The shorter of a step's two lengths.
inline Single QuarterStep(Single fxStep) { return fxStep / 4; }

// The step length: fxStep within about 18 degrees of the f axis, a quarter step
// (quarterStep = QuarterStep(fxStep)) otherwise.
inline Single StepLength(Single fxStep, Single quarterStep, Ext cosPolar)
{
    if (fabsl(cosPolar) < 0.95f)
        return quarterStep;
    return fxStep;
}
