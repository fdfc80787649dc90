#pragma once
// The curve end list: the points where the grid scan accepted a start and where a trace
// ended. The scan reads it for duplicates; the scan and the trace append to it.
#include "records/run_state.h"

// Appends (eval.xRe, eval.xIm) to the curve end list and blanks two rows of text cells.
void AppendCurveEnd(RunState& r);
// search.duplicateFound := 1 when (eval.xRe, eval.xIm) lies within three scan steps of
// an entry of the curve end list in both coordinates (strictly), else 0.
void FindDuplicate(RunState& r);
