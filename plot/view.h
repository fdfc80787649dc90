#pragma once
// The drawing surface of a run, the scales, the two views and the pixel primitives.
// The subroutines work on the run's PlotState; the surface is plot.mainWindow.
#include "records/run_state.h"

void SetUpDrawingSurface(RunState& r, Surface& window);
void SetUpScales(RunState& r);

void SelectIsometricView(RunState& r);
void SelectPlanView(RunState& r);
void PlotIsometricPoint(RunState& r);     // point1
void PlotPlanPoint(RunState& r);          // point1 (re, im)
void DrawIsometricSegment(RunState& r);   // point1 to point2
void DrawPlanSegment(RunState& r);        // point1 to point2 (re, im)
void PlotPoint(RunState& r);              // viewX, viewY
void PlotSegment(RunState& r);            // segmentX1 .. segmentY2

void EraseTextCells(RunState& r);         // cells.cellColumn, cellRow, cellWidth
void ClearDrawing(RunState& r);
