#include "compute/curve_ends.h"

#include "ahead/work_ahead.h"
#include "plot/view.h"
#include "records/checks.h"

void FindDuplicate(RunState& r)
{
    SearchState& s = r.search;
    const CurveEndList& list = r.curveEnds;
    const Evaluation& e = r.eval;
    s.duplicateFound = 0.0L;
    // Every entry is visited, also after a match.
    for (s.listIndex = 1.0L; s.listIndex <= list.curveEndCount; s.listIndex = s.listIndex + 1) {
        if (fabsl(list.curveEndRe(s.listIndex) - e.xRe) < 3 * s.scanStepRe
            && fabsl(list.curveEndIm(s.listIndex) - e.xIm) < 3 * s.scanStepIm)
            s.duplicateFound = 1.0L;
    }
}

void AppendCurveEnd(RunState& r)
{
    QUENZEL_ASSERT(onRunThread());   // the list and the drawing belong to the run's thread
    CurveEndList& list = r.curveEnds;
    list.curveEndCount = list.curveEndCount + 1;
    list.curveEndRe(list.curveEndCount) = r.eval.xRe;   // the 101st entry is error 9
    list.curveEndIm(list.curveEndCount) = r.eval.xIm;
    r.cells = {0.0L, 9.0L, 21.0L};
    EraseTextCells(r);
    r.cells = {0.0L, 10.0L, 21.0L};
    EraseTextCells(r);
}
