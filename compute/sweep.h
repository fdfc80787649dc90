/*
 * Declares two real-axis operations, each handed the run's mutable state.
 */
#pragma once
#include "compute/run_state.h"

void SweepRealAxis(RunState& r);
void RedrawRealAxisCurve(RunState& r);
