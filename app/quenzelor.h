#pragma once
#include <functional>
#include <string>

#include "records/run_state.h"
#include "platform/controls.h"

// What a run works on: the window's drawing surface and controls, and where a runtime
// fault is reported.
struct RunHost {
    Surface& surface;
    Controls& controls;
    std::function<void(const RuntimeFault&)> reportFault;
};

// One run on the given (fresh) state; the tests and the benchmark keep the state.
void RunQuenzelor(RunState& r, int execMode, std::string& outputDir, RunHost& host);
// One run with its own state, as the execute buttons start it.
void QUENZELOR(int execMode, std::string& outputDir, RunHost& host);
