/*
 * Replots the traced points with their imaginary parts negated.
 */
#pragma once
#include "compute/run_state.h"

/* Does nothing for degree <= 1; otherwise overwrites plot.penWidth. */
void DrawMirrorImage(RunState& r);
