#pragma once
#include "compute/run_state.h"

void ExpandRoots(RunState& r);
void MagnifyCoefficients(RunState& r);
// f at (eval.xRe, eval.xIm) into eval.fRe, eval.fIm; degree >= 1.
void EvaluatePolynomial(RunState& r);

struct ComplexValue {
    Single re, im;
};

// f(xRe + i xIm) by Horner's rule over coefficients[0..degree], degree >= 1. Both
// updates of a step use the accumulator from before the step and are rounded once.
// Pure: it may be called for many points at once (worker threads included).
inline ComplexValue HornerValue(const Single* coefficients, int degree, Single xRe, Single xIm)
{
    Single hornerRe = coefficients[degree];
    Single hornerIm = 0.0L;
    for (double hornerIndex = degree - 1; hornerIndex >= 0; hornerIndex -= 1) {
        Single previousRe = hornerRe;
        Single previousIm = hornerIm;
        hornerRe = previousRe * xRe - previousIm * xIm + coefficients[static_cast<int>(hornerIndex)];
        hornerIm = previousRe * xIm + previousIm * xRe;
    }
    return {hornerRe, hornerIm};
}
