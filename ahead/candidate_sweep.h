#pragma once
// The trace's one hook into the work done ahead (compute/trace.cpp includes nothing else
// of it): the candidate sweep of a step, all its candidates at once on the worker
// threads, and the refinement of its choice done ahead. With work ahead off
// (workAhead()), the trace calls none of these and runs its plain loops.
//
// Order within a step, as TraceStep calls them: SweepCandidates; then, when the step
// refines, TakeRefinedAhead or AddChosenValue and the step's own LevelSearch; then
// ReleaseNextSweep when the trace goes on, or CancelNextSweep when it ends (a fault
// included). Everything they leave in the run's records is what the plain loops leave.
#include <array>

#include "ahead/work_ahead.h"
#include "compute/solvers.h"
#include "compute/trace_directions.h"
#include "records/run_state.h"

// The sweep of a step: the same choice and the same fields as ExamineCandidate for every
// candidate in sweep order. False, with nothing changed, when a candidate would raise a
// fault (or a point could leave the float range): the plain sweep then runs, and raises it.
bool SweepCandidates(RunState& r, const std::array<Single, kOffsets>& offsets);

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
