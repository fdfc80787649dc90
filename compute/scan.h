#pragma once
#include "compute/run_state.h"

void GridScan(RunState& r);
// Appends (eval.xRe, eval.xIm) to the curve end list and blanks two rows of text cells.
void AppendCurveEnd(RunState& r);
