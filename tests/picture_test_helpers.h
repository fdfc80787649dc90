#pragma once
// Reading the backing picture and faults in the drawing tests.
#include <QImage>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>

#include "platform/backing_picture.h"
#include "plot/view.h"
#include "fault_helpers.h"

using PixelSet = std::set<std::pair<int, int>>;

constexpr std::uint32_t white = 0xFFFFFF;

inline std::uint32_t rgbAt(const BackingPicture& p, int x, int y) { return p.image().pixel(x, y) & 0xFFFFFFu; }

// Every pixel that is not white.
inline PixelSet inked(const BackingPicture& p)
{
    PixelSet set;
    const QImage& image = p.image();
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0xFFFFFFu) != white)
                set.insert({x, y});
    }
    return set;
}

// The search box of a run, with its scales.
inline void setRanges(RunState& r, float xrMin, float xrMax, float xiMin, float xiMax, float fxMin,
                      float fxMax)
{
    r.condition.xrMin = xrMin;
    r.condition.xrMax = xrMax;
    r.condition.xiMin = xiMin;
    r.condition.xiMax = xiMax;
    r.condition.fxMin = fxMin;
    r.condition.fxMax = fxMax;
    SetUpScales(r);
}
