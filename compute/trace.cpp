#include "compute/trace.h"

#include "ahead/candidate_sweep.h"
#include "compute/curve_ends.h"
#include "compute/polynomial.h"
#include "compute/solvers.h"
#include "plot/view.h"
#include "records/checks.h"

namespace {

// secondPoint from the start point (eval.xRe, eval.xIm), by the kind of the start.
void FindSecondPoint(RunState& r)
{
    Evaluation& e = r.eval;
    const SearchState& s = r.search;
    TraceState& t = r.trace;
    const Single handedLevel = e.targetLevel;
    const int kind = static_cast<int>(roundHalfAway(s.startKind));

    switch (kind) {
    case TopPlane:
    case BottomPlane:
        // The level searched lies 2 fTolerance inside the plane, for this call only.
        e.seedRe = e.xRe;
        e.seedIm = e.xIm;
        if (kind == TopPlane)
            e.targetLevel = handedLevel - 2 * s.fTolerance;
        else
            e.targetLevel = handedLevel + 2 * s.fTolerance;
        LevelSearch(r);
        t.secondPoint = {e.xRe, e.xIm, e.targetLevel};
        e.targetLevel = handedLevel;
        break;
    case LeftSide:
        e.seedRe = e.xRe + 2 * s.scanStepRe;
        e.seedIm = e.xIm;
        RealValueSearch(r);
        t.secondPoint = {e.xRe, e.xIm, e.fRe};
        break;
    case FarSide:
        e.seedRe = e.xRe;
        e.seedIm = e.xIm - 2 * s.scanStepIm;
        RealValueSearch(r);
        t.secondPoint = {e.xRe, e.xIm, e.fRe};
        break;
    case RightSide:
        e.seedRe = e.xRe - 2 * s.scanStepRe;
        e.seedIm = e.xIm;
        RealValueSearch(r);
        t.secondPoint = {e.xRe, e.xIm, e.fRe};
        break;
    default:
        raiseFault(ErrInvalid);   // a trace is entered only with a start kind of 1 to 5
    }
}

bool LeftTheBox(const RunState& r)
{
    const SearchCondition& sc = r.condition;
    const SearchState& s = r.search;
    const ModelPoint& next = r.trace.nextPoint;
    const Single fRe = r.eval.fRe;   // of the last evaluation, not nextPoint.f
    return next.re < sc.xrMin - s.scanStepRe || next.re > sc.xrMax + s.scanStepRe
           || next.im < sc.xiMin - s.scanStepIm || next.im > sc.xiMax + s.scanStepIm
           || fRe < sc.fxMin - s.fTolerance || fRe > sc.fxMax + s.fTolerance;
}

// Ends the next step's sweep, posted ahead, when a step ends otherwise than by going on.
struct NextSweepGuard {
    bool ahead;
    bool goesOn = false;
    ~NextSweepGuard()
    {
        if (ahead && !goesOn)
            CancelNextSweep();
    }
};

bool SamePoint(const ModelPoint& a, const ModelPoint& b)
{
    return a.re == b.re && a.im == b.im && a.f == b.f;
}

// Stores nextPoint unless it lies within 0.01 of the last stored point (entry 0, which
// is (0, 0, 0), when the list is empty) in every coordinate.
void StoreTracePoint(RunState& r)
{
    QUENZEL_ASSERT(onRunThread());   // the list belongs to the run's thread
    ResultPointList& list = r.results;
    const ModelPoint& next = r.trace.nextPoint;
    if (fabsl(list.resultRe(list.resultCount) - next.re) > 0.01f
        || fabsl(list.resultIm(list.resultCount) - next.im) > 0.01f
        || fabsl(list.resultF(list.resultCount) - next.f) > 0.01f) {
        list.resultCount = list.resultCount + 1;
        list.resultRe(list.resultCount) = next.re;
        list.resultIm(list.resultCount) = next.im;
        list.resultF(list.resultCount) = next.f;
    }
}

}  // namespace

std::array<Single, kOffsets> CandidateOffsets()
{
    std::array<Single, kOffsets> offsets;
    std::size_t count = 0;
    for (Single offset = -1.0L; offset <= 1; offset = offset + 0.05f)
        offsets.at(count++) = offset;
    return offsets;
}

void SetStartAngles(RunState& r)
{
    TraceState& t = r.trace;
    const Single dRe = t.startDirection.re;
    const Single dIm = t.startDirection.im;
    const Single dF = t.startDirection.f;
    const Single pi = t.pi;

    if (dRe < 0) {
        if (dIm < 0)
            t.azimuth = atanl(dIm / dRe) - pi;
        else if (dIm == 0)
            t.azimuth = pi;
        else
            t.azimuth = atanl(dIm / dRe) + pi;
    } else if (dRe == 0) {
        if (dIm < 0)
            t.azimuth = -pi / 2;
        else if (dIm == 0)
            t.azimuth = 0.0L;
        else
            t.azimuth = pi / 2;
    } else {
        if (dIm == 0)
            t.azimuth = 0.0L;
        else
            t.azimuth = atanl(dIm / dRe);
    }

    // The length in the x plane is part of the expression, not a stored value.
    if (dF < 0)
        t.polarAngle = atanl(sqrtl(dRe * dRe + dIm * dIm) / dF) + pi;
    else if (dF == 0)
        t.polarAngle = pi / 2;
    else
        t.polarAngle = atanl(sqrtl(dRe * dRe + dIm * dIm) / dF);
}

void StartTrace(RunState& r)
{
    Evaluation& e = r.eval;
    const SearchState& s = r.search;
    TraceState& t = r.trace;

    t.startPoint = {e.xRe, e.xIm, s.startLevel};
    FindSecondPoint(r);
    t.startDirection = {t.secondPoint.re - t.startPoint.re, t.secondPoint.im - t.startPoint.im,
                        t.secondPoint.f - t.startPoint.f};
    // The trace starts at the grid point; the refined start only gave the direction.
    t.tracePoint = {s.gridRe, s.gridIm, s.startLevel};
    t.pi = 3.1415927f;
    SetStartAngles(r);
}

void ExamineCandidate(RunState& r)
{
    TraceState& t = r.trace;
    Evaluation& e = r.eval;

    t.candidateAzimuth = CandidateAzimuth(t.azimuth, OffsetAngle(t.azimuthOffset, t.pi), t.pi);
    t.candidatePolar = CandidatePolar(t.polarAngle, OffsetAngle(t.polarOffset, t.pi), t.pi);

    // Each function is taken once per candidate (the same values as taken where used).
    const Ext cosPolar = cosl(t.candidatePolar);
    const Ext sinPolar = sinl(t.candidatePolar);

    const Single quarterStep = QuarterStep(r.condition.fxStep);
    r.search.fTolerance = StepLength(r.condition.fxStep, quarterStep, cosPolar);
    const Single h = r.search.fTolerance;

    e.xRe = t.tracePoint.re + h * sinPolar * cosl(t.candidateAzimuth);
    e.xIm = t.tracePoint.im + h * sinPolar * sinl(t.candidateAzimuth);
    EvaluatePolynomial(r);
    t.candidateF = t.tracePoint.f + h * cosPolar;

    t.residual = (e.fRe - t.candidateF) * (e.fRe - t.candidateF) + e.fIm * e.fIm;
    if (t.residual < t.bestResidual) {
        t.bestResidual = t.residual;
        t.bestAzimuth = t.candidateAzimuth;
        t.bestPolar = t.candidatePolar;
        t.nextPoint = {e.xRe, e.xIm, t.candidateF};
    }
}

TraceEnd TraceStep(RunState& r)
{
    Evaluation& e = r.eval;
    TraceState& t = r.trace;
    static const std::array<Single, kOffsets> offsets = CandidateOffsets();

    const bool ahead = workAhead();
    NextSweepGuard guard{ahead};
    ++r.counters.traceSteps;
    t.bestResidual = kInitialBestResidual;   // nextPoint and the best direction carry over
    const bool swept = ahead && SweepCandidates(r, offsets);
    if (!swept) {
        // The plain sweep; after a sweep ahead that gave up, it raises the fault, where and
        // as a step raises it.
        for (const Single azimuthOffset : offsets) {
            t.azimuthOffset = azimuthOffset;
            for (const Single polarOffset : offsets) {
                t.polarOffset = polarOffset;
                ExamineCandidate(r);
            }
        }
    }

    // Decided by the last candidate's polar angle, not by the chosen one's.
    const Ext cosPolar = swept ? CandidatePolarCosine(r) : cosl(t.candidatePolar);
    if (fabsl(cosPolar) > kRefineCosine) {
        e.seedRe = t.nextPoint.re;
        e.seedIm = t.nextPoint.im;
        e.targetLevel = t.nextPoint.f;
        if (!swept) {
            LevelSearch(r);
        } else if (!TakeRefinedAhead(r)) {
            KnownValues known(r);
            AddChosenValue(r, known);   // its first evaluation: the chosen candidate's
            LevelSearch(r, known);
        }
        t.nextPoint.re = e.xRe;
        t.nextPoint.im = e.xIm;
    }

    if (e.xIm < 0)
        return TraceEnd::RealAxis;   // no entry, nothing drawn
    // A step that makes no progress would repeat itself for ever: it ends as at the box.
    if (LeftTheBox(r) || SamePoint(t.nextPoint, t.tracePoint)) {
        AppendCurveEnd(r);   // (xRe, xIm) of the last evaluation
        return TraceEnd::Box;
    }

    // The trace goes on from nextPoint: the next step's sweep can start while this one draws.
    if (ahead) {
        ReleaseNextSweep(r);
        guard.goesOn = true;
    }

    r.plot.point1 = t.nextPoint;
    r.plot.drawColor = 0.0L;
    PlotIsometricPoint(r);
    PlotPlanPoint(r);
    StoreTracePoint(r);

    t.tracePoint = t.nextPoint;
    t.azimuth = t.bestAzimuth;
    t.polarAngle = t.bestPolar;
    return TraceEnd::None;
}

void TraceCurve(RunState& r)
{
    QUENZEL_ASSERT(onRunThread());   // a trace decides, draws and stores on the run's thread only
    const bool ahead = workAhead();
    if (ahead)
        CancelNextSweep();   // one left by an earlier trace that ended by a fault
    StartTrace(r);
    for (long long steps = 0;; ++steps) {
        if (steps == r.traceStepLimit) {
            if (ahead)
                CancelNextSweep();
            AppendCurveEnd(r);   // as at the box, with the last evaluation's point
            return;
        }
        if (TraceStep(r) != TraceEnd::None)
            return;
    }
}
