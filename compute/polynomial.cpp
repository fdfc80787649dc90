#include "compute/polynomial.h"

namespace {

// Multiplies the product in `coefficients` (degree productDegree) by x - re.
void MultiplyLinear(RunState& r, Single re)
{
    Table<Single>& c = r.definition.coefficients;
    Table<Single>& w = r.expansion.productWork;
    Single& t = r.expansion.termIndex;
    const Single k = r.expansion.productDegree;

    w(0) = 0.0L;
    for (t = 0.0L; t <= k; t = t + 1)
        w(t + 1) = c(t);
    for (t = 0.0L; t <= k; t = t + 1)
        w(t) = w(t) - re * c(t);
    r.expansion.productDegree = k + 1;
}

// Multiplies the product by x^2 - 2 re x + (re^2 + im^2), in two rounded passes.
void MultiplyQuadratic(RunState& r, Single re, Single im)
{
    Table<Single>& c = r.definition.coefficients;
    Table<Single>& w = r.expansion.productWork;
    Single& t = r.expansion.termIndex;
    const Single k = r.expansion.productDegree;

    w(0) = 0.0L;
    w(1) = 0.0L;
    for (t = 0.0L; t <= k; t = t + 1)
        w(t + 2) = c(t);
    for (t = 0.0L; t <= k; t = t + 1)
        w(t + 1) = w(t + 1) - (2 * re) * c(t);
    // re*re + im*im stays inside the expression: it is not rounded on its own.
    for (t = 0.0L; t <= k; t = t + 1)
        w(t) = w(t) + (re * re + im * im) * c(t);
    r.expansion.productDegree = k + 2;
}

}  // namespace

void ExpandRoots(RunState& r)
{
    PolynomialDefinition& d = r.definition;
    ExpansionWork& e = r.expansion;

    d.coefficients(0) = d.highestCoefficient;
    for (int i = 1; i <= 200; ++i)
        d.coefficients(i) = 0.0L;
    for (int i = 0; i <= 200; ++i)
        e.productWork(i) = 0.0L;
    e.productDegree = 0.0L;

    for (int k = 1; k <= 100; ++k) {
        const Single m = d.rootMultiplicity(k);
        if (m == 0)
            continue;
        // The first factor without a test, then one more while factorIndex <= m.
        e.factorIndex = 1.0L;
        do {
            const Single re = d.rootReal(k);
            const Single im = d.rootImag(k);
            if (im > 0)
                MultiplyQuadratic(r, re, im);
            else
                MultiplyLinear(r, re);
            for (e.termIndex = 0.0L; e.termIndex <= e.productDegree; e.termIndex = e.termIndex + 1)
                d.coefficients(e.termIndex) = e.productWork(e.termIndex);
            e.factorIndex = e.factorIndex + 1;
        } while (e.factorIndex <= m);
    }
    d.degree = e.productDegree;
}

void MagnifyCoefficients(RunState& r)
{
    PolynomialDefinition& d = r.definition;
    const Single last = d.degree;
    for (Single i = 0.0L; i <= last; i = i + 1)
        d.coefficients(i) = d.coefficients(i) * r.condition.fxMag;
}

int PolynomialDegree(const RunState& r)
{
    const Table<Single>& c = r.definition.coefficients;
    const float degree = r.definition.degree.f();
    // A whole degree inside the table needs no rounding (the usual case, taken fast).
    const std::size_t size = c.upper() + 1;   // 0 for a table not allocated
    if (degree >= 0.0f && degree < float(size)) {
        const int n = static_cast<int>(degree);
        if (float(n) == degree)
            return n;
    }
    const long long n = roundHalfAway(r.definition.degree);
    (void)c(n);   // a degree beyond the table is error 9, as any index
    return static_cast<int>(n);
}

bool KnownDegree(const RunState& r, int& degree)
{
    try {
        degree = PolynomialDegree(r);
        return true;
    } catch (const RuntimeFault&) {
        return false;
    }
}

void EvaluatePolynomial(RunState& r)
{
    const int n = PolynomialDegree(r);
    const ComplexValue f = HornerValue(r.definition.coefficients.data(), n, r.eval.xRe, r.eval.xIm);
    r.eval.fRe = f.re;
    r.eval.fIm = f.im;
    ++r.counters.evaluations;
}
