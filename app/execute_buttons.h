#pragma once
// The procedures of "Clear and Exec" (BUTTON1) and "Exec without Clear" (BUTTON2).
#include <functional>
#include <string>

#include "app/quenzelor.h"

// One run: QUENZELOR, or a stand-in in the tests.
using RunProcedure = std::function<void(int execMode, std::string& outputDir, RunHost& host)>;

void BUTTON1_ON(RunHost& host, const RunProcedure& run);
void BUTTON2_ON(RunHost& host, const RunProcedure& run);
