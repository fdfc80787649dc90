#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_cases.h"
#include "compute/trace.h"
#include "ahead/worker_pool.h"
#include "tests/compute_test_helpers.h"
#include "tests/fault_runs.h"
#include "tests/thread_scope.h"
#include "tests/whole_runs.h"

// A run with any number of threads leaves what the run with one thread leaves: every
// stored point, curve end, pixel and byte of the result file, every fault.

namespace {

// Several threads: all cores, and at least four so that a machine with few cores also
// shares the work out.
int SeveralThreads() { return std::max(4, machineCores()); }

// The benchmark's cases at the window's initial ranges, steps and magnification, and a
// run whose grid scan meets an overflow.
std::vector<RunCase> RunCases()
{
    std::vector<RunCase> cases;
    for (const BenchCase& benchCase : kBenchCases)
        cases.push_back({benchCase.testName, benchCase.define});
    cases.push_back(kScanOverflow);
    return cases;
}

const std::vector<RunCase> kRunCases = RunCases();

class ParallelRun : public testing::TestWithParam<RunCase> {};

TEST_P(ParallelRun, LeavesWhatOneThreadLeaves)
{
    const RunOutcome one = RunWith(GetParam(), 1);
    const RunOutcome several = RunWith(GetParam(), SeveralThreads());
    ExpectSameRun(several, one);
}

INSTANTIATE_TEST_SUITE_P(BenchCases, ParallelRun, testing::ValuesIn(kRunCases),
                         [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// The run's thread does again every chunk that is not done when it looks (as it does
// those that a stopped thread holds): the same results.
TEST(ParallelRunRedone, LeavesWhatOneThreadLeaves)
{
    // The scan's first batch is evaluated while the run's thread waits: beginning at a
    // root, it holds curve starts.
    const RunCase cubicFromRoot{"CubicFromRoot", [](MemoryControls& c) {
                                    kRunCases[0].define(c);
                                    c.setControlText("EDITXRMIN", "-1.01");
                                }};
    for (const RunCase& runCase : {kRunCases[0], kRunCases[3], kRunCases[5], cubicFromRoot}) {
        SCOPED_TRACE(runCase.name);
        const RunOutcome one = RunWith(runCase, 1);
        setChunkWaitLimit(std::chrono::nanoseconds(0));
        const RunOutcome several = RunWith(runCase, SeveralThreads());
        setChunkWaitLimit(std::chrono::nanoseconds(-1));
        ExpectSameRun(several, one);
    }
}

// A task that fails on a worker (the nth begun: a block of the scan, a worker's place in
// the sweeps' crew) is done on the run's thread: the same results, and the run goes on.
TEST(ParallelRunWithAFailedWorkerTask, LeavesWhatOneThreadLeaves)
{
    for (const RunCase& runCase : {kRunCases[0], kRunCases[5]}) {
        const auto one = RunWith(runCase, 1);
        for (const int nth : {1, 3, 50}) {
            SCOPED_TRACE(std::string(runCase.name) + ", task " + std::to_string(nth));
            setWorkerTaskFailure(nth);
            const auto several = RunWith(runCase, SeveralThreads());
            EXPECT_EQ(setWorkerTaskFailure(0), 0) << "the failure struck";
            ExpectSameRun(several, one);
        }
    }
}

TEST(ParallelRunCases, CoverTracesFilesAndFaults)
{
    // The cases show what they are there for: curves traced (a result file with them)
    // and, for the last one, the fault of the scan.
    const RunOutcome cubic = RunWith(kRunCases[0], 1);
    EXPECT_GT(cubic.traceSteps, 1000);
    EXPECT_GT(cubic.file.size(), 1000u);
    EXPECT_TRUE(cubic.faults.empty());
    const RunOutcome overflow = RunWith(kRunCases[5], 1);
    ASSERT_EQ(overflow.faults.size(), 1u);
    EXPECT_EQ(overflow.faults[0].first, 6);
    EXPECT_TRUE(overflow.file.empty());
}

// One trace step on f = k x^2 from (re, 0.5, 0) at 45 degrees to the f axis, with a
// step of a billion, far out, where residuals or values of f leave the float range.
struct FarStep {
    float k, re;
};

ComputeOutcome FarTraceStep(const FarStep& far, int threads)
{
    Threads scope(threads);
    ComputeRun run;
    RunState& r = run.r;
    run.SetCoefficients({0, 0, far.k});
    run.Prepare(1);
    r.condition.fxStep = 1e9f;
    r.search.scanStepRe = r.condition.xrStep;
    r.search.scanStepIm = r.condition.xiStep;
    r.search.fTolerance = r.condition.fxStep;
    r.trace.pi = 3.1415927f;
    r.plot.penWidth = 2.0L;
    r.trace.tracePoint = {far.re, 0.5f, 0};
    r.trace.nextPoint = r.trace.tracePoint;
    r.trace.azimuth = 0.0L;
    r.trace.polarAngle = 3.1415927L / 4;
    return OutcomeOf(run, TraceStep, [](const RunState& r) {
        const TraceState& t = r.trace;
        const Evaluation& e = r.eval;
        std::vector<float> state;   // every field of the trace and the evaluation
        for (const Single& v : {t.tracePoint.re, t.tracePoint.im, t.tracePoint.f, t.nextPoint.re, t.nextPoint.im,
                                t.nextPoint.f, t.azimuth, t.polarAngle, t.azimuthOffset, t.polarOffset,
                                t.candidateAzimuth, t.candidatePolar, t.candidateF, t.residual, t.bestResidual,
                                t.bestAzimuth, t.bestPolar, e.xRe, e.xIm, e.fRe, e.fIm, r.search.fTolerance})
            state.push_back(v.f());
        return state;
    });
}

TEST(ParallelTraceStep, RaisesTheFaultOfTheCandidateThatOneThreadMeetsFirst)
{
    const struct {
        const char* name;
        FarStep far;
        long long evaluationsBefore;   // of the candidates examined before the fault
    } cases[] = {
        // Residuals beyond the float range from the 35th candidate on.
        {"residual", {1.0f, 4116167936.0f}, 35},
        // f itself beyond the float range at the first candidate.
        {"value of f", {1e20f, 1671171712.0f}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ComputeOutcome one = FarTraceStep(c.far, 1);
        const ComputeOutcome several = FarTraceStep(c.far, SeveralThreads());
        EXPECT_EQ(one.error, 6);
        EXPECT_EQ(one.evaluations, c.evaluationsBefore);
        ExpectSameOutcome(several, one);
    }
}

}  // namespace
