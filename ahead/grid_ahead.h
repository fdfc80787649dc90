#pragma once
// The grid scan's one hook into the work done ahead (compute/scan.cpp includes nothing
// else of it): the values of f at the grid points, their gate and candidate test, and the
// refinement of the candidates, done ahead a batch of columns at a time on the worker
// threads (inline with one thread). The scan makes a GridAhead only when workAhead() is
// on; its visits then take from it what the plain loop would have computed, with the
// same values, and do all else (every decision, drawing, list entry, fault) themselves,
// in the scan's order.
#include <chrono>
#include <cstddef>
#include <memory>

#include "ahead/work_ahead.h"
#include "compute/scan_steps.h"
#include "records/run_state.h"

class GridAhead {
public:
    GridAhead();
    // Waits until no worker writes into it any more (after a fault too).
    ~GridAhead();
    GridAhead(const GridAhead&) = delete;
    GridAhead& operator=(const GridAhead&) = delete;

    // At the scan's first column, with the loops of the rows and the columns: false when
    // the rows or the columns cannot be known ahead (a sum beyond the float range, or too
    // many of them); the plain loops then run, and raise what they raise.
    bool Prepare(const RunState& r, const ScanLoop& rows, const ScanLoop& columns);
    // The visits of the rows of column `column` (its index in the scan; search.gridRe its
    // value), gridIm left as the plain row loop leaves it; false when the column is not
    // the one expected: it is then visited the plain way.
    bool Visit(RunState& r, std::size_t column);

private:
    class Work;
    std::unique_ptr<Work> work_;
};

// For tests: a worker that takes the first chunk of a batch of the scan's work stalls
// this long before it reads what the batch is (0, the default: not at all), as a thread
// that the system stops there would.
void setGridAheadWorkerStall(std::chrono::nanoseconds stall);
