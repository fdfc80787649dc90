/*
 * Declares two functions that take the run's shared state by reference.
 */
#pragma once
#include "records/run_state.h"

void SweepRealAxis(RunState& r);
void RedrawRealAxisCurve(RunState& r);
