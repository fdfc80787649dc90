#pragma once
#include "records/run_state.h"

// The grid scan: every grid point in half steps, column by column, its candidate starts
// recorded in the curve end list and traced.
void GridScan(RunState& r);
