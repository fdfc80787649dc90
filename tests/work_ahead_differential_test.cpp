#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ahead/worker_pool.h"
#include "bench/bench_cases.h"
#include "compute/trace_directions.h"
#include "tests/fault_runs.h"
#include "tests/whole_runs.h"

// The work done ahead of the loops changes no result: each case run plain (the work ahead
// off, one thread), and with the work ahead at one thread and at several, leaves the same
// stored points, curve ends, picture, result file (or none), fault, counts and working
// records.

namespace {

struct DifferentialCase {
    RunCase run;
    int error;     // of the fault that ends the run; 0: it ends without one
    bool traces;   // it traces curves before it ends
    bool inSweep = false;   // its fault is raised between the first and the last candidate of a sweep
};

void PrintTo(const DifferentialCase& c, std::ostream* os) { *os << c.run.name; }

// A benchmark case with the steps of the real axis, the imaginary axis and f coarser
// than the initial 0.01.
RunCase AtStep(const BenchCase& benchCase, const char* name, const char* step)
{
    return {name, [&benchCase, step](MemoryControls& c) {
                benchCase.define(c);
                for (const char* name : {"EDITXRSTEP", "EDITXISTEP", "EDITFXSTEP"})
                    c.setControlText(name, step);
            }};
}

// The benchmark's first two cases as they are, the other three at coarser steps (their
// plain runs at the initial steps take up to 100 s); beside each, its plain run's time
// with one thread on a 15-core machine. The cases run side by side under ctest -j.
const DifferentialCase kCases[] = {
    {{kBenchCases[0].testName, kBenchCases[0].define}, 0, true},                        // 10 s
    {{kBenchCases[1].testName, kBenchCases[1].define}, 0, true},                        // 1.4 s
    {AtStep(kBenchCases[2], "ByRoots_Step0_02", "0.02"), 0, true},                      // 4 s
    {AtStep(kBenchCases[3], "TenthDegreeWithLowerTerms_Step0_04", "0.04"), 0, true},    // 4 s
    {AtStep(kBenchCases[4], "TenthDegreeAlone_Step0_05", "0.05"), 0, true},             // 11 s
    {kScanOverflow, ErrOverflow, false},
    {kFaultInTheSweep, ErrOverflow, true, true},
    {kEqualBounds, ErrDivideByZero, false},
    {kCurveEndsBeyondTheList, ErrIndex, true},                                          // 1.4 s
};

class PlainAndAhead : public testing::TestWithParam<DifferentialCase> {};

TEST_P(PlainAndAhead, LeaveTheSame)
{
    const DifferentialCase& c = GetParam();
    const RunOutcome plain = RunWith(c.run, 1, false);

    // The case shows what it is there for.
    if (c.error == 0) {
        EXPECT_EQ(FaultList(plain.faults), "none");
        EXPECT_GT(plain.file.size(), 0u);
    } else {
        ASSERT_EQ(plain.faults.size(), 1u) << FaultList(plain.faults);
        EXPECT_EQ(plain.faults[0].first, c.error);
        EXPECT_GT(plain.faults[0].second, 0u);
        EXPECT_TRUE(plain.folder.empty());   // the fault ends the run before its file
    }
    if (c.traces) {
        EXPECT_GT(plain.traceSteps, 0);
        EXPECT_GT(plain.curveEnds.size(), 2u);   // entry 0 and at least one end
    }
    if (c.inSweep) {
        const std::pair candidate(plain.record("azimuthOffset"), plain.record("polarOffset"));
        const float first = CandidateOffsets().front().f(), last = CandidateOffsets().back().f();
        EXPECT_NE(candidate, std::pair(first, first));
        EXPECT_NE(candidate, std::pair(last, last));
    }

    std::vector<int> threadCounts{1, 4};
    if (machineCores() != 1 && machineCores() != 4)
        threadCounts.push_back(machineCores());
    for (const int threads : threadCounts) {
        SCOPED_TRACE("the work ahead on " + std::to_string(threads) + (threads == 1 ? " thread" : " threads")
                     + " against the plain run");
        ExpectSameRun(RunWith(c.run, threads, true), plain);
    }
}

INSTANTIATE_TEST_SUITE_P(Differential, PlainAndAhead, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DifferentialCase>& info) { return info.param.run.name; });

}  // namespace
