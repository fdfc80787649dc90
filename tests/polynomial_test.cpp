/*
 * Tests the polynomial arithmetic of a run: expanding roots into coefficients, scaling the
 * coefficients, and evaluating by Horner's rule for one point or four at once. The fixture holds a
 * RunState whose tables must be allocated before use; its helpers put roots or a point into that
 * state, call the function under test and read back what it left there. Many expected values
 * depend on where a result is rounded to float, so they are compared exactly, and the four-point
 * version must match the single one bit for bit.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "compute/polynomial.h"

namespace {

struct Root {
    float re, im, multiplicity;
};

class Polynomial : public testing::Test {
protected:
    void SetUp() override { r.allocateTables(); }

    // Stores the roots in slots counted from 1 and expands them. Slots beyond the given roots keep
    // what they held, so a test that expands several sets starts each with a new state.
    void Expand(float highest, const std::vector<Root>& roots)
    {
        r.definition.highestCoefficient = highest;
        int k = 1;
        for (const Root& root : roots) {
            r.definition.rootReal(k) = root.re;
            r.definition.rootImag(k) = root.im;
            r.definition.rootMultiplicity(k) = root.multiplicity;
            ++k;
        }
        ExpandRoots(r);
    }

    std::vector<float> Coefficients(int upTo) const
    {
        std::vector<float> c;
        for (int i = 0; i <= upTo; ++i)
            c.push_back(r.definition.coefficients(i).f());
        return c;
    }

    // Expands the roots and gives the error code of the fault raised, or 0 if there is none.
    int ErrorOf(float highest, const std::vector<Root>& roots)
    {
        try {
            Expand(highest, roots);
        } catch (const RuntimeFault& fault) {
            return fault.error();
        }
        return 0;
    }

    // Evaluates at one point through the run's state and also checks that the evaluation leaves
    // xRe and xIm unchanged. Each call adds one to the evaluation counter.
    ComplexValue At(float re, float im)
    {
        r.eval.xRe = re;
        r.eval.xIm = im;
        EvaluatePolynomial(r);
        EXPECT_EQ(r.eval.xRe.f(), re);
        EXPECT_EQ(r.eval.xIm.f(), im);
        return {r.eval.fRe, r.eval.fIm};
    }

    RunState r;
};

TEST_F(Polynomial, ExpandsRootsIntoCoefficients)
{
    // A root with a positive imaginary part brings its conjugate along: {0, 1, 1} contributes x^2
    // + 1 and raises the degree by 2. A fractional multiplicity is cut down to whole passes, but
    // anything other than 0 gives at least one, hence 2.5 gives two factors and both 0.5 and -1
    // give one.
    const struct {
        const char* name;
        float highest;
        std::vector<Root> roots;
        float degree;
        // The entry past the degree must be 0, which shows that the expansion leaves nothing above
        // its highest term.
        std::vector<float> coefficients;   // 0 .. degree + 1
    } cases[] = {
        {"2 (x - 1)(x^2 + 1)", 2, {{1, 0, 1}, {0, 1, 1}}, 3, {-2, 2, -2, 2, 0}},
        {"negative imaginary part: x - 3 only", 1, {{3, -2, 1}}, 1, {-3, 1, 0}},
        {"multiplicity 2.5 gives (x - 1)^2", 1, {{1, 0, 2.5f}}, 2, {1, -2, 1, 0}},
        {"multiplicity 3", 1, {{1, 0, 3}}, 3, {-1, 3, -3, 1, 0}},
        {"multiplicity 0.5 gives one factor", 1, {{1, 0, 0.5f}}, 1, {-1, 1, 0}},
        {"multiplicity -1 gives one factor", 1, {{1, 0, -1}}, 1, {-1, 1, 0}},
        {"multiplicity 0 skips the slot", 5, {{1, 0, 0}, {2, 0, 1}}, 1, {-10, 5, 0}},
        {"highest coefficient 0: degree still counts", 0, {{1, 0, 1}, {0, 1, 1}}, 3, {0, 0, 0, 0, 0}},
        {"no roots (definition kind 0)", 0, {}, 0, {0, 0}},
        // re*re + im*im is not rounded on its own: 4.01303577, not 4.0130353.
        {"sum of squares inside the product", 1.07633758f, {{1.85214114f, 0.545884967f, 1}}, 2,
         {4.01303577f, -3.98705816f, 1.07633758f, 0}},
        // Each pass of a quadratic factor rounds: 2.84016943, not 2.84016919 in one.
        {"two rounded passes", 1, {{0.84962666f, 0, 1}, {0.846299827f, 0.828171551f, 1}}, 3,
         {-1.19125438f, 2.84016943f, -2.54222631f, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunState fresh;
        r = std::move(fresh);
        r.allocateTables();
        Expand(c.highest, c.roots);
        EXPECT_EQ(r.definition.degree.f(), c.degree);
        EXPECT_EQ(Coefficients(static_cast<int>(c.coefficients.size()) - 1), c.coefficients);
    }
}

TEST_F(Polynomial, DegreeTwoHundredIsTheLimit)
{
    Expand(1, {{0, 1, 100}});   // (x^2 + 1)^100
    EXPECT_EQ(r.definition.degree.f(), 200);
    EXPECT_EQ(r.definition.coefficients(200).f(), 1);
    // The x^198 term takes x^2 from 99 of the 100 factors, which can be done in 100 ways; odd
    // powers cannot occur.
    EXPECT_EQ(r.definition.coefficients(198).f(), 100);
    EXPECT_EQ(r.definition.coefficients(1).f(), 0);
    EXPECT_EQ(r.definition.coefficients(0).f(), 1);

    // Each set would need a degree above 200: 202, 201 and 201. The last shows that a quadratic
    // factor may not start at degree 199, although a linear one still fits there.
    const std::vector<Root> beyond[] = {
        {{0, 1, 101}},                  // a complex root of multiplicity 101
        {{0, 1, 100}, {1, 0, 1}},       // a linear factor at degree 200
        {{0, 0, 199}, {0, 1, 1}},       // a complex root at degree 199
    };
    for (const auto& roots : beyond) {
        r = RunState();
        r.allocateTables();
        EXPECT_EQ(ErrorOf(1, roots), ErrIndex);
    }
}

TEST_F(Polynomial, MagnifiesUpToTheDegreeOnly)
{
    r.definition.degree = 0.0L;
    r.definition.coefficients(0) = 3.0L;
    r.definition.coefficients(1) = 7.0L;   // above the degree: not touched
    r.condition.fxMag = 0.5f;
    MagnifyCoefficients(r);
    EXPECT_EQ(Coefficients(1), (std::vector<float>{1.5f, 7}));

    r.definition.degree = 2.0L;
    r.definition.coefficients(2) = 4.0L;
    r.condition.fxMag = 0.0001f;
    MagnifyCoefficients(r);
    // Scaling works in place, so the factors add up over the calls: coefficient 0 went from 3 to
    // 1.5 and is now 1.5 * 0.0001. Coefficient 1, skipped while the degree was 0, is scaled here
    // for the first time.
    EXPECT_EQ(Coefficients(2), (std::vector<float>{1.5f * 0.0001f, 7 * 0.0001f, 4 * 0.0001f}));

    r.condition.fxMag = 0.0L;
    MagnifyCoefficients(r);
    EXPECT_EQ(Coefficients(3), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(Polynomial, EvaluatesByHorner)
{
    // x^2 + 1
    r.definition.degree = 2.0L;
    r.definition.coefficients(0) = 1.0L;
    r.definition.coefficients(2) = 1.0L;
    ComplexValue f = At(0, 1);
    EXPECT_EQ(f.re.f(), 0);
    EXPECT_EQ(f.im.f(), 0);
    f = At(1, 0);
    EXPECT_EQ(f.re.f(), 2);
    EXPECT_EQ(f.im.f(), 0);

    // x^2: both parts of a step from the accumulator before it.
    r.definition.coefficients(0) = 0.0L;
    f = At(1, 1);
    // (1 + i)^2 is 2i. If the imaginary part used the real part just updated to 0, it would come
    // out as 1 instead of 2.
    EXPECT_EQ(f.re.f(), 0);
    EXPECT_EQ(f.im.f(), 2);

    // x^2 - 1 at 1 + 2^-12: once rounded from extended precision the 2^-24 survives
    // (float arithmetic would lose it in x * x).
    r.definition.coefficients(0) = -1.0L;
    const float x = 1.0f + std::ldexp(1.0f, -12);
    f = At(x, 0);
    EXPECT_EQ(f.re.f(), std::ldexp(1.0f, -11) + std::ldexp(1.0f, -24));

    // degree 1: one step.
    r.definition.degree = 1.0L;
    r.definition.coefficients(0) = 0.5f;
    r.definition.coefficients(1) = 3.0L;
    // 3(2 - i) + 0.5 is 6.5 - 3i. Coefficient 2 still holds 1, so this also shows that terms above
    // the degree are left out.
    f = At(2, -1);
    EXPECT_EQ(f.re.f(), 6.5f);
    EXPECT_EQ(f.im.f(), -3);
    EXPECT_EQ(r.counters.evaluations, 5);
}

TEST_F(Polynomial, OverflowIsError6)
{
    r.definition.degree = 2.0L;
    r.definition.coefficients(2) = 1e30f;
    r.eval.xRe = 1e10f;
    // The inner handler checks the error code and throws the fault on, so that EXPECT_THROW can
    // confirm that one was raised at all.
    EXPECT_THROW(
        try { EvaluatePolynomial(r); } catch (const RuntimeFault& fault) {
            EXPECT_EQ(fault.error(), ErrOverflow);
            throw;
        },
        RuntimeFault);
}

TEST(HornerValues4, AgreesBitForBitWithOneAtATime)
{
    // Exact cancellation, a rounding that only extended sums keep, subnormal and large
    // terms, and a degree with many steps.
    const std::vector<std::vector<float>> polynomials = {
        {0.5f, 3.0f},
        {-1.0f, 0.0f, 1.0f},
        {1e-40f, -3e-39f, 7.0f, 1e-30f},
        {1000, 0, -300, 0, 20, 0, 0, 0, 0, 0, 0.00001f},
        {0.3f, -1.7f, 2.9f, -0.11f, 5.5f, 1e20f, -1e-20f},
    };
    std::uint32_t seed = 12345;
    // A small generator with a fixed seed, so a failing point comes up again on the next run. The
    // unsigned product wraps modulo 2^32 by definition. The shift leaves 24 bits, which a float
    // holds exactly, so the mantissa stays below 1.
    const auto nextFloat = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        const float mantissa = float(seed >> 8) / float(1 << 24);   // [0, 1)
        const int exponent = int(seed % 13) - 6;                     // 2^-6 .. 2^6
        return (seed & 1 ? -1.0f : 1.0f) * std::ldexp(1.0f + mantissa, exponent);
    };
    for (const std::vector<float>& p : polynomials) {
        std::vector<Single> c;
        for (float v : p)
            c.push_back(v);
        const int degree = int(p.size()) - 1;
        for (int n = 0; n < 500; ++n) {
            Single xRe[4], xIm[4];
            for (int k = 0; k < 4; ++k) {
                xRe[k] = nextFloat();
                // Every seventh group lies on the real axis, where the imaginary terms are zeros.
                xIm[k] = n % 7 == 0 ? 0.0f : nextFloat();
            }
            // Squaring 1 + 2^-12 gives a 2^-24 term that float arithmetic would lose.
            if (n == 1)
                xRe[0] = 1.0f + std::ldexp(1.0f, -12);
            ComplexValue four[4];
            HornerValues4(c.data(), degree, xRe, xIm, four);
            for (int k = 0; k < 4; ++k) {
                const ComplexValue one = HornerValue(c.data(), degree, xRe[k], xIm[k]);
                // Comparing bit patterns also tells 0 from -0, which a float comparison treats as
                // equal.
                ASSERT_EQ(std::bit_cast<std::uint32_t>(four[k].re.f()), std::bit_cast<std::uint32_t>(one.re.f()))
                    << "degree " << degree << " at " << xRe[k].f() << " + " << xIm[k].f() << "i";
                ASSERT_EQ(std::bit_cast<std::uint32_t>(four[k].im.f()), std::bit_cast<std::uint32_t>(one.im.f()))
                    << "degree " << degree << " at " << xRe[k].f() << " + " << xIm[k].f() << "i";
            }
        }
    }
}

TEST(HornerValues4, RaisesTheOverflowOfAnyStep)
{
    // 1e30 x^2 - x: the first step's 1e40 is beyond the float range at the third point.
    const std::vector<Single> c = {0.0f, -1.0f, 1e30f};
    // Only the third point overflows, so a fault in one of the four must be raised for the whole
    // call.
    const Single xRe[4] = {1.0f, 2.0f, 1e10f, 3.0f};
    const Single xIm[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ComplexValue values[4];
    try {
        HornerValues4(c.data(), 2, xRe, xIm, values);
        ADD_FAILURE() << "no fault";
    } catch (const RuntimeFault& fault) {
        EXPECT_EQ(fault.error(), ErrOverflow);
    }
    // The same polynomial with a small third point raises nothing, which ties the fault above to
    // that point alone.
    const Single inRange[4] = {1.0f, 2.0f, 1e-10f, 3.0f};
    HornerValues4(c.data(), 2, inRange, xIm, values);
    EXPECT_EQ(values[1].re.f(), 4e30f - 2);
}

}  // namespace
