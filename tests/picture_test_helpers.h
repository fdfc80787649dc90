#pragma once
// Reading the backing picture and faults in the drawing tests.
#include <QImage>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>

#include "platform/backing_picture.h"
#include "platform/fault.h"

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

// The error number that f raises, 0 when it raises none.
inline int faultOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const RuntimeFault& e) {
        return e.error();
    }
    return 0;
}
