/*
 * Turns model points into pixels on the run's window, either as an isometric box or as a flat plan
 * below it. A draw call first sets the world window of its view, maps point1 (and point2) into a
 * box from -10 to 10, projects that to view coordinates, and leaves PlotPoint or PlotSegment to
 * scale them to pixels. The intermediate results stay in the shared PlotState. SetUpDrawingSurface
 * and SetUpScales must both have run before anything is drawn.
 */
#include "plot/view.h"

#include <climits>

namespace {

// A pixel position (a whole number held as a real value) for the platform; beyond the
// integer range is an overflow.
int pixelOf(Ext value, std::source_location where = std::source_location::current())
{
    // The default argument is evaluated at the call, so a fault names the drawing line that passed
    // the value.
    long long whole = roundHalfAway(value, where);
    if (whole < INT_MIN || whole > INT_MAX)
        raiseFault(ErrOverflow, where);
    return static_cast<int>(whole);
}

// The palette number of drawColor; anything outside the palette is refused by the
// platform (error 5), so it is handed on as such.
int colourOf(const PlotState& p)
{
    long long colour = roundHalfAway(p.drawColor);
    // Checked before narrowing: 4294967296 cast straight to int would typically become 0, a valid
    // colour.
    if (colour < 0 || colour > 15)
        colour = -1;
    return static_cast<int>(colour);
}

// Adding 0.4 before the integer part moves a position up only from a fraction of 0.6: 10.5 gives
// column 10, 10.6 gives 11.
Ext pixelColumn(const PlotState& p, Ext worldX)
{
    return integerPart(checkedDivide((worldX - p.worldXMin) * p.drawWidth, p.worldXMax - p.worldXMin) + 0.4f);
}

// Rows count downwards while world y grows upwards, hence the distance from worldYMax, which
// itself lands on row 0.
Ext pixelRow(const PlotState& p, Ext worldY)
{
    return integerPart(checkedDivide((p.worldYMax - worldY) * p.drawHeight, p.worldYMax - p.worldYMin) + 0.4f);
}

// Maps each range onto -10 to 10: with xrMin = 0, xrMax = 5 the scale is 4, so re = 5 gives 5 * 4
// - 10 = 10. Points outside the ranges are not clipped.
void boxCoordinates(RunState& r, const ModelPoint& point, Single& x, Single& y, Single& z)
{
    const SearchCondition& c = r.condition;
    PlotState& p = r.plot;
    x = (point.re - c.xrMin) * p.scaleXr - 10;
    y = (point.im - c.xiMin) * p.scaleXi - 10;
    z = (point.f - c.fxMin) * p.scaleFx - 10;
}

// The plan view's form: f is not read and the box z of an earlier isometric call stays.
void boxCoordinates(RunState& r, const ModelPoint& point, Single& x, Single& y)
{
    const SearchCondition& c = r.condition;
    PlotState& p = r.plot;
    x = (point.re - c.xrMin) * p.scaleXr - 10;
    y = (point.im - c.xiMin) * p.scaleXi - 10;
}

void setWorldWindow(PlotState& p, Ext yMin, Ext yMax)
{
    // Both callers pass a height of 65 units, so this width gives a unit the same number of pixels
    // across and down. At 1008 by 729 that is about 11.2 pixels, with worldXMin near -71.9.
    p.worldXMin = 18 - checkedDivide(p.drawWidth, p.drawHeight) * 65;
    p.worldXMax = 18;
    p.worldYMin = yMin;
    p.worldYMax = yMax;
}

} // namespace

void SetUpDrawingSurface(RunState& r, Surface& window)
{
    PlotState& p = r.plot;
    p.mainWindow = &window;
    p.imageBitmap = Picture{};
    window.setClientSize(1008, 705);
    // Read after setClientSize because the outer size follows from it; the frame widths are then
    // taken off again.
    p.drawWidth = Ext(window.outerWidth()) - 8 - 8;
    p.drawHeight = Ext(window.outerHeight()) - 27 - 8;
    window.setColours(0, 15, 0);
    window.setFontFace("Times New Roman");
    window.setFontHeight(18);
}

// Takes scales and frame limits from the same ranges, so it must run again whenever these change;
// otherwise the centre lines, drawn from the frame limits, part from the edges. Equal limits hand
// checkedDivide a zero divisor.
void SetUpScales(RunState& r)
{
    const SearchCondition& c = r.condition;
    PlotState& p = r.plot;
    p.scaleXr = checkedDivide(20, c.xrMax - c.xrMin);
    p.scaleXi = checkedDivide(20, c.xiMax - c.xiMin);
    p.scaleFx = checkedDivide(20, c.fxMax - c.fxMin);
    p.frameXrMin = c.xrMin;
    p.frameXrMax = c.xrMax;
    p.frameXiMin = c.xiMin;
    p.frameXiMax = c.xiMax;
    p.frameFxMin = c.fxMin;
    p.frameFxMax = c.fxMax;
}

// The box spans view y -20 to 20 here and -10 to 10 in the plan. With a height of 729 they cover
// rows 11 to 460 and 482 to 706, so the two views share the window without overlapping.
void SelectIsometricView(RunState& r) { setWorldWindow(r.plot, -44, 21); }
void SelectPlanView(RunState& r) { setWorldWindow(r.plot, -12, 53); }

void PlotIsometricPoint(RunState& r)
{
    PlotState& p = r.plot;
    SelectIsometricView(r);
    boxCoordinates(r, p.point1, p.boxX1, p.boxY1, p.boxZ1);
    // The isometric projection, 0.866025 being the cosine of 30 degrees. The corner (10, -10, 10)
    // gives x = 0 and y = -10 + 10 = 0, the middle of the figure.
    p.viewX = (p.boxX1 + p.boxY1) * 0.866025f;
    p.viewY = (p.boxY1 - p.boxX1) * 0.5 + p.boxZ1;
    PlotPoint(r);
}

void PlotPlanPoint(RunState& r)
{
    PlotState& p = r.plot;
    SelectPlanView(r);
    boxCoordinates(r, p.point1, p.boxX1, p.boxY1);
    p.viewX = p.boxX1;
    p.viewY = p.boxY1;
    PlotPoint(r);
}

void DrawIsometricSegment(RunState& r)
{
    PlotState& p = r.plot;
    SelectIsometricView(r);
    boxCoordinates(r, p.point1, p.boxX1, p.boxY1, p.boxZ1);
    boxCoordinates(r, p.point2, p.boxX2, p.boxY2, p.boxZ2);
    p.segmentX1 = (p.boxX1 + p.boxY1) * 0.866025f;
    p.segmentY1 = (p.boxY1 - p.boxX1) * 0.5 + p.boxZ1;
    p.segmentX2 = (p.boxX2 + p.boxY2) * 0.866025f;
    p.segmentY2 = (p.boxY2 - p.boxX2) * 0.5 + p.boxZ2;
    PlotSegment(r);
}

void DrawPlanSegment(RunState& r)
{
    PlotState& p = r.plot;
    SelectPlanView(r);
    boxCoordinates(r, p.point1, p.boxX1, p.boxY1);
    boxCoordinates(r, p.point2, p.boxX2, p.boxY2);
    p.segmentX1 = p.boxX1;
    p.segmentY1 = p.boxY1;
    p.segmentX2 = p.boxX2;
    p.segmentY2 = p.boxY2;
    PlotSegment(r);
}

void PlotPoint(RunState& r)
{
    PlotState& p = r.plot;
    p.pixelX = pixelColumn(p, p.viewX);
    p.pixelY = pixelRow(p, p.viewY);
    const int colour = colourOf(p);
    Surface& window = *p.mainWindow;
    window.setPixel(pixelOf(p.pixelX), pixelOf(p.pixelY), colour);
    // The thick pen adds the pixels right, below and diagonal, so the computed pixel is the top
    // left of a 2 by 2 block. Other widths paint a single pixel.
    if (p.penWidth == 2) {
        window.setPixel(pixelOf(p.pixelX + 1), pixelOf(p.pixelY), colour);
        window.setPixel(pixelOf(p.pixelX + 1), pixelOf(p.pixelY + 1), colour);
        window.setPixel(pixelOf(p.pixelX), pixelOf(p.pixelY + 1), colour);
    }
}

void PlotSegment(RunState& r)
{
    PlotState& p = r.plot;
    p.pixelX1 = pixelColumn(p, p.segmentX1);
    p.pixelY1 = pixelRow(p, p.segmentY1);
    p.pixelX2 = pixelColumn(p, p.segmentX2);
    p.pixelY2 = pixelRow(p, p.segmentY2);
    const int colour = colourOf(p);
    Surface& window = *p.mainWindow;
    auto line = [&](int shiftX, int shiftY) {
        // The shift is added before the conversion, so a position pushed past the integer range
        // raises the overflow fault instead of wrapping.
        window.drawLine(pixelOf(p.pixelX1 + shiftX), pixelOf(p.pixelY1 + shiftY),
                        pixelOf(p.pixelX2 + shiftX), pixelOf(p.pixelY2 + shiftY), colour);
    };
    line(0, 0);
    if (p.penWidth == 2) {
        line(1, 0);
        line(1, 1);
        line(0, 1);
    }
}

void EraseTextCells(RunState& r)
{
    const TextCellArea& a = r.cells;
    // These cells are 16 by 17 pixels, not the font cells of setTextPosition. fillBox includes
    // both corners, so column 30, row 1, width 6 clears 480 to 576 by 17 to 34, one pixel more
    // each way than the cells.
    r.plot.mainWindow->fillBox(pixelOf(a.cellColumn * 16), pixelOf(a.cellRow * 17),
                               pixelOf((a.cellColumn + a.cellWidth) * 16), pixelOf((a.cellRow + 1) * 17), 15);
}

void ClearDrawing(RunState& r) { r.plot.mainWindow->clearWindow(); }
