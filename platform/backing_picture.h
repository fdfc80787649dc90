#pragma once
// The screen-sized backing picture of the main window: every drawing and every text
// of a run goes into it, and the window repaints from it. It works without a window
// (the tests and the benchmark draw into it alone).
#include <QFont>
#include <QImage>
#include <functional>

#include "platform/surface.h"

class BackingPicture : public Surface {
public:
    // As large as the screen, and never smaller than 1024 x 768.
    explicit BackingPicture(int screenWidth = 0, int screenHeight = 0);

    const QImage& image() const { return image_; }
    int clientWidth() const { return clientWidth_; }
    int clientHeight() const { return clientHeight_; }
    void setDisplayDepth(int bits) { depth_ = bits; }

    // Set by the window: the client size a run asks for, and a notice after every
    // drawing (now: repaint at once, else when due).
    std::function<void(int width, int height)> onClientSize;
    std::function<void(bool now)> onDrawn;

    void setClientSize(int width, int height) override;
    int outerWidth() const override;
    int outerHeight() const override;
    void setColours(int text, int background, int drawing) override;
    void clearWindow() override;
    void setPixel(int x, int y, int colour) override;
    void drawLine(int x1, int y1, int x2, int y2, int colour) override;
    void fillBox(int x1, int y1, int x2, int y2, int colour) override;
    void setFontFace(const std::string& face) override;
    void setFontHeight(int pixels) override;
    void setTextPosition(int column, int row) override;
    void printText(const std::string& text) override;
    Picture capture(int x, int y, int width, int height) const override;
    int displayDepth() const override { return depth_; }

    // The current font and text position, and the integer text cell (advance width of
    // the period by line height) that the text positions use.
    const QFont& font() const { return font_; }
    int textX() const { return textX_; }
    int textY() const { return textY_; }
    int cellWidth() const;
    int cellHeight() const;

private:
    void drawn(bool now) const;
    void paint(int x, int y, std::uint32_t rgb);

    QImage image_;
    int clientWidth_ = 1008;
    int clientHeight_ = 705;
    int textColour_ = 0;
    int backgroundColour_ = 15;
    int drawingColour_ = 0;
    QFont font_;
    int textX_ = 0;
    int textY_ = 0;
    int depth_ = 24;
};
