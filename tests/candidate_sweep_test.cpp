/*
 * Runs one step's candidate sweep twice from the same starting state, once candidate by candidate
 * through ExamineCandidate and once through SweepCandidates, and requires identical results.
 * SetUpStep fills a fresh ComputeRun for each side, and SweepFields flattens the state to compare
 * into one vector. The steps come from a generator with a fixed seed, so a failure can be
 * reproduced.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ahead/candidate_sweep.h"
#include "compute/trace.h"
#include "tests/compute_test_helpers.h"
#include "tests/thread_scope.h"

// The sweep leaves what the plain sweep, candidate by candidate, leaves: the same choice,
// every field, the same count of evaluations.

namespace {

struct StepStart {
    std::vector<float> coefficients;
    float re, im, f;
    float azimuth, polarAngle;
};

// The fields of the trace and of the evaluation that a sweep writes.
std::vector<float> SweepFields(const RunState& r)
{
    const TraceState& t = r.trace;
    const Evaluation& e = r.eval;
    std::vector<float> fields;
    // The order fixes the position a mismatch is reported at: 0 is nextPoint.re, 16 is fTolerance,
    // and the evaluation count follows at 17.
    for (const Single& v : {t.nextPoint.re, t.nextPoint.im, t.nextPoint.f, t.azimuthOffset, t.polarOffset,
                            t.candidateAzimuth, t.candidatePolar, t.candidateF, t.residual, t.bestResidual,
                            t.bestAzimuth, t.bestPolar, e.xRe, e.xIm, e.fRe, e.fIm, r.search.fTolerance})
        fields.push_back(v.f());
    fields.push_back(float(r.counters.evaluations));
    return fields;
}

void SetUpStep(ComputeRun& run, const StepStart& start)
{
    RunState& r = run.r;
    run.SetCoefficients({});
    for (std::size_t i = 0; i < start.coefficients.size(); ++i)
        r.definition.coefficients(i) = start.coefficients[i];
    // Needs at least one coefficient, since size() - 1 is unsigned; four coefficients give degree
    // 3.
    r.definition.degree = Ext(start.coefficients.size() - 1);
    run.Prepare(0.0001f);
    r.trace.pi = 3.1415927f;
    r.trace.tracePoint = {start.re, start.im, start.f};
    r.trace.nextPoint = r.trace.tracePoint;
    r.trace.azimuth = start.azimuth;
    r.trace.polarAngle = start.polarAngle;
    r.trace.bestResidual = 100000000.0L;
}

TEST(CandidateSweep, LeavesWhatThePlainSweepLeaves)
{
    // The index is the power of x, so the first entry is 100x^3 - 100x.
    const std::vector<std::vector<float>> polynomials = {
        {0, -100, 0, 100}, {10000, 0, 10000}, {1000, 0, -300, 0, 20, 0, 0, 0, 0, 0, 0.00001f}};
    // Set once outside the loops, so the 4-thread pass draws other steps than the 1-thread pass.
    std::uint32_t seed = 7;
    const auto uniform = [&seed](float low, float high) {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly; 8388608 gives one half, so uniform(-3, 3) returns
        // 0.
        return low + (high - low) * float(seed >> 8) / float(1 << 24);
    };
    const std::array<Single, 40> offsets = CandidateOffsets();
    for (const int threads : {1, 4}) {
        Threads scope(threads);
        for (const std::vector<float>& coefficients : polynomials)
            for (int n = 0; n < 12; ++n) {
                // Points near the curves and far from them, every direction.
                const StepStart start{coefficients,      uniform(-3, 3),      uniform(0, 3), uniform(-5, 5),
                                      uniform(-3.2f, 3.2f), uniform(0, 3.1f)};
                SCOPED_TRACE(testing::Message() << threads << " threads, degree " << coefficients.size() - 1
                                                << ", step " << n);
                ComputeRun plain;
                SetUpStep(plain, start);
                // Azimuth outside, polar inside: 40 x 40 = 1600 candidates per step.
                for (const Single azimuthOffset : offsets) {
                    plain.r.trace.azimuthOffset = azimuthOffset;
                    for (const Single polarOffset : offsets) {
                        plain.r.trace.polarOffset = polarOffset;
                        ExamineCandidate(plain.r);
                    }
                }

                ComputeRun swept;
                SetUpStep(swept, start);
                ASSERT_TRUE(SweepCandidates(swept.r, offsets));
                CancelNextSweep();
                // Exact float equality, without a tolerance.
                EXPECT_EQ(SweepFields(swept.r), SweepFields(plain.r));
                EXPECT_EQ(CandidatePolarCosine(swept.r), cosl(plain.r.trace.candidatePolar));
            }
    }
}

}  // namespace
