#pragma once
#include "compute/run_state.h"

void TraceCurve(RunState& r);
