#include <QRect>
#include <gtest/gtest.h>
#include <memory>

#include "plot/frames.h"
#include "plot/view.h"
#include "tests/picture_test_helpers.h"

namespace {

constexpr std::uint32_t black = 0x000000, grey = 0x808080, red = 0xFF0000;

class FramesTest : public testing::Test {
protected:
    FramesTest()
    {
        SetUpDrawingSurface(r, surface);
        ClearDrawing(r);
        setRanges(-1, 3, -2, 2, -5, 5);
    }

    void setRanges(float xrMin, float xrMax, float xiMin, float xiMax, float fxMin, float fxMax)
    {
        ::setRanges(r, xrMin, xrMax, xiMin, xiMax, fxMin, fxMax);
    }

    struct Expected {
        int x, y;
        std::uint32_t rgb;
    };

    void expectPixels(std::initializer_list<Expected> pixels)
    {
        for (const auto& e : pixels)
            EXPECT_EQ(rgbAt(surface, e.x, e.y), e.rgb) << e.x << "," << e.y;
    }

    BackingPicture surface;
    std::unique_ptr<RunState> owned = std::make_unique<RunState>();
    RunState& r = *owned;
};

} // namespace

TEST_F(FramesTest, IsometricFrame)
{
    r.plot.penWidth = 2;   // the frame draws with the thin pen whatever was set
    r.plot.drawColor = 5;
    DrawIsometricFrame(r);
    EXPECT_EQ(r.plot.penWidth.f(), 1.0f);
    expectPixels({
        // Centre lines 1 to 4, black, crossing at the centre of the box.
        {709, 179, black}, {903, 292, black},   // 1
        {709, 292, black},                      // 2: its row is 291.6 + 0.4f
        {903, 179, black},                      // 3
        {806, 348, black}, {806, 123, black},   // 4
        {806, 235, black},
        // Edges at the bottom-back corner: the 20 % far from it.
        {651, 325, grey}, {660, 320, white},    // 5
        {961, 325, grey}, {950, 319, white},    // 8
        {806, 56, grey}, {806, 57, white},      // 15
        {806, 11, grey}, {806, 122, white},
        // Edges at the top-front corner: the 30 % far from it.
        {942, 157, grey}, {1000, 123, grey},    // 10
        {612, 123, grey}, {670, 157, grey},     // 11
        {806, 460, grey}, {806, 392, grey},     // 14
        {806, 391, white}, {806, 349, white},
        // Outline corners and the thin pen.
        {612, 348, grey}, {1000, 348, grey}, {1001, 348, white}, {806, 461, white},
    });
    for (auto [x, y] : inked(surface)) {
        const std::uint32_t rgb = rgbAt(surface, x, y);
        ASSERT_TRUE(rgb == black || rgb == grey) << x << "," << y;
        ASSERT_TRUE(x >= 612 && x <= 1000 && y >= 11 && y <= 460) << x << "," << y;
    }
}

TEST_F(FramesTest, PlanFrame)
{
    r.plot.penWidth = 1;
    DrawPlanFrame(r);
    expectPixels({
        // Ticks 17 to 20, each a tenth of the side, black.
        {716, 594, black}, {717, 594, white},
        {896, 594, black}, {895, 594, white},
        {806, 684, black}, {806, 683, white},
        {806, 505, black}, {806, 506, white},
        {806, 594, white},
        // The rectangle of the x range, grey; its lowest row is below the client area.
        {694, 482, grey}, {918, 482, grey}, {694, 706, grey}, {918, 706, grey},
        {694, 594, grey}, {806, 706, grey}, {800, 482, grey},
        {693, 594, white}, {919, 594, white}, {806, 707, white},
    });
    EXPECT_EQ(inked(surface).size(), std::size_t(2 * 225 + 2 * 223 + 22 + 22 + 22 + 23));
}

TEST_F(FramesTest, SameFrameForOtherRanges)
{
    DrawIsometricFrame(r);
    DrawPlanFrame(r);
    const PixelSet first = inked(surface);
    ClearDrawing(r);
    setRanges(-6, 10, -0.5f, 0.5f, -40, 24);
    DrawIsometricFrame(r);
    DrawPlanFrame(r);
    EXPECT_EQ(inked(surface), first);
}

TEST_F(FramesTest, RedrawsLieOverTheCurves)
{
    DrawIsometricFrame(r);
    surface.fillBox(600, 0, 1023, 500, 5);   // a curve drawn over everything
    r.plot.penWidth = 2;
    r.plot.drawColor = 15;

    RedrawCentreLineHalf(r);
    EXPECT_EQ(r.plot.penWidth.f(), 1.0f);
    expectPixels({{709, 292, black}, {806, 235, black}, {903, 179, red}, {806, 300, red}});

    RedrawFrontStubs(r);
    EXPECT_EQ(r.plot.drawColor.f(), 1.0f);
    expectPixels({
        {942, 157, grey}, {1000, 123, grey}, {612, 123, grey}, {670, 157, grey},
        {806, 460, grey}, {806, 392, grey}, {806, 391, red}, {612, 348, red}, {806, 11, red},
    });
}

TEST_F(FramesTest, CaptionUnderTheGraphs)
{
    r.output.outputName = "run1";
    PrintCaption(r);
    const PixelSet caption = inked(surface);
    ASSERT_FALSE(caption.empty());
    QRect box;
    for (auto [x, y] : caption) {
        EXPECT_EQ(rgbAt(surface, x, y), black);
        box |= QRect(x, y, 1, 1);
    }
    // The text cell's top-left is (605, 440): the text lies in that row of cells.
    EXPECT_GE(box.left(), 605);
    EXPECT_LE(box.left(), 607);
    EXPECT_GE(box.top(), 440);
    EXPECT_LT(box.bottom(), 460);

    ClearDrawing(r);
    r.output.outputName = "";
    PrintCaption(r);
    EXPECT_TRUE(inked(surface).empty());
}
