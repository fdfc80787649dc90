#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "ahead/grid_ahead.h"
#include "ahead/worker_pool.h"
#include "platform/fault.h"
#include "tests/compute_test_helpers.h"
#include "tests/thread_scope.h"

// The scan's work ahead, left on a fault while a worker holds a chunk of it: what the
// worker reads of the batch stays as it was when it took the chunk, and the scan leaves
// what the plain scan leaves.

namespace {

ComputeOutcome OverflowingScan()
{
    ComputeRun run;
    // Within the float range on the real axis, beyond it above |x| = 11.3: the visits of
    // the first column raise the overflow some rows up, while the batch after the first
    // one is on the workers.
    run.SetCoefficients({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1e32f});
    run.Prepare(1);
    run.r.plot.penWidth = 2.0L;
    return OutcomeOf(run, GridScan, [](const RunState& r) {
        const Evaluation& e = r.eval;
        std::vector<float> state;   // the evaluation, the grid point and the curve ends
        for (const Single& v : {e.xRe, e.xIm, e.fRe, e.fIm, e.seedRe, e.seedIm, e.targetLevel, r.search.gridRe,
                                r.search.gridIm, r.search.fTolerance, r.curveEnds.curveEndCount})
            state.push_back(v.f());
        return state;
    });
}

TEST(GridAhead, LeftOnAFaultWhileAWorkerHoldsItsFirstChunk)
{
    ComputeOutcome plain;
    {
        WorkAhead off(false);
        plain = OverflowingScan();
    }
    ASSERT_EQ(plain.error, 6);

    // A worker takes the first chunk of the batch ahead within microseconds of its post,
    // mostly before the visits reach the fault: a few scans make the stall meet the fault.
    // A batch's job written while the worker stalls is caught by the checks of the
    // checked builds and by the sanitizers.
    Threads scope(std::max(4, machineCores()));
    for (const int stall : {0, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30}) {
        SCOPED_TRACE(testing::Message() << "stall " << stall << " ms");
        setGridAheadWorkerStall(std::chrono::milliseconds(stall));
        const ComputeOutcome ahead = OverflowingScan();
        setGridAheadWorkerStall(std::chrono::nanoseconds(0));
        ExpectSameOutcome(ahead, plain);
    }
}

}  // namespace
