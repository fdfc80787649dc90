/*
 * Checks the picture that stands behind the drawing window, call by call. Most tests draw on a
 * fresh BackingPicture and compare the set of inked pixels with one worked out independently, then
 * sample a few colours. Others check the text position, the notices to the window, the faults for
 * bad colours and the pixels read back by capture.
 */
#include <QFontInfo>
#include <QRect>
#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#include "tests/picture_test_helpers.h"

TEST(BackingPicture, SizeAndOuterFrame)
{
    // Each side is at least 1024 by 768, so 800 by 600 is raised to that, while 1920 by 1080 is
    // kept.
    BackingPicture small(800, 600);
    EXPECT_EQ(small.image().size(), QSize(1024, 768));
    EXPECT_EQ(small.image().format(), QImage::Format_RGB32);
    EXPECT_TRUE(inked(small).empty());

    BackingPicture large(1920, 1080);
    EXPECT_EQ(large.image().size(), QSize(1920, 1080));

    int askedWidth = 0, askedHeight = 0;
    large.onClientSize = [&](int w, int h) { askedWidth = w; askedHeight = h; };
    large.setClientSize(1008, 705);
    EXPECT_EQ(askedWidth, 1008);
    EXPECT_EQ(askedHeight, 705);
    EXPECT_EQ(large.outerWidth() - 8 - 8, 1008);
    // The usable height comes out as 729, not the 705 asked for; the view code derives its
    // drawHeight by the same subtraction.
    EXPECT_EQ(large.outerHeight() - 27 - 8, 729);
}

TEST(BackingPicture, PixelsAndColours)
{
    BackingPicture p;
    int notices = 0;
    // A notice comes for each setPixel call, the four dropped ones included, which makes six. Its
    // argument is false, as no immediate repaint is asked for.
    p.onDrawn = [&](bool now) { EXPECT_FALSE(now); ++notices; };
    p.setPixel(3, 4, 5);
    p.setPixel(1023, 767, 2);
    // Off the picture: dropped without an error, also far away.
    p.setPixel(-1, 0, 0);
    p.setPixel(1024, 0, 0);
    p.setPixel(0, 768, 0);
    p.setPixel(INT_MIN, INT_MAX, 0);
    EXPECT_EQ(inked(p), (PixelSet{{3, 4}, {1023, 767}}));
    EXPECT_EQ(rgbAt(p, 3, 4), 0xFF0000u);
    EXPECT_EQ(rgbAt(p, 1023, 767), 0x000080u);
    EXPECT_EQ(notices, 6);

    EXPECT_EQ(faultOf([&] { p.setPixel(0, 0, 16); }), ErrInvalid);
    EXPECT_EQ(faultOf([&] { p.drawLine(0, 0, 5, 5, -1); }), ErrInvalid);
    EXPECT_EQ(faultOf([&] { p.fillBox(0, 0, 5, 5, 99); }), ErrInvalid);
    EXPECT_EQ(faultOf([&] { p.setColours(0, 16, 0); }), ErrInvalid);
    // The refused calls must leave the picture untouched, so just the two pixels from above
    // remain.
    EXPECT_EQ(inked(p).size(), 2u);
}

// Lines in all eight octants and along the axes, both directions: exactly one pixel
// per step of the longer axis, both ends painted, 8-connected, never farther than half
// a pixel from the exact line, and the same pixels in either direction.
TEST(BackingPicture, LinesInAllOctants)
{
    // The start is far enough from the borders that no line here, reaching at most 37 pixels, is
    // clipped.
    const int cx = 500, cy = 400;
    const std::pair<int, int> ends[] = {
        {37, 11}, {11, 37}, {-11, 37}, {-37, 11}, {-37, -11}, {-11, -37}, {11, -37}, {37, -11},
        {20, 0}, {0, 20}, {-20, 0}, {0, -20}, {15, 15}, {-15, 15}, {4, 2}, {1, 0}, {0, 0},
    };
    for (auto [dx, dy] : ends) {
        // Two fresh pictures, so that the directions can be compared as sets.
        BackingPicture forward, backward;
        forward.drawLine(cx, cy, cx + dx, cy + dy, 0);
        backward.drawLine(cx + dx, cy + dy, cx, cy, 0);
        const PixelSet pixels = inked(forward);
        EXPECT_EQ(pixels, inked(backward)) << dx << "," << dy;
        // For (37, 11) this is 38 pixels: 37 steps and the starting pixel.
        EXPECT_EQ(pixels.size(), std::size_t(std::max(std::abs(dx), std::abs(dy)) + 1)) << dx << "," << dy;
        EXPECT_TRUE(pixels.count({cx, cy})) << dx << "," << dy;
        EXPECT_TRUE(pixels.count({cx + dx, cy + dy})) << dx << "," << dy;
        for (auto [x, y] : pixels) {
            // Distance along the minor axis from the exact line, in pixels.
            const bool flat = std::abs(dx) >= std::abs(dy);
            // A line of no length has no direction, and t below would divide by zero.
            if (dx == 0 && dy == 0)
                continue;
            const double t = flat ? double(x - cx) / dx : double(y - cy) / dy;
            // For (4, 2) one step along, t is 0.25 and the exact offset 0.5, so either row is half
            // a pixel off; the limit of 0.5 has to admit such ties.
            const double off = flat ? (y - cy) - t * dy : (x - cx) - t * dx;
            EXPECT_LE(std::abs(off), 0.5) << dx << "," << dy << " at " << x << "," << y;
            bool neighbour = pixels.size() == 1;
            for (auto [u, v] : pixels)
                if ((u != x || v != y) && std::abs(u - x) <= 1 && std::abs(v - y) <= 1)
                    neighbour = true;
            EXPECT_TRUE(neighbour) << dx << "," << dy << " at " << x << "," << y;
        }
    }

    // The exact pixels of a shallow line with ties: half way goes to the larger row.
    BackingPicture p;
    p.drawLine(10, 10, 14, 12, 0);
    // At x = 11 the exact row is 10.5 and becomes 11; at x = 13 it is 11.5 and becomes 12.
    EXPECT_EQ(inked(p), (PixelSet{{10, 10}, {11, 11}, {12, 11}, {13, 12}, {14, 12}}));
    EXPECT_EQ(rgbAt(p, 12, 11), 0u);
}

TEST(BackingPicture, LinesOffThePicture)
{
    BackingPicture p;
    // Ends far outside: only the part over the picture is painted.
    p.drawLine(INT_MIN, 10, INT_MAX, 10, 0);
    PixelSet row;
    for (int x = 0; x < 1024; ++x)
        row.insert({x, 10});
    // The ends are 4,294,967,295 apart, more than an int holds, so the line code must use wider
    // differences to give this row.
    EXPECT_EQ(inked(p), row);

    BackingPicture diagonal;
    diagonal.drawLine(-1000000000, -1000000000, 1000000000, 1000000000, 0);
    PixelSet expected;
    for (int k = 0; k < 768; ++k)
        expected.insert({k, k});
    // The picture is 768 rows high, so the diagonal leaves it at the bottom, after (767, 767), and
    // not at the right edge.
    EXPECT_EQ(inked(diagonal), expected);

    BackingPicture steep;
    steep.drawLine(700, INT_MAX, 700, INT_MIN, 3);
    // Drawn from bottom to top, the vertical line fills one pixel in each of the 768 rows.
    EXPECT_EQ(inked(steep).size(), 768u);
    EXPECT_EQ(rgbAt(steep, 700, 767), 0x0000FFu);

    BackingPicture outside;
    // The three lines miss in different ways: left of the picture, right of it, and below it at
    // row 800 although that one crosses every column.
    outside.drawLine(-5, -5, -500, 2000000000, 0);
    outside.drawLine(2000, 5, INT_MAX, INT_MIN, 0);
    outside.drawLine(-20, 800, 2000, 800, 0);
    EXPECT_TRUE(inked(outside).empty());

    // Half on the picture: the visible pixels are those of the whole line.
    BackingPicture part, whole;
    // Both lines have the same slope and length, the second moved by 100 each way so that it is
    // wholly visible. Clipping that restarted the rounding at the border would choose other pixels
    // than the shifted copy.
    part.drawLine(-40, -13, 30, 10, 0);
    whole.drawLine(60, 87, 130, 110, 0);
    PixelSet shifted;
    for (auto [x, y] : inked(whole))
        if (x - 100 >= 0 && y - 100 >= 0)
            shifted.insert({x - 100, y - 100});
    EXPECT_EQ(inked(part), shifted);
}

TEST(BackingPicture, FillBoxCornersInclusiveInAnyOrder)
{
    PixelSet expected;
    for (int x = 480; x <= 576; ++x)
        for (int y = 17; y <= 34; ++y)
            expected.insert({x, y});
    // The same two columns and two rows, given from each of the four corners.
    const int corners[][4] = {{480, 17, 576, 34}, {576, 34, 480, 17}, {480, 34, 576, 17}, {576, 17, 480, 34}};
    for (auto& c : corners) {
        BackingPicture p;
        p.fillBox(c[0], c[1], c[2], c[3], 4);
        EXPECT_EQ(inked(p), expected);
        EXPECT_EQ(rgbAt(p, 576, 34), 0x800000u);
    }

    BackingPicture p;
    p.fillBox(1020, 765, INT_MAX, INT_MAX, 0);
    p.fillBox(INT_MIN, INT_MIN, -1, 100, 0);
    // The first box keeps columns 1020 to 1023 and rows 765 to 767, so 4 by 3 pixels; the second
    // ends at column -1 and adds none.
    EXPECT_EQ(inked(p).size(), 4u * 3u);
    EXPECT_EQ(rgbAt(p, 1023, 767), 0u);
}

TEST(BackingPicture, ClearWindowUsesTheBackground)
{
    BackingPicture p;
    p.setFontFace("Times New Roman");
    p.setFontHeight(18);
    // Moves the text position off the origin, so that the zeros expected after clearing prove a
    // reset.
    p.setTextPosition(3, 2);
    p.fillBox(0, 0, 50, 50, 0);
    bool repaintNow = false;
    p.onDrawn = [&](bool now) { repaintNow = now; };
    // The second colour is the background: 14 is the light grey that clearing must leave, also
    // over the black box.
    p.setColours(0, 14, 0);
    p.clearWindow();
    EXPECT_TRUE(repaintNow);
    EXPECT_EQ(p.textX(), 0);
    EXPECT_EQ(p.textY(), 0);
    EXPECT_EQ(rgbAt(p, 0, 0), 0xC0C0C0u);
    EXPECT_EQ(rgbAt(p, 1023, 767), 0xC0C0C0u);
}

TEST(BackingPicture, TimesNewRomanCellIsFiveByTwenty)
{
    BackingPicture p;
    p.setFontFace("Times New Roman");
    p.setFontHeight(18);
    // QFontInfo reports the font actually matched, not the one requested, so this test needs
    // Liberation Serif to be available. The cell size and the positions below depend on it.
    QFontInfo info(p.font());
    EXPECT_EQ(info.family(), "Liberation Serif");
    EXPECT_EQ(info.pixelSize(), 18);
    EXPECT_EQ(p.cellWidth(), 5);
    EXPECT_EQ(p.cellHeight(), 20);
    p.setTextPosition(121, 22);
    EXPECT_EQ(p.textX(), 605);
    // The position is given in cells and kept in pixels: 121 * 5 = 605 and 22 * 20 = 440.
    EXPECT_EQ(p.textY(), 440);
}

TEST(BackingPicture, PrintTextInItsCell)
{
    // Each text gets a picture of its own, so its pixels can be compared without traces of
    // another.
    auto printed = [](int column, int row, const std::string& text) {
        auto p = std::make_unique<BackingPicture>();
        p->setFontFace("Times New Roman");
        p->setFontHeight(18);
        p->setTextPosition(column, row);
        p->printText(text);
        return p;
    };
    auto a = printed(0, 0, "Ready");
    const PixelSet atOrigin = inked(*a);
    ASSERT_FALSE(atOrigin.empty());
    // Without antialiasing every inked pixel is the text colour, and the text lies in
    // its row of cells from the text position.
    QRect box;
    for (auto [x, y] : atOrigin) {
        EXPECT_EQ(rgbAt(*a, x, y), 0u);
        // Grows the bounding box pixel by pixel. QRect's right and bottom are the last column and
        // row inside it, so the limits below are strict.
        box |= QRect(x, y, 1, 1);
    }
    EXPECT_GE(box.left(), 0);
    EXPECT_LT(box.right(), 60);
    EXPECT_GE(box.top(), 2);   // the cap height leaves room above
    EXPECT_LT(box.bottom(), 20);
    EXPECT_EQ(a->textX(), 0);
    EXPECT_EQ(a->textY(), 20);

    // At (121, 22) the same pixels, moved to (605, 440).
    auto b = printed(121, 22, "Ready");
    PixelSet moved;
    for (auto [x, y] : atOrigin)
        moved.insert({x + 605, y + 440});
    EXPECT_EQ(inked(*b), moved);
    EXPECT_EQ(b->textY(), 460);

    // UTF-8 text is drawn; an empty text draws nothing but ends the line.
    EXPECT_FALSE(inked(*printed(10, 5, "実行")).empty());
    auto empty = printed(10, 5, "");
    EXPECT_TRUE(inked(*empty).empty());
    // Row 5 starts at 100, and ending the line adds the cell height of 20 even without any text.
    EXPECT_EQ(empty->textY(), 120);
}

TEST(BackingPicture, CaptureReadsWhiteOutside)
{
    BackingPicture p;
    p.setPixel(1023, 767, 0);
    p.setPixel(1020, 760, 5);
    p.setPixel(0, 0, 3);
    // The region begins at (1020, 760), so the last pixel of the picture is at (3, 7) in it and
    // everything beyond column 3 or row 7 lies outside.
    Picture corner = p.capture(1020, 760, 10, 10);
    ASSERT_EQ(corner.width, 10);
    ASSERT_EQ(corner.height, 10);
    ASSERT_EQ(corner.pixels.size(), 100u);
    EXPECT_EQ(corner.at(0, 0), 0xFF0000u);
    EXPECT_EQ(corner.at(3, 7), 0x000000u);
    EXPECT_EQ(corner.at(4, 7), white);
    EXPECT_EQ(corner.at(9, 9), white);
    EXPECT_EQ(corner.at(1, 1), white);

    // A negative start shifts the other way: the picture's (0, 0) appears at (2, 1).
    Picture before = p.capture(-2, -1, 4, 3);
    EXPECT_EQ(before.at(0, 0), white);
    EXPECT_EQ(before.at(2, 1), 0x0000FFu);
    EXPECT_EQ(before.at(3, 2), white);
}
