#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "compute/trace.h"
#include "tests/compute_test_helpers.h"

namespace {

const float kPi = 3.1415927f;

// One trace's state on x^2 + 1 at the initial ranges, as the scan hands it over.
class Trace : public testing::Test, protected ComputeRun {
protected:
    Trace()
    {
        SetCoefficients({1, 0, 1});
        Prepare(1);
        r.search.scanStepRe = r.condition.xrStep;
        r.search.scanStepIm = r.condition.xiStep;
        r.search.fTolerance = r.condition.fxStep;
        r.trace.pi = kPi;
        r.plot.penWidth = 2.0L;   // as the sweep leaves it
    }

    // A step from (re, im, f) in the direction (azimuth, polarAngle); nextPoint as the
    // step before left it, at the trace point.
    void At(float re, float im, float f, Ext azimuth, Ext polarAngle)
    {
        r.trace.tracePoint = {re, im, f};
        r.trace.nextPoint = r.trace.tracePoint;
        r.trace.azimuth = azimuth;
        r.trace.polarAngle = polarAngle;
        r.counters.evaluations = 0;
    }

    void Candidate(Ext azimuth, Ext azimuthOffset, Ext polarAngle, Ext polarOffset)
    {
        r.trace.azimuth = azimuth;
        r.trace.azimuthOffset = azimuthOffset;
        r.trace.polarAngle = polarAngle;
        r.trace.polarOffset = polarOffset;
        ExamineCandidate(r);
    }
};

TEST_F(Trace, CandidateOffsetsAreAccumulated)
{
    const std::array<Single, 40> offsets = CandidateOffsets();
    EXPECT_EQ(offsets[0].f(), -1.0f);
    EXPECT_EQ(offsets[1].f(), -0.95f);
    EXPECT_EQ(offsets[20].f(), 1.56462193e-7f);   // not 0
    EXPECT_EQ(offsets[39].f(), 0.950000286f);     // the next sum, 1.0000002, is beyond 1
    for (const Single& offset : offsets) {
        EXPECT_NE(offset.f(), 0.0f);
        EXPECT_NE(offset.f(), 1.0f);
    }
}

TEST_F(Trace, StartAngles)
{
    const struct {
        float dRe, dIm, dF;
        float azimuth, polarAngle;
    } cases[] = {
        {-1, 0, 0, kPi, 1.57079637f},
        {0, -1, 0, -1.57079637f, 1.57079637f},
        {0, 0, 0, 0, 1.57079637f},            // a first direction along +Re x
        {0, 1, 5, 1.57079637f, 0.197395563f},
        {1, 1, 1, 0.785398185f, 0.955316603f},
        {1, -1, 0, -0.785398185f, 1.57079637f},
        {-1, 1, -1, 2.3561945f, 2.1862762f},  // atan + pi, both
        {-1, -1, 1, -2.3561945f, 0.955316603f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dRe << " " << c.dIm << " " << c.dF);
        r.trace.startDirection = {c.dRe, c.dIm, c.dF};
        SetStartAngles(r);
        EXPECT_EQ(r.trace.azimuth.f(), c.azimuth);
        EXPECT_EQ(r.trace.polarAngle.f(), c.polarAngle);
    }
}

TEST_F(Trace, CandidateDirectionsWrapAndFold)
{
    r.trace.tracePoint = {1, 1, 0};
    r.trace.bestResidual = 1e30f;
    const Single halfDegree = kPi * 0.5L / 180;

    // -0.5 degrees from the f axis folds to +0.5 with the azimuth kept: the same candidate.
    Candidate(1, 0, 0, -0.5f);
    EXPECT_EQ(r.trace.candidatePolar.f(), halfDegree.f());
    EXPECT_EQ(r.trace.candidateAzimuth.f(), 1.0f);
    const float re = r.eval.xRe.f(), im = r.eval.xIm.f();
    Candidate(1, 0, 0, 0.5f);
    EXPECT_EQ(r.eval.xRe.f(), re);
    EXPECT_EQ(r.eval.xIm.f(), im);

    // Beyond pi the polar angle folds back below pi.
    Candidate(1, 0, kPi, 0.5f);
    EXPECT_EQ(r.trace.candidatePolar.f(), Single(2 * Ext(kPi) - Single(kPi + halfDegree)).f());
    EXPECT_LT(r.trace.candidatePolar.f(), kPi);

    // The azimuth wraps to the other side of +-pi.
    Candidate(kPi, 0.5f, 1, 0);
    EXPECT_EQ(r.trace.candidateAzimuth.f(), Single(Single(kPi + halfDegree) - 2 * Ext(kPi)).f());
    Candidate(-kPi, -0.5f, 1, 0);
    EXPECT_EQ(r.trace.candidateAzimuth.f(), Single(Single(-kPi - halfDegree) + 2 * Ext(kPi)).f());
}

TEST_F(Trace, StepLengthSwitchesAtCosine095)
{
    // The last angle whose |cos| is still 0.95f or more, and the next one.
    float a = static_cast<float>(acosl(0.95f));
    while (cosl(a) < 0.95f)
        a = std::nextafter(a, 0.0f);
    while (cosl(std::nextafter(a, 2.0f)) >= 0.95f)
        a = std::nextafter(a, 2.0f);
    r.trace.bestResidual = 1e30f;
    Candidate(0, 0, a, 0);
    EXPECT_EQ(r.search.fTolerance.f(), 0.01f);
    Candidate(0, 0, std::nextafter(a, 2.0f), 0);
    EXPECT_EQ(r.search.fTolerance.f(), 0.01f / 4);
    Candidate(0, 0, kPi - a, 0);   // |cos| also counts downward
    EXPECT_EQ(r.search.fTolerance.f(), 0.01f);
}

TEST_F(Trace, EqualResidualsKeepTheFirstCandidate)
{
    // From the real axis the candidates at -0.5 and +0.5 degrees of azimuth are
    // mirror images: f is conjugate there and their residuals are equal.
    r.trace.tracePoint = {1, 0, 2};
    r.trace.bestResidual = 1e8f;
    Candidate(0, -0.5f, 1.5f, 0);
    const float best = r.trace.bestResidual.f();
    EXPECT_LT(r.trace.nextPoint.im.f(), 0);
    Candidate(0, 0.5f, 1.5f, 0);
    EXPECT_EQ(r.trace.residual.f(), best);
    EXPECT_LT(r.trace.nextPoint.im.f(), 0);
    EXPECT_LT(r.trace.bestAzimuth.f(), 0);
}

TEST_F(Trace, RefinementIsDecidedByTheLastCandidate)
{
    // On the imaginary axis at 0.5i the curve climbs at 45 degrees toward the real
    // axis; every candidate is flatter, so the steepest (offset -1) is chosen, whose
    // |cos| is above 0.2. Only the last candidate's angle decides the refinement.
    const Ext limit = acosl(0.2f) - 0.950000286L * kPi / 180;
    for (const Ext beyond : {0.001L, -0.001L}) {
        SCOPED_TRACE(beyond > 0 ? "last |cos| below 0.2" : "last |cos| above 0.2");
        At(0, 0.5f, 0.75f, -kPi / 2, limit + beyond);
        EXPECT_EQ(TraceStep(r), TraceEnd::None);
        EXPECT_GT(std::fabs(std::cos(r.trace.polarAngle.f())), 0.2f);   // the chosen direction
        if (beyond > 0)
            EXPECT_EQ(r.counters.evaluations, 1600);
        else
            EXPECT_GE(r.counters.evaluations, 1600 + 24);
    }
}

TEST_F(Trace, RealAxisEndsWithoutAnEntry)
{
    // Flat and downward just above the real axis: the last candidate lies below it.
    At(0, 0.001f, 1, -kPi / 2, kPi / 2);
    EXPECT_EQ(TraceStep(r), TraceEnd::RealAxis);
    EXPECT_LT(r.eval.xIm.f(), 0);
    EXPECT_EQ(r.curveEnds.curveEndCount.f(), 0);
    EXPECT_EQ(r.results.resultCount.f(), 0);
    EXPECT_TRUE(inked(surface).empty());   // nothing drawn, no cell blanked
}

TEST_F(Trace, BoxEndAppendsTheLastEvaluation)
{
    // Down the imaginary axis below the plane f = -10: the refined point's last probe
    // has f below fxMin - fTolerance.
    At(0, std::sqrt(11.02f), -10.02f, kPi / 2, kPi - std::atan(1 / (2 * std::sqrt(11.02f))));
    surface.fillBox(0, 140, 400, 200, 0);
    EXPECT_EQ(TraceStep(r), TraceEnd::Box);
    EXPECT_LT(r.eval.fRe.f(), -10.01f);
    ASSERT_EQ(r.curveEnds.curveEndCount.f(), 1);
    EXPECT_EQ(r.curveEnds.curveEndRe(1).f(), r.eval.xRe.f());
    EXPECT_EQ(r.curveEnds.curveEndIm(1).f(), r.eval.xIm.f());
    EXPECT_EQ(r.results.resultCount.f(), 0);
    // The cells of rows 9 and 10, columns 0 to 20 are blanked; the point is not drawn.
    PixelSet expected;
    for (int y = 140; y <= 200; ++y)
        for (int x = 0; x <= 400; ++x)
            if (!(x <= 336 && y >= 153 && y <= 187))
                expected.insert({x, y});
    EXPECT_EQ(inked(surface), expected);
}

TEST_F(Trace, StoresOnlyPointsMovedMoreThan001)
{
    const struct {
        const char* name;
        float re;
        float lastStored;   // 0: the list is empty and entry 0 is (0, 0, 0)
        bool stored;
    } cases[] = {
        {"near entry 0 of an empty list", 0.002f, 0, false},
        {"away from entry 0", 0.02f, 0, true},
        {"near the last point of an earlier curve", 0.02f, 0.02f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        surface.clearWindow();
        r.results.resultCount = 0.0L;
        if (c.lastStored != 0) {
            r.results.resultCount = 2.0L;
            r.results.resultRe(2) = c.lastStored;
            r.results.resultIm(2) = 0.005f;
            r.results.resultF(2) = 0.004f;
        }
        const float before = r.results.resultCount.f();
        At(c.re, 0.003f, 0.004f, kPi / 2, kPi / 2);   // flat: no refinement
        EXPECT_EQ(TraceStep(r), TraceEnd::None);
        EXPECT_EQ(r.results.resultCount.f(), before + (c.stored ? 1 : 0));
        if (c.stored) {
            EXPECT_EQ(r.results.resultRe(r.results.resultCount).f(), r.trace.nextPoint.re.f());
            EXPECT_EQ(r.results.resultIm(r.results.resultCount).f(), r.trace.nextPoint.im.f());
            EXPECT_EQ(r.results.resultF(r.results.resultCount).f(), r.trace.nextPoint.f.f());
        }
        // Drawn either way, in both views, as black 2 x 2 blocks.
        PixelSet expected = Block(ViewPixel(r, r.trace.nextPoint, false));
        expected.merge(Block(ViewPixel(r, r.trace.nextPoint, true)));
        EXPECT_EQ(inked(surface), expected);
        EXPECT_EQ(rgbAt(surface, expected.begin()->first, expected.begin()->second), 0u);
        // The advance: the chosen point and direction.
        EXPECT_EQ(r.trace.tracePoint.re.f(), r.trace.nextPoint.re.f());
        EXPECT_EQ(r.trace.azimuth.f(), r.trace.bestAzimuth.f());
        EXPECT_EQ(r.trace.polarAngle.f(), r.trace.bestPolar.f());
    }
}

TEST_F(Trace, StepWithoutProgressEndsAsAtTheBox)
{
    // 10000 x^2 at 1 + i: |Im f| = 20000, so no candidate beats 1e8 and nextPoint
    // stays at the trace point; Re f stays in range along the last candidate.
    SetCoefficients({0, 0, 10000});
    At(1, 1, 0, kPi / 4 - 0.950000286L * kPi / 180, kPi / 2);
    EXPECT_EQ(TraceStep(r), TraceEnd::Box);
    EXPECT_EQ(r.counters.evaluations, 1600);
    EXPECT_GT(r.eval.fRe.f(), -10.0f);
    EXPECT_LT(r.eval.fRe.f(), 10.0f);
    EXPECT_EQ(r.curveEnds.curveEndCount.f(), 1);
    EXPECT_EQ(r.results.resultCount.f(), 0);
}

class TraceCurveRun : public Trace {
protected:
    // A start handed over by the scan at the grid point (gridRe, gridIm).
    void Start(int kind, float gridRe, float gridIm, float re, float im, float level)
    {
        r.search.gridRe = gridRe;
        r.search.gridIm = gridIm;
        r.eval.xRe = re;
        r.eval.xIm = im;
        r.eval.targetLevel = level;
        r.search.startLevel = level;
        r.search.startKind = kind;
        r.curveEnds.curveEndCount = 1.0L;   // the start itself
    }
};

TEST_F(TraceCurveRun, StartsAtTheGridPointInTheSecondPointsDirection)
{
    // A top-plane start on the imaginary axis at f = -3 (x = 2i): the second point is
    // sought 2 fTolerance below the level, for that call only.
    Start(TopPlane, 0.004f, 2.004f, 0, 2, -3);
    StartTrace(r);
    EXPECT_EQ(r.eval.targetLevel.f(), -3.0f);
    EXPECT_EQ(r.trace.secondPoint.f.f(), -3.02f);
    EXPECT_NEAR(r.trace.secondPoint.im.f(), std::sqrt(4.02f), 0.001f);
    EXPECT_EQ(r.trace.startPoint.im.f(), 2.0f);
    EXPECT_EQ(r.trace.startPoint.f.f(), -3.0f);
    EXPECT_EQ(r.trace.tracePoint.re.f(), 0.004f);
    EXPECT_EQ(r.trace.tracePoint.im.f(), 2.004f);
    EXPECT_EQ(r.trace.tracePoint.f.f(), -3.0f);
    EXPECT_NEAR(r.trace.azimuth.f(), kPi / 2, 0.01f);   // up the imaginary axis, f falling
    EXPECT_GT(r.trace.polarAngle.f(), kPi / 2);
}

TEST_F(TraceCurveRun, StepBoundEndsATraceAsAtTheBox)
{
    // Up the imaginary axis of x^2 + 1 with f falling toward -1e30: the box is never
    // left in any number of steps that could be run.
    r.condition.xiMin = -1e15f;
    r.condition.xiMax = 1e15f;
    r.condition.fxMin = -1e30f;
    SetUpScales(r);
    Start(TopPlane, 0.004f, 2.004f, 0, 2, -3);
    r.traceStepLimit = 50;
    TraceCurve(r);
    EXPECT_EQ(r.counters.traceSteps, 50);
    ASSERT_EQ(r.curveEnds.curveEndCount.f(), 2);
    EXPECT_EQ(r.curveEnds.curveEndRe(2).f(), r.eval.xRe.f());
    EXPECT_EQ(r.curveEnds.curveEndIm(2).f(), r.eval.xIm.f());
    EXPECT_GT(r.trace.tracePoint.im.f(), 2.01f);   // it did move up
    EXPECT_GT(r.results.resultCount.f(), 0);
}

TEST_F(TraceCurveRun, ZeroFStepEndsWithoutProgress)
{
    // With fxStep 0 every candidate lies at the trace point; the first refinement may
    // still move it once, from then on each step repeats the last.
    r.condition.fxStep = 0.0L;
    r.search.fTolerance = 0.0L;
    Start(LeftSide, -10, 1, -10, 1, 1);
    r.traceStepLimit = 100;   // not reached
    TraceCurve(r);
    EXPECT_LE(r.counters.traceSteps, 2);
    EXPECT_EQ(r.curveEnds.curveEndCount.f(), 2);
    EXPECT_EQ(r.curveEnds.curveEndRe(2).f(), r.eval.xRe.f());
    EXPECT_EQ(r.curveEnds.curveEndIm(2).f(), r.eval.xIm.f());
}

// --- Whole runs at the window's initial ranges ---------------------------------------

struct KnownCurve {
    // Distance of (re, im) from the curve, to first order.
    std::function<double(double re, double im)> distance;
    // Points of the curve's branches inside the box, away from its faces.
    std::vector<std::pair<double, double>> samples;
};

std::complex<long double> ValueAt(const RunState& r, long double re, long double im)
{
    std::complex<long double> x(re, im), f = 0;
    for (int k = static_cast<int>(r.definition.degree); k >= 0; --k)
        f = f * x + static_cast<long double>(r.definition.coefficients(k));
    return f;
}

// Every point stored after the real-axis points lies on the curve with f(re + i im)
// equal to its f; every branch is traced; the mirror image is drawn.
void CheckRun(ComputeRun& run, const KnownCurve& curve)
{
    RunState& r = run.r;
    const int first = static_cast<int>(r.results.realAxisCount) + 1;
    const int last = static_cast<int>(r.results.resultCount);
    ASSERT_GT(last, first);
    for (int i = 1; i < first; ++i)
        EXPECT_EQ(r.results.resultIm(i).f(), 0);
    for (int i = first; i <= last; ++i) {
        const double re = r.results.resultRe(i), im = r.results.resultIm(i);
        const float f = r.results.resultF(i);
        SCOPED_TRACE(testing::Message() << "point " << i << " (" << re << ", " << im << ", " << f << ")");
        EXPECT_GE(im, 0);
        EXPECT_LT(curve.distance(re, im), 0.002);   // a fifth of a search step
        EXPECT_LT(std::abs(ValueAt(r, re, im) - std::complex<long double>(f, 0)), 0.02L);
    }
    for (auto [re, im] : curve.samples) {
        double nearest = 1e9;
        for (int i = first; i <= last; ++i)
            nearest = std::min(nearest, std::hypot(r.results.resultRe(i).f() - re, r.results.resultIm(i).f() - im));
        EXPECT_LT(nearest, 0.03) << "curve point (" << re << ", " << im << ") not traced";
    }
    for (int i = first; i <= last; ++i) {
        const ModelPoint mirrored{r.results.resultRe(i), -r.results.resultIm(i), r.results.resultF(i)};
        for (bool plan : {false, true})
            for (auto [x, y] : Block(ViewPixel(r, mirrored, plan)))
                EXPECT_EQ(rgbAt(run.surface, x, y), 0u) << "mirror of point " << i;
    }
}

// Samples of a curve given as im(re) or re(im), kept where f lies inside the box.
template <class Point>
void AddSamples(KnownCurve& curve, const ComputeRun& run, double from, double to, Point point)
{
    const SearchCondition& c = run.r.condition;
    for (double t = from; t <= to; t += 0.01) {
        auto [re, im] = point(t);
        const long double f = ValueAt(run.r, re, im).real();
        if (im > 0.05 && im < c.xiMax - 0.05 && re > c.xrMin + 0.05 && re < c.xrMax - 0.05
            && f > c.fxMin + 0.1 && f < c.fxMax - 0.1)
            curve.samples.push_back({re, im});
    }
}

TEST(TraceRun, QuadraticTracesTheImaginaryAxis)
{
    // 10000 x^2 + 10000, magnified by 0.0001: x^2 + 1, real on the imaginary axis.
    ComputeRun run;
    run.SetCoefficients({10000, 0, 10000});
    run.Prepare(0.0001f);
    run.Compute();
    KnownCurve curve{[](double re, double) { return std::fabs(re); }, {}};
    AddSamples(curve, run, 0, 10, [](double im) { return std::pair{0.0, im}; });
    ASSERT_FALSE(curve.samples.empty());
    CheckRun(run, curve);
}

TEST(TraceRun, CubicTracesBothBranchesOfTheHyperbola)
{
    // 100 x^3 - 100 x: Im f = 0.01 im (3 re^2 - im^2 - 1), the hyperbola 3 re^2 - im^2 = 1.
    ComputeRun run;
    run.SetCoefficients({0, -100, 0, 100});
    run.Prepare(0.0001f);
    run.Compute();
    KnownCurve curve{[](double re, double im) {
                         return std::fabs(3 * re * re - im * im - 1) / std::hypot(6 * re, 2 * im);
                     },
                     {}};
    for (double side : {-1.0, 1.0})
        AddSamples(curve, run, 0, 10,
                   [side](double im) { return std::pair{side * std::sqrt((1 + im * im) / 3), im}; });
    CheckRun(run, curve);
    EXPECT_EQ(run.r.curveEnds.curveEndCount.f(), 2);   // two starts, both traced to the real axis
}

TEST(TraceRun, RootsTraceTheirCurve)
{
    // 10000 (x - 2)(x^2 + 2x + 5) = 10000 (x^3 + x - 10): Im f = im (3 re^2 - im^2 + 1),
    // the hyperbola branch im = sqrt(3 re^2 + 1) through the roots -1 +- 2i.
    ComputeRun run;
    run.r.definition.definitionKind = ByRoots;
    run.r.definition.highestCoefficient = 10000;
    run.r.definition.rootReal(1) = 2;
    run.r.definition.rootMultiplicity(1) = 1;
    run.r.definition.rootReal(2) = -1;
    run.r.definition.rootImag(2) = 2;
    run.r.definition.rootMultiplicity(2) = 1;
    ExpandRoots(run.r);
    run.Prepare(0.0001f);
    run.Compute();
    KnownCurve curve{[](double re, double im) {
                         return std::fabs(3 * re * re - im * im + 1) / std::hypot(6 * re, 2 * im);
                     },
                     {}};
    AddSamples(curve, run, -10, 10, [](double re) { return std::pair{re, std::sqrt(3 * re * re + 1)}; });
    ASSERT_FALSE(curve.samples.empty());
    CheckRun(run, curve);
}

}  // namespace
