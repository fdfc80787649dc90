/*
 * Checks that DrawMirrorImage draws the traced points with their imaginary parts negated and
 * leaves the stored results as they were. The fixture fills a run with real-axis points followed
 * by trace points; the tests then compare the surface's non-white pixels and the pen settings with
 * what those points call for.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/compute_test_helpers.h"

namespace {

class Mirror : public testing::Test, protected ComputeRun {
protected:
    Mirror()
    {
        SetCoefficients({1, 0, 1});
        Prepare(1);
        r.plot.penWidth = 1.0L;
        r.plot.drawColor = 5.0L;
        // Two real-axis points, then three trace points (one on the real axis).
        const std::vector<ModelPoint> points{{-1, 0, 1}, {1, 0, 2}, {0.5f, 2, 3}, {-2, 0, -1}, {3, 5, -4}};
        int i = 0;
        for (const ModelPoint& p : points) {
            ++i;
            r.results.resultRe(i) = p.re;
            r.results.resultIm(i) = p.im;
            r.results.resultF(i) = p.f;
        }
        r.results.resultCount = i;
        r.results.realAxisCount = 2.0L;
    }
};

TEST_F(Mirror, DrawsTheTracePointsAtTheirMirrorImage)
{
    DrawMirrorImage(r);
    PixelSet expected;
    // Entries 3 to 5 with im negated and f kept; (-2, 0, -1) lies on the real axis and is its own
    // image.
    for (const ModelPoint& p : {ModelPoint{0.5f, -2, 3}, ModelPoint{-2, 0, -1}, ModelPoint{3, -5, -4}}) {
        expected.merge(Block(ViewPixel(r, p, false)));
        expected.merge(Block(ViewPixel(r, p, true)));
    }
    EXPECT_EQ(inked(surface), expected);
    for (auto [x, y] : expected)
        EXPECT_EQ(rgbAt(surface, x, y), 0u);
    EXPECT_EQ(r.plot.penWidth.f(), 2);
    EXPECT_EQ(r.plot.drawColor.f(), 0);
    // point1 is left at the last image drawn, that of (3, 5, -4).
    EXPECT_EQ(r.plot.point1.im.f(), -5);
    EXPECT_EQ(r.results.resultCount.f(), 5);   // nothing is added
}

TEST_F(Mirror, DrawsNothingWithoutTracePointsOrBelowDegreeTwo)
{
    // The trace points are still stored, so the degree alone must stop the drawing, before the pen
    // is changed.
    SetCoefficients({1, 1});
    DrawMirrorImage(r);
    EXPECT_TRUE(inked(surface).empty());
    EXPECT_EQ(r.plot.penWidth.f(), 1);
    EXPECT_EQ(r.plot.drawColor.f(), 5);

    SetCoefficients({1, 0, 1});
    // With resultCount equal to realAxisCount, no trace points remain.
    r.results.resultCount = 2.0L;
    DrawMirrorImage(r);
    EXPECT_TRUE(inked(surface).empty());
}

}  // namespace
