#include "compute/scan.h"

#include "compute/polynomial.h"
#include "compute/solvers.h"
#include "compute/trace.h"
#include "plot/view.h"

namespace {

// The loops of the scan go on while the variable is <= the limit, or >= it when the
// step is negative.
bool LoopGoesOn(Single variable, Single limit, Single step)
{
    return step < 0 ? variable >= limit : variable <= limit;
}

// The StartKind of an accepted start from the fRe, fIm that its solver left; false
// when no face matches.
bool ClassifyStart(RunState& r)
{
    SearchState& s = r.search;
    const SearchCondition& sc = r.condition;
    const Evaluation& e = r.eval;
    const Ext tolerance = s.fTolerance;
    if (fabsl(e.fRe - sc.fxMax) < 30 * tolerance) {
        s.startKind = TopPlane;
        s.startLevel = sc.fxMax;
    } else if (fabsl(e.fRe - sc.fxMin) < 30 * tolerance) {
        s.startKind = BottomPlane;
        s.startLevel = sc.fxMin;
    } else if (fabsl(s.gridRe - sc.xrMin) < 0.5L * s.scanStepRe && fabsl(e.fIm) <= tolerance) {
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

// One grid point (gridRe, gridIm): gate, candidate test, refinement, acceptance,
// duplicate test, record, start kind and the trace.
void VisitGridPoint(RunState& r)
{
    SearchState& s = r.search;
    const SearchCondition& sc = r.condition;
    Evaluation& e = r.eval;

    e.xRe = s.gridRe;
    e.xIm = s.gridIm;
    EvaluatePolynomial(r);
    if (fabsl(e.fIm) > 10 * s.fTolerance)
        return;

    bool levelRoute;
    if (fabsl(e.fRe - sc.fxMax) < 100 * s.fTolerance) {
        e.targetLevel = sc.fxMax;
        levelRoute = true;
    } else if (fabsl(e.fRe - sc.fxMin) < 100 * s.fTolerance) {
        e.targetLevel = sc.fxMin;
        levelRoute = true;
    } else if (fabsl(s.gridRe - sc.xrMin) < 0.5L * s.scanStepRe
               || fabsl(s.gridIm - sc.xiMax) < 0.5L * s.scanStepIm
               || fabsl(s.gridRe - sc.xrMax) < 0.5L * s.scanStepRe) {
        e.targetLevel = e.fRe;
        levelRoute = false;
    } else {
        return;
    }

    if (levelRoute) {
        e.seedRe = s.gridRe;
        e.seedIm = s.gridIm;
        LevelSearch(r);
        e.seedRe = e.xRe;
        e.seedIm = e.xIm;
        LevelSearch(r);
    } else {
        e.seedRe = s.gridRe;
        e.seedIm = s.gridIm;
        RealValueSearch(r);
        if (e.fRe < sc.fxMin - s.fTolerance || e.fRe > sc.fxMax + s.fTolerance)
            return;
    }

    if (fabsl(e.xIm) < s.scanStepIm)
        return;
    if (fabsl(e.xRe - s.gridRe) > s.scanStepRe || fabsl(e.xIm - s.gridIm) > s.scanStepIm)
        return;
    if (r.curveEnds.curveEndCount != 0) {
        FindDuplicate(r);
        if (s.duplicateFound == 1)
            return;
    }

    AppendCurveEnd(r);
    if (!ClassifyStart(r))
        return;   // recorded, so it blocks later starts, but not traced
    TraceCurve(r);
}

}  // namespace

void FindDuplicate(RunState& r)
{
    SearchState& s = r.search;
    const CurveEndList& list = r.curveEnds;
    const Evaluation& e = r.eval;
    s.duplicateFound = 0.0L;
    // Every entry is visited, also after a match.
    for (s.listIndex = 1.0L; s.listIndex <= list.curveEndCount; s.listIndex = s.listIndex + 1) {
        if (fabsl(list.curveEndRe(s.listIndex) - e.xRe) < 3 * s.scanStepRe
            && fabsl(list.curveEndIm(s.listIndex) - e.xIm) < 3 * s.scanStepIm)
            s.duplicateFound = 1.0L;
    }
}

void AppendCurveEnd(RunState& r)
{
    CurveEndList& list = r.curveEnds;
    list.curveEndCount = list.curveEndCount + 1;
    list.curveEndRe(list.curveEndCount) = r.eval.xRe;   // the 101st entry is error 9
    list.curveEndIm(list.curveEndCount) = r.eval.xIm;
    r.cells = {0.0L, 9.0L, 21.0L};
    EraseTextCells(r);
    r.cells = {0.0L, 10.0L, 21.0L};
    EraseTextCells(r);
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
    const Single columnLimit = sc.xrMax + s.scanStepRe;
    const Single columnStep = 0.5L * s.scanStepRe;
    s.gridRe = sc.xrMin;
    do {
        p.point1.re = s.gridRe;     // progress mark above the plan view
        p.point1.im = 1.04f * sc.xiMax;
        p.drawColor = 0.0L;
        PlotPlanPoint(r);

        const Single rowLimit = sc.xiMax + s.scanStepIm;
        const Single rowStep = 0.5L * s.scanStepIm;
        s.gridIm = s.scanStepIm;
        do {
            VisitGridPoint(r);
            s.gridIm = s.gridIm + rowStep;
        } while (LoopGoesOn(s.gridIm, rowLimit, rowStep));

        s.gridRe = s.gridRe + columnStep;
    } while (LoopGoesOn(s.gridRe, columnLimit, columnStep));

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
