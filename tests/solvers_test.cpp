#include <gtest/gtest.h>

#include <cmath>

#include "compute/polynomial.h"
#include "compute/solvers.h"

namespace {

const float kP10 = std::ldexp(1.0f, -10);   // exact binary steps keep the walks exact
const float kP11 = std::ldexp(1.0f, -11);

class Solvers : public testing::Test {
protected:
    void SetUp() override
    {
        r.allocateTables();
        SetPolynomial({1, 0, 1});   // x^2 + 1
        r.condition.xrMin = -10.0L;
        r.condition.xrMax = 10.0L;
        r.condition.xrStep = 0.01f;
        r.condition.xiStep = 0.01f;
    }

    void SetPolynomial(std::initializer_list<float> coefficients)
    {
        int i = 0;
        for (float c : coefficients)
            r.definition.coefficients(i++) = c;
        r.definition.degree = i - 1;
    }

    void Seed(float re, float im)
    {
        r.eval.seedRe = re;
        r.eval.seedIm = im;
        r.counters.evaluations = 0;
    }

    // f at (re, im), as a second opinion on the values a solver left.
    ComplexValue F(float re, float im)
    {
        return HornerValue(r.definition.coefficients.data(), 2, re, im);
    }

    RunState r;
};

TEST_F(Solvers, LevelSearchAtASolutionReturnsToTheSeed)
{
    // i is a root of x^2 + 1: every probe is worse, every walk goes there and back.
    Seed(0, 1);
    r.eval.targetLevel = 0.0L;
    LevelSearch(r);
    EXPECT_EQ(r.counters.evaluations, 24);   // eight walks of three
    EXPECT_EQ(r.eval.xRe.f(), 0);
    EXPECT_NEAR(r.eval.xIm.f(), 1, 1e-6);
    // f of the last probe, a tenth of xiStep above the point (the sign reversed twice
    // per stage), not f at the returned point.
    EXPECT_NEAR(r.eval.fRe.f(), 1 - 1.001 * 1.001, 1e-6);
    EXPECT_EQ(r.eval.fIm.f(), 0);
}

TEST_F(Solvers, LevelSearchKeepsReversedSignsAcrossTheStages)
{
    // From 0.975i the first imaginary walk climbs to 0.995i; the second turns back, so
    // the third starts downward with the tenth step, turns back and climbs six steps.
    Seed(0, 0.975f);
    r.eval.targetLevel = 0.0L;
    LevelSearch(r);
    EXPECT_NEAR(r.eval.xIm.f(), 1, 1e-5);
    EXPECT_EQ(r.eval.xRe.f(), 0);
    // Real walks 4 x 3; imaginary walks 4, 3, 8, 3. A sign reset between the stages
    // would make the third imaginary walk 7.
    EXPECT_EQ(r.counters.evaluations, 12 + 4 + 3 + 8 + 3);
    // The last probe lies below the point: the fourth walk turned back upward, then down.
    EXPECT_NEAR(r.eval.fRe.f(), 1 - 0.999 * 0.999, 1e-5);
}

TEST_F(Solvers, RealValueSearchTieRules)
{
    // x^2 walked along the real axis at Im x = 1 with steps of 2^-10: |Im f| = 2 |re|.
    SetPolynomial({0, 0, 1});
    r.condition.xrStep = 20 * kP10;
    const struct {
        const char* name;
        float seedRe;
        float returnedRe;
        float lastEvaluatedRe;
    } cases[] = {
        // The first probe is only as good: it is kept; the next step is worse.
        {"first probe ties", -kP11, kP11, 3 * kP11},
        // The first probe is better; the next step only ties: not taken.
        {"later step ties", -3 * kP11, -kP11, kP11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seed(c.seedRe, 1);
        r.search.gridRe = c.seedRe;
        r.search.gridIm = 1.0L;
        RealValueSearch(r);
        EXPECT_EQ(r.eval.xRe.f(), c.returnedRe);
        EXPECT_EQ(r.eval.xIm.f(), 1);
        EXPECT_EQ(r.counters.evaluations, 3);
        EXPECT_EQ(r.eval.fIm.f(), 2 * c.lastEvaluatedRe);
    }
}

TEST_F(Solvers, RealValueSearchChoosesItsAxis)
{
    // x^2 at (0.25, 1): Im f = 2 re im falls along either axis toward 0.
    SetPolynomial({0, 0, 1});
    const struct {
        const char* name;
        float xrMin, xrMax;
        bool alongIm;
    } cases[] = {
        {"far from both sides: real axis", -10, 10, false},
        {"near the left side", 0.23f, 10, true},
        {"near the right side", -10, 0.27f, true},
        {"near both sides", 0.24f, 0.26f, true},
        {"just beyond three steps", 0.2f, 0.3f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        r.condition.xrMin = c.xrMin;
        r.condition.xrMax = c.xrMax;
        Seed(0.25f, 1);
        r.search.gridRe = 0.25f;
        r.search.gridIm = 1.0L;
        RealValueSearch(r);
        EXPECT_EQ(r.eval.xRe.f() != 0.25f, !c.alongIm);
        EXPECT_EQ(r.eval.xIm.f() != 1.0f, c.alongIm);
    }
}

TEST_F(Solvers, RealValueSearchStopsBeyondItsBand)
{
    // x^2 near both sides of a narrow range, walked down the imaginary axis in steps of
    // 2^-10 inside the band 1 +- 30 * 2^-10: |Im f| = im falls all the way.
    SetPolynomial({0, 0, 1});
    r.condition.xrMin = 0.49f;
    r.condition.xrMax = 0.51f;
    r.condition.xiStep = 20 * kP10;
    r.search.gridRe = 0.5f;
    r.search.gridIm = 1.0L;

    Seed(0.5f, 1);
    RealValueSearch(r);
    // The band's end itself is evaluated; the first point beyond it is returned as is.
    EXPECT_EQ(r.eval.xIm.f(), 1 - 31 * kP10);
    EXPECT_EQ(r.eval.xRe.f(), 0.5f);
    EXPECT_EQ(r.counters.evaluations, 2 + 30);
    EXPECT_EQ(r.eval.fIm.f(), F(0.5f, 1 - 30 * kP10).im.f());

    // A seed below the band: the probe upward is turned back and the first step down
    // leaves; f is that of the rejected probe on the other side of the seed.
    const float seed = 1 - 40 * kP10;
    Seed(0.5f, seed);
    RealValueSearch(r);
    EXPECT_EQ(r.eval.xIm.f(), seed - kP10);
    EXPECT_EQ(r.counters.evaluations, 2);
    EXPECT_EQ(r.eval.fIm.f(), F(0.5f, seed + kP10).im.f());
}

}  // namespace
