#pragma once
#include "compute/trace_directions.h"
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

// One candidate at trace.azimuthOffset, trace.polarOffset: its direction wrapped and
// folded, its step length into search.fTolerance, its point evaluated (eval), its
// candidateF and residual; it becomes nextPoint when strictly better than bestResidual.
void ExamineCandidate(RunState& r);

enum class TraceEnd { None, RealAxis, Box };
// One step: the kCandidates candidates, the refinement, the two ends (a step that makes no
// progress ends as at the box), the drawing, the storing and the advance.
TraceEnd TraceStep(RunState& r);
