#pragma once
#include <array>

#include "records/run_state.h"

// Follows one curve from a classified start of the grid scan until it leaves the box
// or reaches the real axis (or makes no progress, or reaches kTraceStepLimit steps:
// both end it as at the box).
void TraceCurve(RunState& r);

// The parts of a trace, in the order TraceCurve runs them.

// Start of a curve: startPoint, secondPoint by startKind, startDirection, tracePoint
// at the grid point, pi, azimuth and polarAngle.
void StartTrace(RunState& r);
// azimuth and polarAngle of trace.startDirection.
void SetStartAngles(RunState& r);

// The 40 offsets, in degrees, of a candidate direction from the current one: -1, then
// each the single-precision sum of the one before and 0.05f, while at most 1.
std::array<Single, 40> CandidateOffsets();

// One candidate at trace.azimuthOffset, trace.polarOffset: its direction wrapped and
// folded, its step length into search.fTolerance, its point evaluated (eval), its
// candidateF and residual; it becomes nextPoint when strictly better than bestResidual.
void ExamineCandidate(RunState& r);

enum class TraceEnd { None, RealAxis, Box };
// One step: the 1,600 candidates, the refinement, the two ends (a step that makes no
// progress ends as at the box), the drawing, the storing and the advance.
TraceEnd TraceStep(RunState& r);
