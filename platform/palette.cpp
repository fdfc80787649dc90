/*
 * Looks up a palette number as 0x00RRGGBB; 3 gives 0x0000FF, and a number outside the table raises
 * ErrInvalid.
 */
#include "platform/fault.h"
#include "platform/surface.h"

std::uint32_t paletteColour(int number)
{
    static const std::uint32_t palette[16] = {
        0x000000, 0x808080, 0x000080, 0x0000FF, 0x800000, 0xFF0000, 0x800080, 0xFF00FF,
        0x008000, 0x00FF00, 0x008080, 0x00FFFF, 0x808000, 0xFFFF00, 0xC0C0C0, 0xFFFFFF,
    };
    if (number < 0 || number > 15)
        raiseFault(ErrInvalid);
    return palette[number];
}
