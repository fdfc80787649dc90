#pragma once
#include <bit>
#include <cmath>
#include <limits>

#include "records/run_state.h"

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
//
// Each step is rounded to float as a Single store is, but checked only at the end: a
// step beyond the float range rounds to infinity (or is a NaN), and from there every
// later real part is infinite or a NaN, so finite results mean no store would have
// raised. Otherwise the checked steps run and raise where the stores do.
//
// The products are taken in double: the product of two floats is exact there, as in
// extended precision, so the sums see the same values. Only the sums then run on the
// x87 registers, which four chains of extended values would overflow into 80-bit spills.
inline void HornerValues4(const Single* coefficients, int degree, const Single* xRe, const Single* xIm,
                          ComplexValue* values)
{
    float hornerRe[4], hornerIm[4];
    double re[4], im[4];
    for (int k = 0; k < 4; ++k) {
        hornerRe[k] = coefficients[degree].f();
        hornerIm[k] = 0.0f;
        re[k] = xRe[k].f();
        im[k] = xIm[k].f();
    }
    for (double hornerIndex = degree - 1; hornerIndex >= 0; hornerIndex -= 1) {
        const Ext coefficient = coefficients[static_cast<int>(hornerIndex)];
        double rr[4], ii[4], ri[4], ir[4];
        for (int k = 0; k < 4; ++k) {
            rr[k] = double(hornerRe[k]) * re[k];
            ii[k] = double(hornerIm[k]) * im[k];
            ri[k] = double(hornerRe[k]) * im[k];
            ir[k] = double(hornerIm[k]) * re[k];
        }
        for (int k = 0; k < 4; ++k) {
            hornerRe[k] = static_cast<float>(Ext(rr[k]) - Ext(ii[k]) + coefficient);
            hornerIm[k] = static_cast<float>(Ext(ri[k]) + Ext(ir[k]));
        }
    }
    bool finite = true;
    for (int k = 0; k < 4; ++k)
        finite = finite && std::fabs(hornerRe[k]) <= std::numeric_limits<float>::max()
                 && std::fabs(hornerIm[k]) <= std::numeric_limits<float>::max();
    if (finite) [[likely]] {
        for (int k = 0; k < 4; ++k)
            values[k] = {std::bit_cast<Single>(hornerRe[k]), std::bit_cast<Single>(hornerIm[k])};
        return;
    }
    for (int k = 0; k < 4; ++k)
        values[k] = HornerValue(coefficients, degree, xRe[k], xIm[k]);
}
