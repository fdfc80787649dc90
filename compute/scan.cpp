/*
 * Steps through the search grid column by column in half steps and turns points where f is nearly
 * real into curve starts. GridScan first sets the steps and tolerance and empties the curve end
 * list, which the visits depend on. Each visit then routes, refines and tests its point, records
 * it, and traces it if a face matches. Position, value and solver results pass between these steps
 * through the shared RunState, so their order matters.
 */
#include "compute/scan.h"

#include <cstddef>
#include <optional>

#include "ahead/grid_ahead.h"
#include "compute/curve_ends.h"
#include "compute/polynomial.h"
#include "compute/scan_steps.h"
#include "compute/solvers.h"
#include "compute/trace.h"
#include "plot/view.h"
#include "records/checks.h"

namespace {

// The StartKind of an accepted start from the fRe, fIm that its solver left; false
// when no face matches.
bool ClassifyStart(RunState& r)
{
    SearchState& s = r.search;
    const SearchCondition& sc = r.condition;
    const Evaluation& e = r.eval;
    const Ext tolerance = s.fTolerance;
    // Tighter than the routing test: with tolerance 0.1, a point within 10 of fxMax is refined
    // towards it, but must end within 3 to count here. The planes come first, so a start near both
    // a plane and a side gets the plane's exact level.
    if (fabsl(e.fRe - sc.fxMax) < 30 * tolerance) {
        s.startKind = TopPlane;
        s.startLevel = sc.fxMax;
    } else if (fabsl(e.fRe - sc.fxMin) < 30 * tolerance) {
        s.startKind = BottomPlane;
        s.startLevel = sc.fxMin;
    } else if (fabsl(s.gridRe - sc.xrMin) < 0.5L * s.scanStepRe && fabsl(e.fIm) <= tolerance) {
        // The side tests compare the grid position, not the refined x, which may have moved along
        // the side.
        s.startKind = LeftSide;
        s.startLevel = e.fRe;
    } else if (fabsl(s.gridIm - sc.xiMax) < 0.5L * s.scanStepIm && fabsl(e.fIm) <= tolerance) {
        s.startKind = FarSide;
        s.startLevel = e.fRe;
    } else if (fabsl(s.gridRe - sc.xrMax) < 0.5L * s.scanStepRe && fabsl(e.fIm) <= tolerance) {
        s.startKind = RightSide;
        s.startLevel = e.fRe;
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool RefineGridPoint(RunState& r, Route route)
{
    SearchState& s = r.search;
    const SearchCondition& sc = r.condition;
    Evaluation& e = r.eval;
    if (route == Route::LevelMax)
        e.targetLevel = sc.fxMax;
    else if (route == Route::LevelMin)
        e.targetLevel = sc.fxMin;
    else
        e.targetLevel = e.fRe;

    KnownValues known(r);   // the grid point's value is the solvers' first
    known.Add(s.gridRe, s.gridIm, {e.fRe, e.fIm});
    if (route != Route::Edge) {
        e.seedRe = s.gridRe;
        e.seedIm = s.gridIm;
        LevelSearch(r, known);
        // The second search starts where the first ended, with its walk steps reset to full size,
        // so it can still leave a poor first result.
        e.seedRe = e.xRe;
        e.seedIm = e.xIm;
        LevelSearch(r, known);
    } else {
        e.seedRe = s.gridRe;
        e.seedIm = s.gridIm;
        RealValueSearch(r, known);
        // The edge search only reduces the imaginary part, so the real part can drift outside the
        // levels.
        if (e.fRe < sc.fxMin - s.fTolerance || e.fRe > sc.fxMax + s.fTolerance)
            return false;
    }
    return true;
}

void VisitGridPoint(RunState& r, const ComplexValue* evaluated, const RefinedPoint* refined)
{
    QUENZEL_ASSERT(onRunThread());   // the work ahead only computes; the visits decide
    SearchState& s = r.search;
    Evaluation& e = r.eval;

    e.xRe = s.gridRe;
    e.xIm = s.gridIm;
    if (evaluated) {
        e.fRe = evaluated->re;
        e.fIm = evaluated->im;
        ++r.counters.evaluations;
    } else {
        EvaluatePolynomial(r);
    }

    const Route route = GridPointRoute(LimitsOf(r), s.gridRe, s.gridIm, e.fRe, e.fIm, s.fTolerance);
    if (route == Route::Skip)
        return;
    if (refined && refined->route == route) {
        // Copied even when rejected, because RefineGridPoint also leaves its values behind then.
        r.eval = refined->eval;
        r.solver = refined->solver;
        r.counters.evaluations += refined->evaluations;
        if (!refined->accepted)
            return;
    } else if (!RefineGridPoint(r, route)) {
        return;
    }

    // Rows begin one step above the real axis, but refinement can walk back towards it.
    if (fabsl(e.xIm) < s.scanStepIm)
        return;
    // The level search has no band, so a result more than one full step away is dropped.
    if (fabsl(e.xRe - s.gridRe) > s.scanStepRe || fabsl(e.xIm - s.gridIm) > s.scanStepIm)
        return;
    if (r.curveEnds.curveEndCount != 0) {
        FindDuplicate(r);
        if (s.duplicateFound == 1)
            return;
    }

    // Must follow the duplicate test, or the point would match itself.
    AppendCurveEnd(r);
    if (!ClassifyStart(r))
        return;   // recorded, so it blocks later starts, but not traced
    TraceCurve(r);
}

void GridScan(RunState& r)
{
    SearchState& s = r.search;
    const SearchCondition& sc = r.condition;
    PlotState& p = r.plot;

    s.scanStepRe = sc.xrStep;
    s.scanStepIm = sc.xiStep;
    s.fTolerance = sc.fxStep;
    r.curveEnds.curveEndCount = 0.0L;

    // Columns and rows in half steps; the coordinates are accumulated sums.
    const ScanLoop columns{sc.xrMin, sc.xrMax + s.scanStepRe, 0.5L * s.scanStepRe};
    std::optional<GridAhead> ahead;   // none when the run does no work ahead
    if (workAhead())
        ahead.emplace();
    bool aheadKnown = false;
    std::size_t column = 0;
    s.gridRe = columns.start;
    do {
        p.point1.re = s.gridRe;     // progress mark above the plan view
        p.point1.im = 1.04f * sc.xiMax;
        p.drawColor = 0.0L;
        PlotPlanPoint(r);

        // With xiStep 0.5 and xiMax 2, the rows run from 0.5 to 2.5 by 0.25, nine in all.
        const ScanLoop rows{s.scanStepIm, sc.xiMax + s.scanStepIm, 0.5L * s.scanStepIm};
        if (column == 0 && ahead)
            aheadKnown = ahead->Prepare(r, rows, columns);
        // aheadKnown becomes true only through `ahead`, so an empty optional is never
        // dereferenced; when Visit returns false, the plain loop does the column.
        if (!aheadKnown || !ahead->Visit(r, column)) {
            s.gridIm = rows.start;
            do {
                VisitGridPoint(r);
                s.gridIm = s.gridIm + rows.step;
            } while (LoopGoesOn(s.gridIm, rows.limit, rows.step));
        }

        s.gridRe = s.gridRe + columns.step;
        ++column;
    } while (LoopGoesOn(s.gridRe, columns.limit, columns.step));

    // Erase the marks: full steps up to xrMax only.
    p.point1.im = 1.04f * sc.xiMax;
    p.drawColor = 15.0L;
    const Single eraseLimit = sc.xrMax;
    const Single eraseStep = s.scanStepRe;
    p.point1.re = sc.xrMin;
    do {
        PlotPlanPoint(r);
        p.point1.re = p.point1.re + eraseStep;
    } while (LoopGoesOn(p.point1.re, eraseLimit, eraseStep));
}
