#pragma once
#include "compute/run_state.h"

// outputDir + outputName + ".csv", when numericalOutput is set.
void WriteResultFile(RunState& r);
