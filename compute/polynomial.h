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

// The degree as an index of the coefficients (a degree beyond the table is error 9).
int PolynomialDegree(const RunState& r);
// The same without the fault: false when PolynomialDegree would raise it.
bool KnownDegree(const RunState& r, int& degree);

// The smallest extended value whose magnitude rounds beyond the float range: below it,
// a value is stored without a fault.
inline constexpr Ext kBeyondSingle = 0x1.fffffep127L + 0x1p103L;

// HornerValue at four points at once, with the same operations for each: the four
// chains are independent, so they overlap in the processor instead of waiting for one
// another. A value beyond the float range raises a fault here too, from these lines: a
// caller that reports faults evaluates that point again with EvaluatePolynomial.
inline void HornerValues4(const Single* coefficients, int degree, const Single* xRe, const Single* xIm,
                          ComplexValue* values)
{
    Single hornerRe[4], hornerIm[4];
    for (int k = 0; k < 4; ++k) {
        hornerRe[k] = coefficients[degree];
        hornerIm[k] = 0.0L;
    }
    for (double hornerIndex = degree - 1; hornerIndex >= 0; hornerIndex -= 1) {
        const Single coefficient = coefficients[static_cast<int>(hornerIndex)];
        for (int k = 0; k < 4; ++k) {
            Single previousRe = hornerRe[k];
            Single previousIm = hornerIm[k];
            hornerRe[k] = previousRe * xRe[k] - previousIm * xIm[k] + coefficient;
            hornerIm[k] = previousRe * xIm[k] + previousIm * xRe[k];
        }
    }
    for (int k = 0; k < 4; ++k)
        values[k] = {hornerRe[k], hornerIm[k]};
}
