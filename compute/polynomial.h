#pragma once
#include "compute/run_state.h"

void ExpandRoots(RunState& r);
void MagnifyCoefficients(RunState& r);
// f at (eval.xRe, eval.xIm) into eval.fRe, eval.fIm; degree >= 1.
void EvaluatePolynomial(RunState& r);
