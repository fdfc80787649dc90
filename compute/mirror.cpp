#include "compute/mirror.h"

#include "plot/view.h"

void DrawMirrorImage(RunState& r)
{
    if (r.definition.degree <= 1)
        return;
    PlotState& p = r.plot;
    const ResultPointList& list = r.results;
    p.penWidth = 2.0L;
    // Only the points that the tracing stored after the real-axis points.
    for (Single i = list.realAxisCount + 1; i <= list.resultCount; i = i + 1) {
        p.point1 = {list.resultRe(i), -list.resultIm(i), list.resultF(i)};
        p.drawColor = 0.0L;
        PlotIsometricPoint(r);
        PlotPlanPoint(r);
    }
}
