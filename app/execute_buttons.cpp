#include "app/execute_buttons.h"

namespace {

void executeButton(int execMode, RunHost& host, const RunProcedure& run)
{
    // The window draws in client pixels into its backing picture from its creation on:
    // the two mode switches of the procedure change nothing here.
    std::string returnedDir;
    run(execMode, returnedDir, host);
}

}  // namespace

void BUTTON1_ON(RunHost& host, const RunProcedure& run)
{
    executeButton(ClearAndExec, host, run);
}

void BUTTON2_ON(RunHost& host, const RunProcedure& run)
{
    executeButton(ExecWithoutClear, host, run);
}
