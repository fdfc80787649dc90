#pragma once
// The steps of the grid scan's visit of a grid point, as the plain loop (compute/scan.cpp)
// takes them and the scan's work done ahead (ahead/grid_ahead.cpp) takes them ahead:
// one definition of each for both.
#include "compute/polynomial.h"
#include "records/run_state.h"

// The loops of the scan go on while the variable is <= the limit, or >= it when the
// step is negative.
inline bool LoopGoesOn(Ext variable, Ext limit, Ext step)
{
    return step < 0 ? variable >= limit : variable <= limit;
}

// A counting loop of the scan: its variable from start, by step, while LoopGoesOn.
struct ScanLoop {
    Single start, limit, step;
};

enum class Route { Skip, LevelMax, LevelMin, Edge };

// What the gate and the candidate test compare with (fixed for the scan).
struct RouteLimits {
    Single fxMax, fxMin, xrMin, xrMax, xiMax, scanStepRe, scanStepIm;
};

inline RouteLimits LimitsOf(const RunState& r)
{
    const SearchCondition& sc = r.condition;
    return {sc.fxMax, sc.fxMin, sc.xrMin, sc.xrMax, sc.xiMax, r.search.scanStepRe, r.search.scanStepIm};
}

// The gate and the candidate test of a grid point with f = fRe + i fIm.
inline Route GridPointRoute(const RouteLimits& l, Ext gridRe, Ext gridIm, Ext fRe, Ext fIm, Ext tolerance)
{
    if (fabsl(fIm) > 10 * tolerance)
        return Route::Skip;
    if (fabsl(fRe - l.fxMax) < 100 * tolerance)
        return Route::LevelMax;
    if (fabsl(fRe - l.fxMin) < 100 * tolerance)
        return Route::LevelMin;
    if (fabsl(gridRe - l.xrMin) < 0.5L * l.scanStepRe || fabsl(gridIm - l.xiMax) < 0.5L * l.scanStepIm
        || fabsl(gridRe - l.xrMax) < 0.5L * l.scanStepRe)
        return Route::Edge;
    return Route::Skip;
}

// The refinement of a grid point that passed the gate and the candidate test along
// `route`, from its value in eval.fRe, eval.fIm; false when the point is rejected on the
// way (a real value beyond the levels). It reads the definition, the search condition,
// the grid point and the tolerance, and writes eval, solver and the count of
// evaluations: the same call on a copy of those gives the same values.
bool RefineGridPoint(RunState& r, Route route);

// What RefineGridPoint left, done ahead.
struct RefinedPoint {
    Route route;
    bool accepted;
    Evaluation eval;
    SolverWork solver;
    long long evaluations;
};

// One grid point (gridRe, gridIm): gate, candidate test, refinement, acceptance,
// duplicate test, record, start kind and the trace. f at the point is evaluated, or
// taken from `evaluated` (evaluated beforehand; it counts as this visit's evaluation),
// and the refinement is taken from `refined` when it was done ahead along the same route.
void VisitGridPoint(RunState& r, const ComplexValue* evaluated = nullptr, const RefinedPoint* refined = nullptr);
