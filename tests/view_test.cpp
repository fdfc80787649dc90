/*
 * Checks how points and segments given in plot coordinates end up as pixels on an off-screen
 * picture, in an isometric and a plan view. The fixture sets up the surface and ranges first,
 * since the scales, draw size and world window it leaves in the run state feed the later mapping.
 * Tests then write points, pen or colour into that state, call a drawing function and compare the
 * set of painted pixels. The expected pixels therefore depend on the range, window and rounding
 * values that other tests here check separately.
 */
#include <QFontInfo>
#include <gtest/gtest.h>
#include <memory>

#include "plot/view.h"
#include "tests/picture_test_helpers.h"

namespace {

// A run's state on a fresh backing picture, set up as every run does it.
class ViewTest : public testing::Test {
protected:
    ViewTest()
    {
        surface.setClientSize(300, 200);   // the set-up resizes it again
        SetUpDrawingSurface(r, surface);
        setRanges(-1, 3, -2, 2, -5, 5);
    }

    // Hides the free function of the same name, so the call inside needs the leading :: to reach
    // it.
    void setRanges(float xrMin, float xrMax, float xiMin, float xiMax, float fxMin, float fxMax)
    {
        ::setRanges(r, xrMin, xrMax, xiMin, xiMax, fxMin, fxMax);
    }

    // The pixels that one drawing paints on a clear picture.
    PixelSet drawn(const std::function<void()>& draw)
    {
        // Clearing first keeps pixels of an earlier call out of the result. The picture is left
        // painted afterwards, so callers can still read colours from it.
        surface.clearWindow();
        draw();
        return inked(surface);
    }

    PixelSet isometricPoint(float re, float im, float f)
    {
        return drawn([&] {
            r.plot.point1 = {re, im, f};
            PlotIsometricPoint(r);
        });
    }

    PixelSet planPoint(float re, float im)
    {
        return drawn([&] {
            r.plot.point1 = {re, im, 0.0f};
            PlotPlanPoint(r);
        });
    }

    // A world window on which a mapped position is the world position itself (columns)
    // or its negative (rows).
    void identityWindow()
    {
        // With 100 pixels over 100 world units the scale is 1, and rows count down from worldYMax
        // = 0, so viewY = -50 lands on row 50.
        r.plot.drawWidth = 100;
        r.plot.drawHeight = 100;
        r.plot.worldXMin = 0;
        r.plot.worldXMax = 100;
        r.plot.worldYMin = -100;
        r.plot.worldYMax = 0;
    }

    BackingPicture surface;
    // Must be declared before r, which binds to the object it owns. Being declared after surface,
    // it is also destroyed first, while the window that plot.mainWindow points to still exists.
    std::unique_ptr<RunState> owned = std::make_unique<RunState>();
    RunState& r = *owned;
};

PixelSet block(int x, int y) { return {{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}}; }

} // namespace

TEST_F(ViewTest, SetUpDrawingSurface)
{
    EXPECT_EQ(r.plot.mainWindow, &surface);
    EXPECT_EQ(r.plot.imageBitmap.width, 0);
    EXPECT_TRUE(r.plot.imageBitmap.pixels.empty());
    EXPECT_EQ(surface.clientWidth(), 1008);
    EXPECT_EQ(surface.clientHeight(), 705);
    // Measured after the resize.
    EXPECT_EQ(r.plot.drawWidth.f(), 1008.0f);
    // The draw height is 24 more than the client height, so the two can't be interchanged. 729 /
    // 65 world units gives about 11.215 pixels per unit, the same as 1008 / 89.87654 across.
    EXPECT_EQ(r.plot.drawHeight.f(), 729.0f);
    EXPECT_EQ(QFontInfo(surface.font()).family(), "Liberation Serif");
    EXPECT_EQ(surface.cellWidth(), 5);
    EXPECT_EQ(surface.cellHeight(), 20);

    // Text black on white, drawing black.
    surface.fillBox(0, 0, 10, 10, 0);
    ClearDrawing(r);
    EXPECT_TRUE(inked(surface).empty());
    surface.setTextPosition(2, 3);
    surface.printText("Executing");
    for (auto [x, y] : inked(surface))
        ASSERT_EQ(rgbAt(surface, x, y), 0u);
}

TEST_F(ViewTest, ScalesAndFrameCopies)
{
    setRanges(-1, 3, -2, 2, -5, 5);
    // Each axis is stretched to 20 units: 20 / (3 - -1) = 5, and 20 / (5 - -5) = 2 for f.
    EXPECT_EQ(r.plot.scaleXr.f(), 5.0f);
    EXPECT_EQ(r.plot.scaleXi.f(), 5.0f);
    EXPECT_EQ(r.plot.scaleFx.f(), 2.0f);
    setRanges(0, 3, -1, 1, 0, 7);
    EXPECT_EQ(r.plot.scaleXr.f(), float(20.0L / 3));
    EXPECT_EQ(r.plot.scaleFx.f(), float(20.0L / 7));
    EXPECT_EQ(r.plot.frameXrMax.f(), 3.0f);
    EXPECT_EQ(r.plot.frameXiMin.f(), -1.0f);
    EXPECT_EQ(r.plot.frameFxMax.f(), 7.0f);

    // Each call collapses a different axis, so the zero span is caught for all three divisions.
    EXPECT_EQ(faultOf([&] { setRanges(2, 2, -1, 1, 0, 1); }), ErrDivideByZero);
    EXPECT_EQ(faultOf([&] { setRanges(0, 1, 0, 0, 0, 1); }), ErrDivideByZero);
    EXPECT_EQ(faultOf([&] { setRanges(0, 1, -1, 1, -3, -3); }), ErrDivideByZero);
}

TEST_F(ViewTest, WorldWindows)
{
    SelectIsometricView(r);
    EXPECT_FLOAT_EQ(r.plot.worldXMin.f(), -71.87654f);
    EXPECT_EQ(r.plot.worldXMax.f(), 18.0f);
    // Both views are 65 units high, here -44 to 21 and in the plan -12 to 53, which keeps their
    // vertical scale equal.
    EXPECT_EQ(r.plot.worldYMin.f(), -44.0f);
    EXPECT_EQ(r.plot.worldYMax.f(), 21.0f);
    SelectPlanView(r);
    EXPECT_FLOAT_EQ(r.plot.worldXMin.f(), -71.87654f);
    EXPECT_EQ(r.plot.worldYMin.f(), -12.0f);
    EXPECT_EQ(r.plot.worldYMax.f(), 53.0f);
}

TEST_F(ViewTest, IsometricCubeCorners)
{
    // Left corners (xrMin, xiMin) in column 612, right corners (xrMax, xiMax) in 1000.
    for (float f : {-5.0f, 5.0f}) {
        PixelSet left = isometricPoint(-1, -2, f);
        // Stops the test on an empty set, where reading begin() below would be undefined.
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left.begin()->first, 612) << f;
        PixelSet right = isometricPoint(3, 2, f);
        ASSERT_EQ(right.size(), 1u);
        EXPECT_EQ(right.begin()->first, 1000) << f;
    }
    EXPECT_EQ(isometricPoint(3, -2, -5), (PixelSet{{806, 460}}));   // front, lowest
    EXPECT_EQ(isometricPoint(-1, 2, 5), (PixelSet{{806, 11}}));     // back, highest
    EXPECT_EQ(rgbAt(surface, 806, 11), 0u);
}

TEST_F(ViewTest, PlanSquare)
{
    EXPECT_EQ(planPoint(-1, 2), (PixelSet{{694, 482}}));
    // Here xi = -2 is 10 units below the centre, so the row is (53 + 10) * 729 / 65 = 706.57,
    // which stays 706 because the fraction is under 0.6.
    EXPECT_EQ(planPoint(3, -2), (PixelSet{{918, 706}}));   // below the client area
    EXPECT_EQ(planPoint(1, 0), (PixelSet{{806, 594}}));
    EXPECT_EQ(planPoint(-1, -2), (PixelSet{{694, 706}}));
    EXPECT_EQ(planPoint(3, 2), (PixelSet{{918, 482}}));
    // f has no part in the plan view.
    PixelSet withF = drawn([&] {
        r.plot.point1 = {1.0f, 0.0f, 1e30f};
        PlotPlanPoint(r);
    });
    EXPECT_EQ(withF, (PixelSet{{806, 594}}));
}

TEST_F(ViewTest, PixelMappingRoundsAtSixTenths)
{
    // The results equal floor(mapped + 0.4): 10.59 gives floor(10.99) = 10, and 10.6 gives 11.
    const struct { float mapped; int pixel; } cases[] = {
        {10.5f, 10}, {10.59f, 10}, {10.6f, 11}, {11.0f, 11}, {7.0f, 7},
    };
    for (const auto& c : cases) {
        identityWindow();
        r.plot.viewX = c.mapped;
        r.plot.viewY = -50.0f;
        EXPECT_EQ(drawn([&] { PlotPoint(r); }), (PixelSet{{c.pixel, 50}})) << c.mapped;
        EXPECT_EQ(r.plot.pixelX.f(), float(c.pixel));
        r.plot.viewX = 50.0f;
        r.plot.viewY = -c.mapped;
        EXPECT_EQ(drawn([&] { PlotPoint(r); }), (PixelSet{{50, c.pixel}})) << c.mapped;
        EXPECT_EQ(r.plot.pixelY.f(), float(c.pixel));
    }

    // -0.5 goes down to -1: of a thick point only the right column is on the picture.
    identityWindow();
    r.plot.penWidth = 2;
    r.plot.viewX = -0.5f;
    r.plot.viewY = -50.0f;
    EXPECT_EQ(drawn([&] { PlotPoint(r); }), (PixelSet{{0, 50}, {0, 51}}));
    EXPECT_EQ(r.plot.pixelX.f(), -1.0f);
    r.plot.viewX = -0.4f;
    EXPECT_EQ(drawn([&] { PlotPoint(r); }), block(0, 50));

    // A pixel beyond the integer range is an overflow.
    r.plot.viewX = 3e9f;
    EXPECT_EQ(faultOf([&] { PlotPoint(r); }), ErrOverflow);
    r.plot.segmentX1 = 0;
    r.plot.segmentY1 = 0;
    r.plot.segmentX2 = 0;
    // Only the second end's row is out of range, so checking the first end alone would miss it.
    r.plot.segmentY2 = 1e12f;
    EXPECT_EQ(faultOf([&] { PlotSegment(r); }), ErrOverflow);
}

TEST_F(ViewTest, ThickPenOnlyForWidthTwo)
{
    // The width is compared without rounding, unlike the colour: 1.99 and 2.01 both draw thin.
    const struct { float width; bool thick; } cases[] = {
        {0, false}, {1, false}, {2, true}, {3, false}, {1.99f, false}, {2.01f, false},
    };
    for (const auto& c : cases) {
        r.plot.penWidth = c.width;
        PixelSet point = planPoint(1, 0);
        EXPECT_EQ(point, (c.thick ? block(806, 594) : PixelSet{{806, 594}})) << c.width;

        // A segment whose ends map to the same pixel.
        PixelSet segment = drawn([&] {
            r.plot.point1 = {1.0f, 0.0f, 0.0f};
            // The offset of 0.001 is about 0.06 pixel on either axis, so both ends fall on (806,
            // 594). Such a segment must still paint what a point would.
            r.plot.point2 = {1.001f, 0.001f, 0.0f};
            DrawPlanSegment(r);
        });
        EXPECT_EQ(segment, (c.thick ? block(806, 594) : PixelSet{{806, 594}})) << c.width;
    }

    // A thick line is the line and its copies moved right, right-down and down.
    r.plot.penWidth = 2;
    PixelSet line = drawn([&] {
        r.plot.point1 = {-1.0f, 0.0f, 0.0f};
        r.plot.point2 = {3.0f, 0.0f, 0.0f};
        DrawPlanSegment(r);
    });
    PixelSet expected;
    // The ends map to columns 694 and 918; the copy moved right adds column 919, and the one moved
    // down adds row 595.
    for (int x = 694; x <= 919; ++x)
        expected.insert({{x, 594}, {x, 595}});
    EXPECT_EQ(line, expected);
}

TEST_F(ViewTest, IsometricSegment)
{
    r.plot.drawColor = 1;
    r.plot.penWidth = 1;
    // The bottom front edge at xiMin, from the left corner to the front corner.
    PixelSet edge = drawn([&] {
        r.plot.point1 = {-1.0f, -2.0f, -5.0f};
        r.plot.point2 = {3.0f, -2.0f, -5.0f};
        DrawIsometricSegment(r);
    });
    EXPECT_TRUE(edge.count({612, 348}));
    EXPECT_TRUE(edge.count({806, 460}));
    // The edge spans 194 columns but only 112 rows, so it paints exactly one pixel per column,
    // both ends included.
    EXPECT_EQ(edge.size(), std::size_t(806 - 612 + 1));
    EXPECT_EQ(rgbAt(surface, 806, 460), 0x808080u);
    // The projection keeps the ends it was given.
    EXPECT_EQ(r.plot.point1.re.f(), -1.0f);
    EXPECT_EQ(r.plot.pixelX2.f(), 806.0f);
    EXPECT_EQ(r.plot.pixelY2.f(), 460.0f);
}

TEST_F(ViewTest, DrawColourRoundsHalfAwayFromZero)
{
    // The halves at 0.5, 4.5 and 14.5 tell this rule from rounding to even: 4.5 must give colour
    // 5, not 4.
    const struct { float colour; std::uint32_t rgb; } cases[] = {
        {1.5f, 0x000080}, {4.49f, 0x800000}, {4.5f, 0xFF0000}, {-0.4f, 0x000000}, {14.5f, 0xFFFFFF}, {0.5f, 0x808080},
    };
    for (const auto& c : cases) {
        // Colour 11 is none of the rounded results, so a matching pixel must come from the plot
        // and not from the background.
        surface.fillBox(0, 0, 1023, 767, 11);
        r.plot.drawColor = c.colour;
        r.plot.point1 = {1.0f, 0.0f, 0.0f};
        PlotPlanPoint(r);
        EXPECT_EQ(rgbAt(surface, 806, 594), c.rgb) << c.colour;
    }
    // Rounding comes before the range check: -0.5 becomes -1 and 15.5 becomes 16, both outside 0
    // to 15, while -0.4 above is accepted as 0.
    for (float outside : {-0.5f, 15.5f, 16.0f, 1e9f}) {
        r.plot.drawColor = outside;
        EXPECT_EQ(faultOf([&] { PlotPlanPoint(r); }), ErrInvalid) << outside;
    }
}

TEST_F(ViewTest, EraseTextCells)
{
    surface.fillBox(0, 0, 1023, 767, 0);
    r.cells.cellColumn = 30;
    r.cells.cellRow = 1;
    r.cells.cellWidth = 6;
    EraseTextCells(r);
    int whiteCount = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            if (rgbAt(surface, x, y) == white) {
                ++whiteCount;
                ASSERT_TRUE(x >= 480 && x <= 576 && y >= 17 && y <= 34) << x << "," << y;
            }
    // Both edges are inclusive: columns 30 * 16 = 480 to 36 * 16 = 576 make 97, and rows 17 to 34
    // make 18. With the bounds asserted above, this count proves the rectangle has no gaps.
    EXPECT_EQ(whiteCount, 97 * 18);
}
