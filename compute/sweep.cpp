#include "compute/sweep.h"

#include "compute/polynomial.h"
#include "plot/view.h"

namespace {

// f at x = eval.xRe on the real axis into eval.fRe; degree 0 or 1 by the linear formula.
void RealAxisValue(RunState& r)
{
    r.eval.xIm = 0.0L;
    if (r.definition.degree > 1) {
        EvaluatePolynomial(r);
    } else {
        r.eval.fRe = r.definition.coefficients(1) * r.eval.xRe + r.definition.coefficients(0);
        r.eval.fIm = 0.0L;
    }
}

bool InFRange(const RunState& r)
{
    return r.condition.fxMin <= r.eval.fRe && r.eval.fRe <= r.condition.fxMax;
}

// The walk along the real axis, shared by the sweep and its redraw: a segment is drawn
// exactly when its second end lies in the f range.
void WalkRealAxis(RunState& r, bool store)
{
    const SearchCondition& sc = r.condition;
    Evaluation& e = r.eval;
    PlotState& p = r.plot;
    ResultPointList& list = r.results;

    e.xRe = sc.xrMin;
    RealAxisValue(r);
    p.point1 = {e.xRe, 0.0L, e.fRe};

    const Single end = sc.xrMax + sc.xrStep / 100;
    const Single step = sc.xrStep;
    e.xRe = sc.xrMin + step;
    do {
        RealAxisValue(r);
        p.point2 = {e.xRe, 0.0L, e.fRe};
        if (InFRange(r)) {
            DrawIsometricSegment(r);
            DrawPlanSegment(r);
        }
        p.point1 = p.point2;
        if (store && InFRange(r)) {
            list.resultCount = list.resultCount + 1;
            list.resultRe(list.resultCount) = e.xRe;
            list.resultIm(list.resultCount) = 0.0L;
            list.resultF(list.resultCount) = e.fRe;
        }
        // Repeated addition: x carries the rounding of every earlier step.
        e.xRe = e.xRe + step;
    } while (step >= 0 ? e.xRe <= end : e.xRe >= end);
}

}  // namespace

void SweepRealAxis(RunState& r)
{
    r.plot.penWidth = 2.0L;   // left in force for the scan and the tracing
    r.plot.drawColor = 1.0L;
    r.results.resultCount = 0.0L;
    WalkRealAxis(r, true);
    r.results.realAxisCount = r.results.resultCount;
}

void RedrawRealAxisCurve(RunState& r)
{
    r.plot.drawColor = 1.0L;
    WalkRealAxis(r, false);
}
