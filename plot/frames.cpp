#include "plot/frames.h"

#include "plot/view.h"

namespace {

// The point at fraction t along a range, from its minimum.
Ext along(Ext min, Ext max, Ext t) { return min + (max - min) * t; }

Ext centreRe(const PlotState& p) { return (p.frameXrMin + p.frameXrMax) / 2; }
Ext centreIm(const PlotState& p) { return (p.frameXiMin + p.frameXiMax) / 2; }
Ext centreF(const PlotState& p) { return (p.frameFxMin + p.frameFxMax) / 2; }

void isometricStroke(RunState& r, Ext re1, Ext im1, Ext f1, Ext re2, Ext im2, Ext f2)
{
    r.plot.point1 = {re1, im1, f1};
    r.plot.point2 = {re2, im2, f2};
    DrawIsometricSegment(r);
}

void planStroke(RunState& r, Ext re1, Ext im1, Ext re2, Ext im2)
{
    // f is not part of the plan view; it is left as it was.
    r.plot.point1.re = re1;
    r.plot.point1.im = im1;
    r.plot.point2.re = re2;
    r.plot.point2.im = im2;
    DrawPlanSegment(r);
}

// Stroke 2: the near half of the imaginary centre line.
void centreLineNearHalf(RunState& r)
{
    const PlotState& p = r.plot;
    isometricStroke(r, centreRe(p), p.frameXiMin, centreF(p), centreRe(p), centreIm(p), centreF(p));
}

// Strokes 10, 11 and 14: the edges that meet at the top-front corner, each the 30 %
// farthest from it.
void stroke10(RunState& r)
{
    const SearchCondition& c = r.condition;
    isometricStroke(r, c.xrMax, along(c.xiMin, c.xiMax, 0.7f), c.fxMax, c.xrMax, c.xiMax, c.fxMax);
}

void stroke11(RunState& r)
{
    const SearchCondition& c = r.condition;
    isometricStroke(r, c.xrMin, c.xiMin, c.fxMax, along(c.xrMin, c.xrMax, 0.3f), c.xiMin, c.fxMax);
}

void stroke14(RunState& r)
{
    const SearchCondition& c = r.condition;
    isometricStroke(r, c.xrMax, c.xiMin, c.fxMin, c.xrMax, c.xiMin, along(c.fxMin, c.fxMax, 0.3f));
}

} // namespace

void DrawIsometricFrame(RunState& r)
{
    const SearchCondition& c = r.condition;
    PlotState& p = r.plot;
    p.penWidth = 1;
    p.drawColor = 0;
    // 1 to 4: the centre lines.
    isometricStroke(r, p.frameXrMin, centreIm(p), centreF(p), p.frameXrMax, centreIm(p), centreF(p));
    centreLineNearHalf(r);
    isometricStroke(r, centreRe(p), centreIm(p), centreF(p), centreRe(p), p.frameXiMax, centreF(p));
    isometricStroke(r, centreRe(p), centreIm(p), p.frameFxMin, centreRe(p), centreIm(p), p.frameFxMax);

    p.drawColor = 1;
    // 5 to 8: the bottom edges.
    isometricStroke(r, c.xrMin, c.xiMin, c.fxMin, c.xrMin, along(c.xiMin, c.xiMax, 0.2f), c.fxMin);
    isometricStroke(r, c.xrMax, c.xiMin, c.fxMin, c.xrMax, c.xiMax, c.fxMin);
    isometricStroke(r, c.xrMin, c.xiMin, c.fxMin, c.xrMax, c.xiMin, c.fxMin);
    isometricStroke(r, along(c.xrMin, c.xrMax, 0.8f), c.xiMax, c.fxMin, c.xrMax, c.xiMax, c.fxMin);
    // 9 to 12: the top edges.
    isometricStroke(r, c.xrMin, c.xiMin, c.fxMax, c.xrMin, c.xiMax, c.fxMax);
    stroke10(r);
    stroke11(r);
    isometricStroke(r, c.xrMin, c.xiMax, c.fxMax, c.xrMax, c.xiMax, c.fxMax);
    // 13 to 16: the vertical edges.
    isometricStroke(r, c.xrMin, c.xiMin, c.fxMin, c.xrMin, c.xiMin, c.fxMax);
    stroke14(r);
    isometricStroke(r, c.xrMin, c.xiMax, along(c.fxMin, c.fxMax, 0.8f), c.xrMin, c.xiMax, c.fxMax);
    isometricStroke(r, c.xrMax, c.xiMax, c.fxMin, c.xrMax, c.xiMax, c.fxMax);
}

void DrawPlanFrame(RunState& r)
{
    const SearchCondition& c = r.condition;
    PlotState& p = r.plot;
    p.drawColor = 0;
    // 17 to 20: the ticks of the centre lines.
    planStroke(r, p.frameXrMin, centreIm(p), along(p.frameXrMin, p.frameXrMax, 0.1f), centreIm(p));
    planStroke(r, along(p.frameXrMin, p.frameXrMax, 0.9f), centreIm(p), p.frameXrMax, centreIm(p));
    planStroke(r, centreRe(p), p.frameXiMin, centreRe(p), along(p.frameXiMin, p.frameXiMax, 0.1f));
    planStroke(r, centreRe(p), along(p.frameXiMin, p.frameXiMax, 0.9f), centreRe(p), p.frameXiMax);

    p.drawColor = 1;
    // 21 to 24: the rectangle of the x range.
    planStroke(r, c.xrMin, c.xiMin, c.xrMin, c.xiMax);
    planStroke(r, c.xrMax, c.xiMin, c.xrMax, c.xiMax);
    planStroke(r, c.xrMin, c.xiMin, c.xrMax, c.xiMin);
    planStroke(r, c.xrMin, c.xiMax, c.xrMax, c.xiMax);
}

void PrintCaption(RunState& r)
{
    Surface& window = *r.plot.mainWindow;
    window.setTextPosition(121, 22);
    // The surface is the window's only text output, so selecting it is implied.
    window.printText(r.output.outputName);
}

void RedrawCentreLineHalf(RunState& r)
{
    r.plot.drawColor = 0;
    r.plot.penWidth = 1;
    centreLineNearHalf(r);
}

void RedrawFrontStubs(RunState& r)
{
    r.plot.penWidth = 1;
    r.plot.drawColor = 1;
    stroke10(r);
    stroke11(r);
    stroke14(r);
}
