/*
 * Runs the real-axis sweep on small polynomials and checks what it leaves behind: the stored
 * points, the counters and the inked pixels. Ranges, steps and coefficients are set before
 * Prepare, and SweepRealAxis follows it, all on the state r and the surface held by the ComputeRun
 * base. Expected pictures are made with the same segment-drawing calls on the same surface, so the
 * tests compare sets of pixels and need no stored images.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/compute_test_helpers.h"

namespace {

class Sweep : public testing::Test, protected ComputeRun {
protected:
    // The pixels of exactly these real-axis segments, drawn grey with the thick pen.
    PixelSet Segments(const std::vector<std::pair<float, float>>& ends)
    {
        // This wipes what the sweep drew, so its pixels have to be collected before.
        surface.clearWindow();
        r.plot.penWidth = 2.0L;
        r.plot.drawColor = 1.0L;
        for (auto [from, to] : ends) {
            // The third coordinate repeats the first, so the helper fits only curves with f(x) =
            // x.
            r.plot.point1 = {from, 0.0f, from};
            r.plot.point2 = {to, 0.0f, to};
            DrawIsometricSegment(r);
            DrawPlanSegment(r);
        }
        return inked(surface);
    }

    std::vector<ModelPoint> Stored() const
    {
        std::vector<ModelPoint> points;
        // Result entries count from 1, and resultCount is itself the last valid index.
        for (int i = 1; i <= r.results.resultCount; ++i)
            points.push_back({r.results.resultRe(i), r.results.resultIm(i), r.results.resultF(i)});
        return points;
    }
};

TEST_F(Sweep, InitialRangeMakes1999Passes)
{
    SetCoefficients({0, 0, 1});   // 0.0001 x^2 after magnification, in range everywhere
    Prepare(0.0001f);
    SweepRealAxis(r);
    // The extra evaluation belongs to the left edge, where the first segment begins; the edge is
    // not stored.
    EXPECT_EQ(r.counters.evaluations, 1 + 1999);
    ASSERT_EQ(r.results.resultCount.f(), 1999);
    EXPECT_EQ(r.results.realAxisCount.f(), 1999);
    // The first entry lies one step in: -10 + 0.01.
    EXPECT_EQ(r.results.resultRe(1).f(), -9.99f);
    // x is accumulated: the last pass is near 9.99027, and 10 is never reached.
    EXPECT_NEAR(r.results.resultRe(1999).f(), 9.99027f, 1e-5);
    const Single last = r.results.resultRe(1999);
    const Single next = last + 0.01f;
    // The end bound allows a hundredth of a step, 10.0001, but the next x would be about 10.00027.
    const Single end = 10 + 0.01f / 100.0L;
    EXPECT_LT(last.f(), 10.0f);
    EXPECT_GT(next.f(), end.f());
    // The product is grouped as Horner's rule does it, since another grouping could round
    // differently and fail the exact comparison.
    EXPECT_EQ(r.results.resultF(1999).f(), (0.0001f * r.results.resultRe(1999).f()) * r.results.resultRe(1999).f());
    EXPECT_EQ(r.plot.penWidth.f(), 2);   // left in force for the scan
    EXPECT_EQ(r.plot.drawColor.f(), 1);
}

TEST_F(Sweep, DrawsAndStoresExactlyTheInRangeSteps)
{
    // f(x) = x from -2 to 2 in steps of 0.5, f range -1 .. 1 (both ends inclusive).
    SetRanges(-2, 2, 1, -1, 1);
    SetSteps(0.5f, 0.5f, 0.5f);
    SetCoefficients({0, 1});
    Prepare(1);
    SweepRealAxis(r);

    // The passes run over -1.5, -1 and so on to 2; these five have f inside the range. Multiples
    // of 0.5 are exact in binary, so exact comparison holds.
    const std::vector<float> xs{-1, -0.5f, 0, 0.5f, 1};
    const std::vector<ModelPoint> stored = Stored();
    ASSERT_EQ(stored.size(), xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
        EXPECT_EQ(stored[i].re.f(), xs[i]);
        EXPECT_EQ(stored[i].im.f(), 0);
        EXPECT_EQ(stored[i].f.f(), xs[i]);
    }
    EXPECT_EQ(r.results.realAxisCount.f(), 5);
    EXPECT_EQ(r.counters.evaluations, 0);   // degree 1: the linear formula

    const PixelSet sweep = inked(surface);
    // A PixelSet holds positions only, so the grey is checked on one pixel.
    EXPECT_EQ(rgbAt(surface, sweep.begin()->first, sweep.begin()->second), 0x808080u);
    // The segment into the range from -1.5 is drawn; those to 1.5 and 2 are not.
    EXPECT_EQ(sweep, Segments({{-1.5f, -1}, {-1, -0.5f}, {-0.5f, 0}, {0, 0.5f}, {0.5f, 1}}));
}

TEST_F(Sweep, NegativeStepMakesOnePass)
{
    // The f range is widened to -3 .. 3 so that the value -2.5 counts as in range.
    SetRanges(-2, 2, 1, -3, 3);
    SetSteps(-0.5f, 0.5f, 0.5f);
    SetCoefficients({0, 1});
    Prepare(1);
    SweepRealAxis(r);
    const std::vector<ModelPoint> stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].re.f(), -2.5f);
    EXPECT_EQ(stored[0].f.f(), -2.5f);
    EXPECT_EQ(inked(surface), Segments({{-2, -2.5f}}));
}

TEST_F(Sweep, ConstantOutsideTheRangeDrawsNothing)
{
    SetCoefficients({15});   // degree 0, above fxMax 10
    Prepare(1);
    SweepRealAxis(r);
    EXPECT_EQ(r.results.resultCount.f(), 0);
    EXPECT_EQ(r.results.realAxisCount.f(), 0);
    EXPECT_TRUE(inked(surface).empty());
}

TEST_F(Sweep, RedrawDrawsTheSameSegmentsAndStoresNothing)
{
    SetRanges(-2, 2, 1, -1, 1);
    SetSteps(0.5f, 0.5f, 0.5f);
    SetCoefficients({-0.5f, 0, 1});   // x^2 - 0.5, evaluated by Horner
    Prepare(1);
    SweepRealAxis(r);
    const PixelSet sweep = inked(surface);
    const float count = r.results.resultCount.f();
    // At x = 1 or -1 f is 0.5, but at 1.5 or -1.5 it is 1.75, above the limit 1.
    EXPECT_EQ(count, 5);   // -1 .. 1

    surface.clearWindow();
    // Set to another value first, so that the 1 found below must come from the redraw.
    r.plot.drawColor = 0.0L;
    RedrawRealAxisCurve(r);
    EXPECT_EQ(inked(surface), sweep);
    EXPECT_EQ(r.plot.drawColor.f(), 1);
    EXPECT_EQ(r.results.resultCount.f(), count);
}

}  // namespace
