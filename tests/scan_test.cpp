#include <gtest/gtest.h>

#include "compute/curve_ends.h"
#include "tests/compute_test_helpers.h"

namespace {

class Scan : public testing::Test, protected ComputeRun {
protected:
    Scan()
    {
        r.plot.penWidth = 2.0L;   // as the sweep leaves it
        r.search.scanStepRe = 0.01f;
        r.search.scanStepIm = 0.01f;
    }

    PixelSet Marks(float from, float to, float step)
    {
        surface.clearWindow();
        r.plot.drawColor = 0.0L;
        PixelSet marks;
        for (float re = from; re <= to; re += step)
            marks.merge(Block(ViewPixel(r, {re, 1.04f * 10, 0}, true)));
        return marks;
    }
};

TEST_F(Scan, VisitsEveryGridPointAndLeavesTheHalfStepMarks)
{
    // x^3 on a grid of whole numbers: |Im f| = im |3 re^2 - im^2| >= 2 everywhere, so
    // every grid point fails the gate and costs one evaluation.
    SetSteps(2, 2, 0.01f);
    SetCoefficients({0, 0, 0, 1});
    Prepare(1);
    GridScan(r);
    // Columns -10, -9, .., 12 (to xrMax + xrStep); rows 2, 3, .., 12 (to xiMax + xiStep).
    EXPECT_EQ(r.counters.evaluations, 23 * 11);
    EXPECT_EQ(r.curveEnds.curveEndCount.f(), 0);
    EXPECT_EQ(r.search.fTolerance.f(), 0.01f);
    EXPECT_EQ(r.plot.drawColor.f(), 15);

    // The marks were drawn every half step up to 12 and erased every full step up to 10.
    PixelSet left = Marks(-9, 11, 2);
    left.merge(Marks(12, 12, 1));
    surface.clearWindow();
    r.counters.evaluations = 0;
    GridScan(r);
    EXPECT_EQ(inked(surface), left);
}

TEST_F(Scan, AppendCurveEndBlanksTwoRowsOfCells)
{
    surface.fillBox(0, 140, 400, 200, 0);
    r.eval.xRe = 1.5f;
    r.eval.xIm = 2.5f;
    AppendCurveEnd(r);
    EXPECT_EQ(r.curveEnds.curveEndCount.f(), 1);
    EXPECT_EQ(r.curveEnds.curveEndRe(1).f(), 1.5f);
    EXPECT_EQ(r.curveEnds.curveEndIm(1).f(), 2.5f);
    for (auto [x, y] : {std::pair{0, 153}, {336, 187}, {336, 153}, {0, 170}})
        EXPECT_EQ(rgbAt(surface, x, y), white) << x << " " << y;
    for (auto [x, y] : {std::pair{337, 160}, {0, 152}, {0, 188}})
        EXPECT_EQ(rgbAt(surface, x, y), 0u) << x << " " << y;
}

TEST_F(Scan, CurveEndListHoldsOneHundredEntries)
{
    for (int i = 1; i <= 100; ++i)
        AppendCurveEnd(r);
    EXPECT_EQ(r.curveEnds.curveEndCount.f(), 100);
    EXPECT_EQ(faultOf([&] { AppendCurveEnd(r); }), ErrIndex);
}

TEST_F(Scan, DuplicateTestIsStrictPerCoordinate)
{
    // Entries 3 steps away are no duplicates; the loop runs through the whole list.
    // Binary steps make "exactly three steps" exact.
    r.search.scanStepRe = 0.125f;
    r.search.scanStepIm = 0.0625f;
    const struct {
        const char* name;
        float re, im;
        bool duplicate;
    } cases[] = {
        {"inside in both", 1 + 0.37f, 2 - 0.18f, true},
        {"exactly three steps in Re x", 1 + 0.375f, 2, false},
        {"exactly three steps in Im x", 1, 2 - 0.1875f, false},
        {"near in Re x only", 1, 2.5f, false},
        {"near the last entry", 5, 5.1f, true},
    };
    r.curveEnds.curveEndCount = 3.0L;
    r.curveEnds.curveEndRe(1) = 1.0L;
    r.curveEnds.curveEndIm(1) = 2.0L;
    r.curveEnds.curveEndRe(2) = 3.0L;
    r.curveEnds.curveEndIm(2) = 3.0L;
    r.curveEnds.curveEndRe(3) = 5.0L;
    r.curveEnds.curveEndIm(3) = 5.0L;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        r.eval.xRe = c.re;
        r.eval.xIm = c.im;
        FindDuplicate(r);
        EXPECT_EQ(r.search.duplicateFound.f(), c.duplicate ? 1 : 0);
        EXPECT_EQ(r.search.listIndex.f(), 4);
    }
}

}  // namespace
