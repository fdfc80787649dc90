/*
 * Draws pixels, lines, boxes and text into one QImage, clipped to its edges, and then notifies the
 * window through its hooks. Palette numbers become opaque RGB on the way in, and capture takes the
 * high byte off again. Colours, font and text position carry over from call to call, and printText
 * moves the position down a line each time.
 */
#include "platform/backing_picture.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstdint>

namespace {

// The frame around the client area that the layout was designed for.
constexpr int frameWidth = 16;
constexpr int frameHeight = 59;

// Format_RGB32 expects the high byte of a pixel to be 0xFF.
std::uint32_t opaque(std::uint32_t rgb) { return 0xFF000000u | rgb; }

// floor(a / b) for b > 0.
__int128 floorDivide(__int128 a, __int128 b)
{
    // Integer division truncates toward zero, so a negative inexact quotient is one too high: -3 /
    // 2 gives -1, and the floor is -2.
    __int128 q = a / b;
    if (a % b != 0 && a < 0)
        --q;
    return q;
}

} // namespace

BackingPicture::BackingPicture(int screenWidth, int screenHeight)
    : image_(std::max(screenWidth, 1024), std::max(screenHeight, 768), QImage::Format_RGB32)
{
    image_.fill(opaque(paletteColour(15)));
}

void BackingPicture::drawn(bool now) const
{
    if (onDrawn)
        onDrawn(now);
}

void BackingPicture::paint(int x, int y, std::uint32_t rgb)
{
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        return;
    reinterpret_cast<std::uint32_t*>(image_.scanLine(y))[x] = rgb;
}

void BackingPicture::setClientSize(int width, int height)
{
    // Only the stored size changes; the picture keeps its dimensions and content.
    clientWidth_ = width;
    clientHeight_ = height;
    if (onClientSize)
        onClientSize(width, height);
}

int BackingPicture::outerWidth() const { return clientWidth_ + frameWidth; }
int BackingPicture::outerHeight() const { return clientHeight_ + frameHeight; }

void BackingPicture::setColours(int text, int background, int drawing)
{
    // All three lookups run before the first assignment, so if one throws, the old colours stay
    // together.
    paletteColour(text);
    paletteColour(background);
    paletteColour(drawing);
    textColour_ = text;
    backgroundColour_ = background;
    drawingColour_ = drawing;
}

void BackingPicture::clearWindow()
{
    image_.fill(opaque(paletteColour(backgroundColour_)));
    textX_ = 0;
    textY_ = 0;
    drawn(true);
}

void BackingPicture::setPixel(int x, int y, int colour)
{
    paint(x, y, opaque(paletteColour(colour)));
    drawn(false);
}

// The pixel of each column (or row, for a steep line) is the nearest one to the exact
// line, a tie going to the larger coordinate; so the line is the same in both
// directions, ends exactly on both end pixels, and only the part over the picture is
// walked, however far away the ends lie.
void BackingPicture::drawLine(int x1, int y1, int x2, int y2, int colour)
{
    const std::uint32_t rgb = opaque(paletteColour(colour));
    const std::int64_t dx = std::int64_t(x2) - x1;
    const std::int64_t dy = std::int64_t(y2) - y1;
    // The longer axis is walked, giving one pixel per step without gaps; a 45 degree line counts
    // as flat.
    const bool flat = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    // Major axis a, minor axis b.
    const std::int64_t a1 = flat ? x1 : y1, a2 = flat ? x2 : y2;
    const std::int64_t b1 = flat ? y1 : x1;
    const std::int64_t da = a2 - a1, db = flat ? dy : dx;
    const std::int64_t n = da < 0 ? -da : da;
    const std::int64_t limit = flat ? image_.width() - 1 : image_.height() - 1;
    const std::int64_t from = std::max<std::int64_t>(std::min(a1, a2), 0);
    const std::int64_t to = std::min<std::int64_t>(std::max(a1, a2), limit);
    for (std::int64_t a = from; a <= to; ++a) {
        std::int64_t b = b1;
        if (n != 0) {
            // Steps from the first end, in either direction. The product 2 * i * db can pass 64
            // bits for distant ends, hence the 128-bit type.
            const __int128 i = a > a1 ? a - a1 : a1 - a;
            // Adding n before dividing by 2n rounds to nearest. From (0,0) to (4,2) at a = 1:
            // (2*1*2 + 4) / 8 = 1, so the tie at 0.5 goes up. Drawn backwards, i = 3 and db = -2
            // give -8 / 8 = -1, and 2 - 1 is again 1.
            b = b1 + static_cast<std::int64_t>(floorDivide(2 * i * db + n, __int128(2) * n));
        }
        const std::int64_t x = flat ? a : b, y = flat ? b : a;
        if (x >= 0 && y >= 0 && x < image_.width() && y < image_.height())
            paint(int(x), int(y), rgb);
    }
    drawn(false);
}

void BackingPicture::fillBox(int x1, int y1, int x2, int y2, int colour)
{
    const std::uint32_t rgb = opaque(paletteColour(colour));
    // The corners may come in either order and both are filled. A box wholly outside leaves an
    // empty range, so nothing is painted.
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), image_.width() - 1);
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), image_.height() - 1);
    for (int y = top; y <= bottom; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image_.scanLine(y));
        for (int x = left; x <= right; ++x)
            row[x] = rgb;
    }
    drawn(false);
}

void BackingPicture::setFontFace(const std::string& face)
{
    font_.setFamily(QString::fromStdString(face));
    font_.setStyleStrategy(QFont::NoAntialias);
}

void BackingPicture::setFontHeight(int pixels)
{
    font_.setPixelSize(pixels);
    font_.setStyleStrategy(QFont::NoAntialias);
}

int BackingPicture::cellWidth() const { return QFontMetrics(font_).horizontalAdvance(QChar('.')); }
int BackingPicture::cellHeight() const { return QFontMetrics(font_).height(); }

void BackingPicture::setTextPosition(int column, int row)
{
    // Stored in pixels using the font of this moment, so set the font first; a later font change
    // does not move the position.
    textX_ = column * cellWidth();
    textY_ = row * cellHeight();
}

void BackingPicture::printText(const std::string& text)
{
    // An empty text draws nothing but still moves down a line. The block also ends the painter
    // before the drawn notice goes out.
    if (!text.empty()) {
        QPainter painter(&image_);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(font_);
        painter.setPen(QColor::fromRgb(opaque(paletteColour(textColour_))));
        // drawText takes the baseline, so the ascent is added to make textY_ the top of the line.
        painter.drawText(textX_, textY_ + QFontMetrics(font_).ascent(), QString::fromStdString(text));
    }
    textX_ = 0;
    textY_ += cellHeight();
    drawn(false);
}

Picture BackingPicture::capture(int x, int y, int width, int height) const
{
    Picture picture;
    width = std::max(width, 0);
    height = std::max(height, 0);
    picture.width = width;
    picture.height = height;
    // Starts out in palette colour 15, which remains wherever the requested area lies outside the
    // picture.
    picture.pixels.assign(static_cast<std::size_t>(width) * height, paletteColour(15));
    for (int row = 0; row < height; ++row) {
        // Widened to 64 bits so that a large offset plus the row cannot overflow.
        const std::int64_t sy = std::int64_t(y) + row;
        if (sy < 0 || sy >= image_.height())
            continue;
        const auto* source = reinterpret_cast<const std::uint32_t*>(image_.constScanLine(int(sy)));
        for (int column = 0; column < width; ++column) {
            const std::int64_t sx = std::int64_t(x) + column;
            if (sx >= 0 && sx < image_.width())
                picture.pixels[static_cast<std::size_t>(row) * width + column] = source[sx] & 0xFFFFFFu;
        }
    }
    return picture;
}
