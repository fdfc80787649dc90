#pragma once
#include "records/run_state.h"

void GridScan(RunState& r);
// Appends (eval.xRe, eval.xIm) to the curve end list and blanks two rows of text cells.
void AppendCurveEnd(RunState& r);
// search.duplicateFound := 1 when (eval.xRe, eval.xIm) lies within three scan steps of
// an entry of the curve end list in both coordinates (strictly), else 0.
void FindDuplicate(RunState& r);
