#include "compute/solvers.h"

#include <algorithm>
#include <bit>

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

// c + delta rounded to single precision, as a store rounds it; false when that store
// would raise a fault.
bool Moved(Single c, Ext delta, Single& moved)
{
    const Ext sum = c + delta;
    if (!(fabsl(sum) < kBeyondSingle))
        return false;
    moved = std::bit_cast<Single>(static_cast<float>(sum));
    return true;
}

// Evaluates ahead the points c0, c0 + s, ... (count of them, each sum rounded) along the
// walked coordinate, the other one as it stands.
void StepsAhead(RunState& r, KnownValues& known, bool alongRe, Single c0, Single s, int count)
{
    Single re[4], im[4];
    Single c = c0;
    int n = 0;
    for (; n < count; ++n) {
        if (n > 0 && !Moved(c, s, c))
            break;
        re[n] = alongRe ? c : r.eval.xRe;
        im[n] = alongRe ? r.eval.xIm : c;
    }
    known.Ahead(re, im, n);
}

// One compass walk along the coordinate c (eval.xRe or eval.xIm) with the signed step s.
// The first probe is kept on a tie; a later step only when strictly better. A reversed
// sign stays in s for the caller's later walks along this axis.
void Walk(RunState& r, Single& c, Single& s, MisfitKind kind, Band band, KnownValues& known)
{
    SolverWork& w = r.solver;
    const bool alongRe = &c == &r.eval.xRe;
    known.Evaluate(r);   // mostly where the walk before ended, so known
    w.bestMisfit = MisfitOf(r, kind);

    // The probe and the walk's next point either way (one step beyond the probe, or one
    // step back past the start) are evaluated together.
    Single probe, beyond, back, behind;
    if (Moved(c, s, probe)) {
        Single re[3], im[3];
        Single points[3] = {probe, probe, probe};
        int n = 1;
        if (Moved(probe, s, beyond))
            points[n++] = beyond;
        if (Moved(probe, -Ext(s), back) && Moved(back, -Ext(s), behind))
            points[n++] = behind;
        for (int k = 0; k < n; ++k) {
            re[k] = alongRe ? points[k] : r.eval.xRe;
            im[k] = alongRe ? r.eval.xIm : points[k];
        }
        known.Ahead(re, im, n);
    }

    c = c + s;
    known.Evaluate(r);
    w.trialMisfit = MisfitOf(r, kind);
    if (w.trialMisfit > w.bestMisfit) {
        c = c - s;
        s = -s;
    } else {
        w.bestMisfit = w.trialMisfit;
    }

    for (bool first = true;; first = false) {
        c = c + s;
        if (band.active && (c < band.low || c > band.high))
            return;   // left outside the band, not evaluated
        if (!first)
            StepsAhead(r, known, alongRe, c, s, 4);   // a longer walk: its next steps
        known.Evaluate(r);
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

KnownValues::KnownValues(const RunState& r) : coefficients_(r.definition.coefficients.data())
{
    degreeKnown_ = KnownDegree(r, degree_);
}

bool KnownValues::Find(Single re, Single im, ComplexValue& f) const
{
    const std::uint32_t reBits = std::bit_cast<std::uint32_t>(re.f());
    const std::uint32_t imBits = std::bit_cast<std::uint32_t>(im.f());
    for (int k = 0; k < count_; ++k)
        if (entries_[k].re == reBits && entries_[k].im == imBits) {
            f = entries_[k].f;
            return true;
        }
    return false;
}

void KnownValues::Add(Single re, Single im, ComplexValue f)
{
    entries_[next_] = {std::bit_cast<std::uint32_t>(re.f()), std::bit_cast<std::uint32_t>(im.f()), f};
    next_ = (next_ + 1) % kEntries;
    count_ = count_ < kEntries ? count_ + 1 : kEntries;
}

void KnownValues::Evaluate(RunState& r)
{
    ComplexValue f;
    if (Find(r.eval.xRe, r.eval.xIm, f)) {
        r.eval.fRe = f.re;
        r.eval.fIm = f.im;
        ++r.counters.evaluations;
        return;
    }
    EvaluatePolynomial(r);
    Add(r.eval.xRe, r.eval.xIm, {r.eval.fRe, r.eval.fIm});
}

void KnownValues::Ahead(const Single* re, const Single* im, int count)
{
    Single batchRe[4], batchIm[4];
    int n = 0;
    ComplexValue f;
    for (int k = 0; k < count; ++k)
        if (!Find(re[k], im[k], f)) {
            batchRe[n] = re[k];
            batchIm[n] = im[k];
            ++n;
        }
    if (n == 0 || !degreeKnown_)
        return;
    for (int k = n; k < 4; ++k) {
        batchRe[k] = batchRe[0];
        batchIm[k] = batchIm[0];
    }
    ComplexValue values[4];
    try {
        HornerValues4(coefficients_, degree_, batchRe, batchIm, values);
    } catch (const RuntimeFault&) {
        return;
    }
    for (int k = 0; k < n; ++k)
        Add(batchRe[k], batchIm[k], values[k]);
}

RunState& SolverScratch(const SolverReads& reads)
{
    thread_local RunState scratch;
    if (scratch.definition.coefficients.upper() != 200)
        scratch.definition.coefficients.allocate(200);   // as the run's table
    std::copy_n(reads.coefficients, reads.degree + 1, scratch.definition.coefficients.data());
    scratch.definition.degree = reads.degree;
    scratch.condition = reads.condition;
    scratch.search.gridRe = reads.gridRe;
    scratch.search.gridIm = reads.gridIm;
    scratch.search.fTolerance = reads.fTolerance;
    return scratch;
}

void LevelSearch(RunState& r)
{
    KnownValues known(r);
    LevelSearch(r, known);
}

void RealValueSearch(RunState& r)
{
    KnownValues known(r);
    RealValueSearch(r, known);
}

void LevelSearch(RunState& r, KnownValues& known)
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
            Walk(r, e.xRe, w.walkStepRe, MisfitKind::Level, none, known);
            Walk(r, e.xIm, w.walkStepIm, MisfitKind::Level, none, known);
        }
        if (stage == 1) {
            w.walkStepRe = w.walkStepRe / 10;
            w.walkStepIm = w.walkStepIm / 10;
        }
    }
}

void RealValueSearch(RunState& r, KnownValues& known)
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
        Walk(r, e.xIm, w.walkStepIm, MisfitKind::RealValue, band, known);
    } else {
        const Band band{true, s.gridRe - 1.5L * sc.xrStep, s.gridRe + 1.5L * sc.xrStep};
        Walk(r, e.xRe, w.walkStepRe, MisfitKind::RealValue, band, known);
    }
}
