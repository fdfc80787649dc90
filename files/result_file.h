#pragma once
#include "records/run_state.h"

// outputDir + outputName + ".csv", when numericalOutput is set.
void WriteResultFile(RunState& r);
