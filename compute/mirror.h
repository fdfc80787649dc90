/*
 * Plots the traced result points again, reflected across the real axis.
 */
#pragma once
#include "records/run_state.h"

void DrawMirrorImage(RunState& r);
