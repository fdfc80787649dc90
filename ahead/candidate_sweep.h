#pragma once
// The candidate sweep of a trace step, all 1,600 candidates at once on the worker threads,
// with what it leaves for the rest of the step.
#include <array>

#include "records/run_state.h"
#include "compute/solvers.h"

// A candidate's direction, as ExamineCandidate and the sweep take it: the offset in
// radians (pi * offset / 180, not rounded), the azimuth wrapped into -pi .. pi, the polar
// angle folded into 0 .. pi, and the step length (fxStep within about 18 degrees of the f
// axis, quarterStep = fxStep / 4 otherwise).
Ext OffsetAngle(Single offset, Single pi);
Single CandidateAzimuth(Single azimuth, Ext offsetAngle, Single pi);
Single CandidatePolar(Single polarAngle, Ext offsetAngle, Single pi);
Single StepLength(Single fxStep, Single quarterStep, Ext cosPolar);

// The sweep of a step: the same choice and the same fields as ExamineCandidate for every
// candidate in sweep order. False, with nothing changed, when a candidate would raise a
// fault (or a point could leave the float range): the plain sweep then runs, and raises it.
bool SweepCandidates(RunState& r, const std::array<Single, 40>& offsets);

// After a sweep: cos(trace.candidatePolar), as the sweep took it.
Ext CandidatePolarCosine(const RunState& r);
// After a sweep: f at trace.nextPoint, when the sweep chose the point and evaluated it.
void AddChosenValue(const RunState& r, KnownValues& known);
// After a sweep, with the seeds and the level set to nextPoint: the step's refinement as a
// worker did it ahead (eval, solver and the count of evaluations as LevelSearch leaves
// them); false when none was done for this point, and the step refines it itself.
bool TakeRefinedAhead(RunState& r);

// SweepCandidates posts the next step's sweep ahead: its chunks make their directions
// while the step refines. It is released with the point the trace goes on from (a step
// that goes on), or cancelled (a trace that ends; another trace or a fault).
void ReleaseNextSweep(const RunState& r);
void CancelNextSweep();
