#pragma once
#include "compute/run_state.h"

void LevelSearch(RunState& r);
void RealValueSearch(RunState& r);
