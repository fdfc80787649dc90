#pragma once
// The frames of both views, the caption and the finishing strokes.
#include "records/run_state.h"

void DrawIsometricFrame(RunState& r);
void DrawPlanFrame(RunState& r);
void PrintCaption(RunState& r);
void RedrawCentreLineHalf(RunState& r);
void RedrawFrontStubs(RunState& r);
