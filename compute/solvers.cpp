#include "compute/solvers.h"

#include "compute/polynomial.h"

namespace {

enum class MisfitKind { Level, RealValue };

Ext MisfitOf(const RunState& r, MisfitKind kind)
{
    if (kind == MisfitKind::Level)
        return fabsl(r.eval.fRe - r.eval.targetLevel) + fabsl(r.eval.fIm);
    return fabsl(r.eval.fIm);
}

// The interval a walked coordinate must stay in; both ends belong to it.
struct Band {
    bool active;
    Ext low, high;
};

// One compass walk along the coordinate c with the signed step s. The first probe
// is kept on a tie; a later step only when strictly better. A reversed sign stays in
// s for the caller's later walks along this axis.
void Walk(RunState& r, Single& c, Single& s, MisfitKind kind, Band band)
{
    SolverWork& w = r.solver;
    EvaluatePolynomial(r);
    w.bestMisfit = MisfitOf(r, kind);

    c = c + s;
    EvaluatePolynomial(r);
    w.trialMisfit = MisfitOf(r, kind);
    if (w.trialMisfit > w.bestMisfit) {
        c = c - s;
        s = -s;
    } else {
        w.bestMisfit = w.trialMisfit;
    }

    for (;;) {
        c = c + s;
        if (band.active && (c < band.low || c > band.high))
            return;   // left outside the band, not evaluated
        EvaluatePolynomial(r);
        w.trialMisfit = MisfitOf(r, kind);
        if (w.trialMisfit < w.bestMisfit) {
            w.bestMisfit = w.trialMisfit;
        } else {
            c = c - s;
            return;
        }
    }
}

}  // namespace

void LevelSearch(RunState& r)
{
    Evaluation& e = r.eval;
    SolverWork& w = r.solver;
    const SearchCondition& sc = r.condition;
    const Band none{false, 0, 0};

    e.xRe = e.seedRe;
    e.xIm = e.seedIm;
    w.walkStepRe = sc.xrStep;
    w.walkStepIm = sc.xiStep;
    for (int stage = 1; stage <= 2; ++stage) {
        for (int pass = 1; pass <= 2; ++pass) {
            Walk(r, e.xRe, w.walkStepRe, MisfitKind::Level, none);
            Walk(r, e.xIm, w.walkStepIm, MisfitKind::Level, none);
        }
        if (stage == 1) {
            w.walkStepRe = w.walkStepRe / 10;
            w.walkStepIm = w.walkStepIm / 10;
        }
    }
}

void RealValueSearch(RunState& r)
{
    Evaluation& e = r.eval;
    SolverWork& w = r.solver;
    const SearchCondition& sc = r.condition;
    const SearchState& s = r.search;

    e.xRe = e.seedRe;
    e.xIm = e.seedIm;
    w.walkStepRe = sc.xrStep / 20;
    w.walkStepIm = sc.xiStep / 20;
    // Near the left or right side the walk runs along that side.
    const bool alongIm = fabsl(e.seedRe - sc.xrMin) < 3 * sc.xrStep
                         || fabsl(e.seedRe - sc.xrMax) < 3 * sc.xrStep;
    if (alongIm) {
        const Band band{true, s.gridIm - 1.5L * sc.xiStep, s.gridIm + 1.5L * sc.xiStep};
        Walk(r, e.xIm, w.walkStepIm, MisfitKind::RealValue, band);
    } else {
        const Band band{true, s.gridRe - 1.5L * sc.xrStep, s.gridRe + 1.5L * sc.xrStep};
        Walk(r, e.xRe, w.walkStepRe, MisfitKind::RealValue, band);
    }
}
