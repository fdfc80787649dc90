#include "compute/trace.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>

#include "compute/polynomial.h"
#include "compute/scan.h"
#include "compute/solvers.h"
#include "compute/worker_pool.h"
#include "plot/view.h"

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

bool SamePoint(const ModelPoint& a, const ModelPoint& b)
{
    return a.re == b.re && a.im == b.im && a.f == b.f;
}

// Stores nextPoint unless it lies within 0.01 of the last stored point (entry 0, which
// is (0, 0, 0), when the list is empty) in every coordinate.
void StoreTracePoint(RunState& r)
{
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

// The candidate's azimuth, wrapped into -pi .. pi.
Single CandidateAzimuth(Single azimuth, Single azimuthOffset, Single pi)
{
    Single candidate = azimuth + pi * azimuthOffset / 180;
    if (candidate < -pi)
        candidate = candidate + 2 * pi;
    if (candidate > pi)
        candidate = candidate - 2 * pi;
    return candidate;
}

// The candidate's polar angle, folded into 0 .. pi (its azimuth unchanged).
Single CandidatePolar(Single polarAngle, Single polarOffset, Single pi)
{
    Single candidate = polarAngle + pi * polarOffset / 180;
    if (candidate < 0)
        candidate = -candidate;
    if (candidate > pi)
        candidate = 2 * pi - candidate;
    return candidate;
}

// A full step within about 18 degrees of the f axis, a quarter step otherwise.
Single StepLength(Single fxStep, Ext cosPolar)
{
    if (fabsl(cosPolar) < 0.95f)
        return fxStep / 4;
    return fxStep;
}

}  // namespace

std::array<Single, 40> CandidateOffsets()
{
    std::array<Single, 40> offsets;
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

    t.candidateAzimuth = CandidateAzimuth(t.azimuth, t.azimuthOffset, t.pi);
    t.candidatePolar = CandidatePolar(t.polarAngle, t.polarOffset, t.pi);

    // Each function is taken once per candidate (the same values as taken where used).
    const Ext cosPolar = cosl(t.candidatePolar);
    const Ext sinPolar = sinl(t.candidatePolar);

    r.search.fTolerance = StepLength(r.condition.fxStep, cosPolar);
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

namespace {

struct SineCosine {
    Ext sine, cosine;
};

// sinl and cosl of the candidates' angles, remembered by the angle's value. A step's
// angles are mostly those of the step before, shifted by whole offsets, so nineteen in
// twenty are found here; the values are the functions' own.
class AngleMemo {
public:
    AngleMemo()
    {
        for (Entry& entry : entries_)
            entry.key = kEmpty;
    }

    SineCosine Of(Single angle)
    {
        const std::uint32_t key = std::bit_cast<std::uint32_t>(angle.f());
        Entry& entry = entries_[(key * 2654435761u) >> (32 - kBits)];
        if (entry.key != key) {
            entry.key = key;
            entry.value = {sinl(angle), cosl(angle)};
        }
        return entry.value;
    }

private:
    static constexpr int kBits = 12;
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;   // a NaN: never an angle
    struct Entry {
        std::uint32_t key;
        SineCosine value;
    };
    Entry entries_[1 << kBits];
};

// One memo per thread that sweeps, made when first used.
AngleMemo& TheAngleMemo()
{
    thread_local std::unique_ptr<AngleMemo> memo;
    if (!memo)
        memo = std::make_unique<AngleMemo>();
    return *memo;
}

// What a sweep reads: the step's state, unchanged while the candidates are examined.
struct SweepInput {
    const std::array<Single, 40>* offsets;
    const Single* coefficients;
    int degree;
    Single azimuth, polarAngle, pi, fxStep;
    Single traceRe, traceIm, traceF;
    float threshold;   // bestResidual at the start of the step
    int chunkCount;
};

// What a chunk of candidates leaves: its first smallest residual below the threshold
// (polarIndex -1 when none) with that candidate's direction and point, and, in the chunk
// that holds it, what the step's last candidate leaves.
struct alignas(64) SweepResult {
    bool faulted;
    int polarIndex;
    float residual;
    Single xRe, xIm, azimuth, polar, candidateF;
    Single lastRe, lastIm, lastFRe, lastFIm, lastAzimuth, lastPolar, lastStepLength, lastCandidateF;
    Ext lastResidual;
};

std::uint32_t Bits(Single value) { return std::bit_cast<std::uint32_t>(value.f()); }

// The polar side of a step's candidates, for the step whose values it was made from.
struct PolarSide {
    bool made = false;
    std::array<std::uint32_t, 4> key;   // polarAngle, fxStep, traceF, pi
    std::array<Single, 40> polar, stepLength, candidateF;
    std::array<Ext, 40> stepSin;   // stepLength * sin(polar), as the point's expression forms it
};

// The 40 polar angles of a step do not depend on the azimuth offsets: each is folded,
// and its sine, cosine, step length and f are taken, once per step and thread, with the
// values that ExamineCandidate takes. They depend on nothing but the values compared here.
const PolarSide& ThePolarSide(const SweepInput& in, AngleMemo& memo)
{
    thread_local PolarSide side;
    const std::array<std::uint32_t, 4> key = {Bits(in.polarAngle), Bits(in.fxStep), Bits(in.traceF), Bits(in.pi)};
    if (side.made && side.key == key)
        return side;
    side.made = false;
    const std::array<Single, 40>& offsets = *in.offsets;
    for (int j = 0; j < 40; ++j) {
        side.polar[j] = CandidatePolar(in.polarAngle, offsets[j], in.pi);
        const SineCosine polarFunctions = memo.Of(side.polar[j]);
        side.stepLength[j] = StepLength(in.fxStep, polarFunctions.cosine);
        side.stepSin[j] = side.stepLength[j] * polarFunctions.sine;
        side.candidateF[j] = in.traceF + side.stepLength[j] * polarFunctions.cosine;
    }
    side.key = key;
    side.made = true;
    return side;
}

// A chunk of the sweep: the candidates in sweep order from group `first` to group `end`,
// a group being four polar angles of one azimuth. The 40 polar angles do not depend on
// the azimuth offsets, nor the azimuths on the polar offsets: each is wrapped or folded,
// with its sine, cosine, step length and f, once per chunk, with the values that
// ExamineCandidate takes. Any fault marks the result faulted (the plain sweep then
// raises it); nothing of the run is written.
void SweepChunk(const SweepInput& in, int first, int end, SweepResult& out)
{
    const std::array<Single, 40>& offsets = *in.offsets;
    out.faulted = false;
    out.polarIndex = -1;
    out.residual = in.threshold;
    try {
        AngleMemo& memo = TheAngleMemo();
        const PolarSide& side = ThePolarSide(in, memo);
        const std::array<Single, 40>& polar = side.polar;
        const std::array<Single, 40>& stepLength = side.stepLength;
        const std::array<Single, 40>& candidateF = side.candidateF;
        const std::array<Ext, 40>& stepSin = side.stepSin;

        int azimuthIndex = -1;
        Single azimuth;
        SineCosine azimuthFunctions{};
        for (int group = first; group < end; ++group) {
            if (group / 10 != azimuthIndex) {
                azimuthIndex = group / 10;
                azimuth = CandidateAzimuth(in.azimuth, offsets[azimuthIndex], in.pi);
                azimuthFunctions = memo.Of(azimuth);
            }
            const int polarFirst = group % 10 * 4;
            Single xRe[4], xIm[4];
            ComplexValue f[4];
            for (int k = 0; k < 4; ++k) {
                // Within range by the step's bounds, so rounded without a check.
                xRe[k] = std::bit_cast<Single>(
                    static_cast<float>(in.traceRe + stepSin[polarFirst + k] * azimuthFunctions.cosine));
                xIm[k] = std::bit_cast<Single>(
                    static_cast<float>(in.traceIm + stepSin[polarFirst + k] * azimuthFunctions.sine));
            }
            HornerValues4(in.coefficients, in.degree, xRe, xIm, f);
            for (int k = 0; k < 4; ++k) {
                const int j = polarFirst + k;
                const Ext misfitF = f[k].re - candidateF[j];
                const Ext residual = misfitF * misfitF + f[k].im * f[k].im;
                if (!(residual < out.residual)) {
                    // Not better, so not rounded; beyond the float range it is a fault.
                    if (!(residual < kBeyondSingle))
                        out.faulted = true;
                } else if (const float rounded = static_cast<float>(residual); rounded < out.residual) {
                    out.residual = rounded;
                    out.polarIndex = j;
                    out.xRe = xRe[k];
                    out.xIm = xIm[k];
                    out.azimuth = azimuth;
                    out.polar = polar[j];
                    out.candidateF = candidateF[j];
                }
                if (group == 399 && k == 3) {
                    out.lastRe = xRe[k];
                    out.lastIm = xIm[k];
                    out.lastFRe = f[k].re;
                    out.lastFIm = f[k].im;
                    out.lastAzimuth = azimuth;
                    out.lastPolar = polar[j];
                    out.lastStepLength = stepLength[j];
                    out.lastCandidateF = candidateF[j];
                    out.lastResidual = residual;
                }
            }
        }
    } catch (const RuntimeFault&) {
        out.faulted = true;
    }
}

}  // namespace

bool SweepCandidates(RunState& r, const std::array<Single, 40>& offsets)
{
    TraceState& t = r.trace;
    Evaluation& e = r.eval;
    const Single fxStep = r.condition.fxStep;
    const Ext bound = 1e38L;   // |point| + |step| below this cannot round beyond the float range
    if (!(fabsl(t.tracePoint.re) < bound && fabsl(t.tracePoint.im) < bound && fabsl(fxStep) < bound))
        return false;

    constexpr int kGroups = 400;   // 1,600 candidates, four at a time
    // A few chunks per thread, so that the run's thread can take over the rest of a slow one.
    const int chunkCount = workerThreads() == 1 ? 1 : std::min(3 * workerThreads(), 40);
    const SweepInput input{&offsets, r.definition.coefficients.data(), PolynomialDegree(r), t.azimuth,
                           t.polarAngle, t.pi, fxStep, t.tracePoint.re, t.tracePoint.im, t.tracePoint.f,
                           t.bestResidual.f(), chunkCount};
    SweepResult results[40];
    RunChunks(chunkCount, [&](int chunk) {
        SweepChunk(input, chunk * kGroups / chunkCount, (chunk + 1) * kGroups / chunkCount, results[chunk]);
    });

    // The first smallest residual in sweep order: the chunks in order, each with its own
    // first smallest, strictly better than all before.
    const SweepResult* best = nullptr;
    float bestResidual = t.bestResidual.f();
    for (int chunk = 0; chunk < chunkCount; ++chunk) {
        const SweepResult& result = results[chunk];
        if (result.faulted)
            return false;
        if (result.polarIndex >= 0 && result.residual < bestResidual) {
            bestResidual = result.residual;
            best = &result;
        }
    }

    // What the last candidate leaves.
    const SweepResult& last = results[chunkCount - 1];
    t.azimuthOffset = offsets[39];
    t.polarOffset = offsets[39];
    t.candidateAzimuth = last.lastAzimuth;
    t.candidatePolar = last.lastPolar;
    r.search.fTolerance = last.lastStepLength;
    e.xRe = last.lastRe;
    e.xIm = last.lastIm;
    e.fRe = last.lastFRe;
    e.fIm = last.lastFIm;
    t.candidateF = last.lastCandidateF;
    t.residual = last.lastResidual;
    r.counters.evaluations += 1600;
    if (best) {
        t.bestResidual = best->residual;
        t.bestAzimuth = best->azimuth;
        t.bestPolar = best->polar;
        t.nextPoint = {best->xRe, best->xIm, best->candidateF};
    }
    return true;
}

TraceEnd TraceStep(RunState& r)
{
    Evaluation& e = r.eval;
    TraceState& t = r.trace;
    static const std::array<Single, 40> offsets = CandidateOffsets();

    ++r.counters.traceSteps;
    t.bestResidual = 100000000.0L;   // nextPoint and the best direction carry over
    if (!SweepCandidates(r, offsets)) {
        // The plain sweep raises the fault, where and as a step raises it.
        for (const Single azimuthOffset : offsets) {
            t.azimuthOffset = azimuthOffset;
            for (const Single polarOffset : offsets) {
                t.polarOffset = polarOffset;
                ExamineCandidate(r);
            }
        }
    }

    // Decided by the last candidate's polar angle, not by the chosen one's.
    if (fabsl(cosl(t.candidatePolar)) > 0.2f) {
        e.seedRe = t.nextPoint.re;
        e.seedIm = t.nextPoint.im;
        e.targetLevel = t.nextPoint.f;
        LevelSearch(r);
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
    StartTrace(r);
    for (long long steps = 0;; ++steps) {
        if (steps == r.traceStepLimit) {
            AppendCurveEnd(r);   // as at the box, with the last evaluation's point
            return;
        }
        if (TraceStep(r) != TraceEnd::None)
            return;
    }
}
