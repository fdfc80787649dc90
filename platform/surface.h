#pragma once
// The drawing surface of the main window as the run sees it: client-area pixels,
// origin top left, y downward, palette colours 0..15. Everything drawn or printed
// lands in the backing picture; the window (if any) repaints from it.
#include <cstdint>
#include <string>
#include <vector>

// An off-screen picture: rows top first, each pixel 0x00RRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// RGB value of a drawing-palette number 0..15.
std::uint32_t paletteColour(int number);

class Surface {
public:
    virtual ~Surface() = default;

    // Window geometry.
    virtual void setClientSize(int width, int height) = 0;
    virtual int outerWidth() const = 0;
    virtual int outerHeight() const = 0;

    // Colours and drawing; pixels off the picture are dropped silently.
    virtual void setColours(int text, int background, int drawing) = 0;
    virtual void clearWindow() = 0;
    virtual void setPixel(int x, int y, int colour) = 0;
    virtual void drawLine(int x1, int y1, int x2, int y2, int colour) = 0;
    virtual void fillBox(int x1, int y1, int x2, int y2, int colour) = 0;

    // Text in the window's text colour at a text position (column, row) of the
    // current font's cell; printText ends the line.
    virtual void setFontFace(const std::string& face) = 0;
    virtual void setFontHeight(int pixels) = 0;
    virtual void setTextPosition(int column, int row) = 0;
    virtual void printText(const std::string& text) = 0;

    // A copy of a rectangle of the backing picture; outside it reads as white.
    virtual Picture capture(int x, int y, int width, int height) const = 0;
    // Bits per pixel of the display the picture is shown on.
    virtual int displayDepth() const = 0;
};
