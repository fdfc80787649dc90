/*
 * Saves the graph area of the main window as an uncompressed bitmap file. WriteImageFile captures
 * the area into the plot state, and saveBitmapFile encodes it in memory at a pixel size derived
 * from the display depth, then writes the bytes through a FileReplacement and commits them.
 * Paletted sizes map each pixel to a fixed colour table through NearestColour; 24 bits store the
 * colour itself. The captured picture is released on success and on failure alike.
 */
#include "files/image_file.h"

#include <cstdint>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/file_replacement.h"

namespace {

// The graph area of the main window that the image holds.
constexpr int captureX = 602, captureY = 3;
constexpr int captureWidth = 408, captureHeight = 710;

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as the bitmap format requires: 0x1234 is stored as 34 12. Bits above the lower
// 16 are dropped.
void put16(Bytes& b, std::uint32_t v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

void put32(Bytes& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Rounds the depth up to a size the encoder can write: 5 gives 8, while 16 and 32 both give 24.
int bitsPerPixel(int displayDepth)
{
    if (displayDepth <= 1)
        return 1;
    if (displayDepth <= 4)
        return 4;
    if (displayDepth <= 8)
        return 8;
    return 24;
}

// The fixed colour tables of the paletted depths: black and white; the sixteen
// drawing colours; those sixteen, a 6 x 6 x 6 colour cube and 24 greys.
std::vector<std::uint32_t> colourTable(int bits)
{
    std::vector<std::uint32_t> table;
    if (bits == 1)
        return {0x000000, 0xFFFFFF};
    for (int i = 0; i < 16; ++i)
        table.push_back(paletteColour(i));
    if (bits == 8) {
        // The cube starts at index 16, so a colour sits at 16 + 36 * red + 6 * green + blue, with
        // channel levels 0, 51, ... 255.
        for (int red = 0; red < 6; ++red)
            for (int green = 0; green < 6; ++green)
                for (int blue = 0; blue < 6; ++blue)
                    table.push_back(std::uint32_t(red * 51) << 16 | std::uint32_t(green * 51) << 8 |
                                    std::uint32_t(blue * 51));
        // Greys run from 8 to 238 in steps of 10 and bring the table to 16 + 216 + 24 = 256
        // entries, the most a one-byte index can reach.
        for (int i = 0; i < 24; ++i) {
            const std::uint32_t level = 8 + 10 * i;
            table.push_back(level << 16 | level << 8 | level);
        }
    }
    return table;
}

// Nearest table entry by squared distance in RGB; the first of equals wins.
class NearestColour {
public:
    explicit NearestColour(std::vector<std::uint32_t> table) : table_(std::move(table)) {}

    // Returns the table index, not the colour. The table is searched once per distinct colour;
    // repeats come from the cache, which stays valid because the table is not changed after
    // construction.
    std::uint8_t operator()(std::uint32_t rgb)
    {
        auto known = cache_.find(rgb);
        if (known != cache_.end())
            return known->second;
        std::size_t best = 0;
        // Negative means no entry has been compared yet, so the first one is taken
        // unconditionally.
        long bestDistance = -1;
        for (std::size_t i = 0; i < table_.size(); ++i) {
            const long dr = long(rgb >> 16 & 0xFF) - long(table_[i] >> 16 & 0xFF);
            const long dg = long(rgb >> 8 & 0xFF) - long(table_[i] >> 8 & 0xFF);
            const long db = long(rgb & 0xFF) - long(table_[i] & 0xFF);
            const long distance = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        return cache_[rgb] = std::uint8_t(best);
    }

private:
    std::vector<std::uint32_t> table_;
    std::unordered_map<std::uint32_t, std::uint8_t> cache_;
};

// The whole file: headers, colour table (paletted depths), rows bottom first, each
// padded to a multiple of 4 bytes.
Bytes encodeBitmap(const Picture& picture, int bits)
{
    const std::vector<std::uint32_t> table = bits == 24 ? std::vector<std::uint32_t>{} : colourTable(bits);
    // Rounds the row's bits up to whole 32-bit words: 408 pixels at 1 bit need 51 bytes and take
    // 52, at 24 bits exactly 1224.
    const std::uint32_t rowSize = (std::uint32_t(picture.width) * bits + 31) / 32 * 4;
    const std::uint32_t imageSize = rowSize * std::uint32_t(picture.height);
    // Pixel data follows the 14-byte file header, the 40-byte info header and 4 bytes per table
    // entry: 54 at 24 bits, 1078 at 8.
    const std::uint32_t offset = 14 + 40 + 4 * std::uint32_t(table.size());

    Bytes b;
    b.reserve(offset + imageSize);
    b.push_back('B');
    b.push_back('M');
    put32(b, offset + imageSize);
    put16(b, 0);
    put16(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, std::uint32_t(picture.width));
    // A positive height tells readers that the bottom row comes first, which the descending row
    // loop relies on.
    put32(b, std::uint32_t(picture.height));
    put16(b, 1);
    put16(b, std::uint32_t(bits));
    put32(b, 0);   // no compression
    put32(b, imageSize);
    put32(b, 0);   // resolutions
    put32(b, 0);
    put32(b, 0);   // colours used: the whole table
    put32(b, 0);
    for (std::uint32_t colour : table) {
        // Colours are held as 0xRRGGBB but stored blue, green, red; the fourth byte is reserved.
        b.push_back(std::uint8_t(colour));
        b.push_back(std::uint8_t(colour >> 8));
        b.push_back(std::uint8_t(colour >> 16));
        b.push_back(0);
    }

    NearestColour nearest(table);
    for (int y = picture.height - 1; y >= 0; --y) {
        const std::size_t rowStart = b.size();
        if (bits == 24) {
            for (int x = 0; x < picture.width; ++x) {
                const std::uint32_t rgb = picture.at(x, y);
                b.push_back(std::uint8_t(rgb));
                b.push_back(std::uint8_t(rgb >> 8));
                b.push_back(std::uint8_t(rgb >> 16));
            }
        } else {
            // Pixels packed from the high bits of each byte.
            const int perByte = 8 / bits;
            for (int x = 0; x < picture.width; x += perByte) {
                std::uint8_t byte = 0;
                for (int k = 0; k < perByte; ++k) {
                    // Positions past the right edge fill the last byte with index 0 and must not
                    // be read from the picture.
                    const std::uint8_t index = x + k < picture.width ? nearest(picture.at(x + k, y)) : 0;
                    // At 4 bits the left pixel is shifted by 4 and the right by 0; at 1 bit the
                    // shifts run from 7 down to 0.
                    byte |= std::uint8_t(index << (8 - bits * (k + 1)));
                }
                b.push_back(byte);
            }
        }
        // Pads with zeros to the size already declared in the headers.
        b.resize(rowStart + rowSize, 0);
    }
    return b;
}

// Creating the file or renaming it over the target is 57 whatever the cause; writing
// its bytes is 67.
int imageFileError(FileReplacement::Step step, int)
{
    return step == FileReplacement::Step::Create ? ErrImageCreate : ErrWriteFailed;
}

void releasePicture(Picture& picture) { picture = Picture{}; }

} // namespace

void saveBitmapFile(const Picture& picture, int displayDepth, const std::string& path)
{
    Bytes bytes;
    try {
        // Encoding finishes before the replacement file is opened, so running out of memory here
        // leaves the disk untouched.
        bytes = encodeBitmap(picture, bitsPerPixel(displayDepth));
    } catch (const std::bad_alloc&) {
        raiseFault(ErrOutOfMemory);
    }
    FileReplacement file(path, imageFileError);
    file.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    file.commit();
}

void WriteImageFile(RunState& r)
{
    if (r.output.imageOutput == 0)
        return;
    PlotState& p = r.plot;
    try {
        try {
            // A new white picture holding the graph area, pixel for pixel.
            p.imageBitmap = p.mainWindow->capture(captureX, captureY, captureWidth, captureHeight);
        } catch (const std::bad_alloc&) {
            raiseFault(ErrOutOfMemory);
        }
        const std::string outputPath = r.output.outputDir + r.output.outputName + ".bmp";
        saveBitmapFile(p.imageBitmap, p.mainWindow->displayDepth(), outputPath);
    } catch (...) {
        // Also reached by a fault raised in the inner handler; the picture lives in the plot state
        // and would otherwise outlast the failed save.
        releasePicture(p.imageBitmap);
        throw;
    }
    releasePicture(p.imageBitmap);
}
