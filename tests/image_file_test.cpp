/*
 * Writes bitmap files from a drawn picture or a small hand-made one, then reads the bytes back and
 * checks them against the pixels they came from. The helpers decode header fields, palette and
 * rows by their own arithmetic, so the writer is not checked against itself; QImage serves as a
 * second reader for the small picture. The fixture gives each test its own temporary folder and a
 * cleared drawing surface tied to a run state, whose output settings decide whether and where
 * WriteImageFile writes. The later tests look at the folder as well as the file, so a leftover or
 * missing entry also fails them.
 */
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <sys/stat.h>

#include "files/image_file.h"
#include "plot/frames.h"
#include "plot/view.h"
#include "tests/picture_test_helpers.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty result, not an error, so callers check the size
// before they index into the bytes.
Bytes readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary that closes at the end of the statement, so the text is in the file
// before the next step runs. Earlier content is truncated.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Both readers take the low byte first and check no bounds: the caller must know that 2 or 4 bytes
// exist from `at` on.
std::uint32_t u16(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
std::uint32_t u32(const Bytes& b, std::size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

// Folders are listed as well as files. The names are sorted because a directory iterator gives
// them in no particular order.
std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Decodes a paletted row pixel of a bitmap file (rows bottom first).
std::uint32_t palettedPixel(const Bytes& file, int x, int y)
{
    const int bits = int(u16(file, 28));
    const int height = int(u32(file, 22));
    // Rows are padded to whole 4-byte units. Five pixels of 4 bits are 20 bits: (20 + 31) / 32 * 4
    // = 4 bytes; at 8 bits, 40 bits need 8 bytes.
    const std::uint32_t rowSize = (u32(file, 18) * bits + 31) / 32 * 4;
    const std::size_t row = u32(file, 10) + std::size_t(height - 1 - y) * rowSize;
    const std::uint8_t byte = file[row + std::size_t(x) * bits / 8];
    // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 3 lies in byte 1
    // with shift 8 - 4 - 12 % 8 = 0, the low half; at 1 bit, x = 0 has shift 7.
    const int shift = 8 - bits - (x * bits) % 8;
    const std::uint32_t index = (byte >> shift) & ((1u << bits) - 1);
    const std::size_t entry = 54 + 4 * index;
    EXPECT_EQ(file[entry + 3], 0);
    return std::uint32_t(file[entry + 2]) << 16 | std::uint32_t(file[entry + 1]) << 8 | file[entry];
}

// Squared distance over the three 8-bit channels, taken in signed numbers since a difference may
// be negative. From 0x808080, white is 3 * 127² = 48387 away and black 3 * 128² = 49152, so white
// is the nearer.
long distance(std::uint32_t a, std::uint32_t b)
{
    long d = 0;
    for (int shift : {0, 8, 16}) {
        const long c = long(a >> shift & 0xFF) - long(b >> shift & 0xFF);
        d += c * c;
    }
    return d;
}

class ImageFileTest : public testing::Test {
protected:
    ImageFileTest()
    {
        SetUpDrawingSurface(r, surface);
        ClearDrawing(r);
        r.output.imageOutput = 1;
        // The slash belongs to the folder setting, because the writer joins folder and name as
        // they stand.
        r.output.outputDir = folder() + "/";
        r.output.outputName = "run1";
    }

    std::string folder() const { return dir.path().toStdString(); }

    QTemporaryDir dir;
    BackingPicture surface;
    // Must stay declared before `r`, which is bound to the object it owns.
    std::unique_ptr<RunState> owned = std::make_unique<RunState>();
    RunState& r = *owned;
};

} // namespace

TEST_F(ImageFileTest, TwentyFourBitFileOfTheGraphArea)
{
    r.condition = {};
    r.condition.xrMin = -1;
    r.condition.xrMax = 3;
    r.condition.xiMin = -2;
    r.condition.xiMax = 2;
    r.condition.fxMin = -5;
    r.condition.fxMax = 5;
    SetUpScales(r);
    DrawIsometricFrame(r);
    DrawPlanFrame(r);
    PrintCaption(r);
    // The corners of the graph area and pixels just outside it.
    surface.setPixel(602, 3, 5);
    surface.setPixel(1009, 3, 3);
    surface.setPixel(602, 712, 9);
    surface.setPixel(1009, 712, 13);
    // Columns 602 to 1009 and rows 3 to 712 make 408 by 710 pixels. These marks lie one pixel
    // beyond each side, so a copy that is shifted by one picks up a wrong pixel.
    surface.setPixel(601, 3, 0);
    surface.setPixel(1010, 712, 0);
    surface.setPixel(700, 2, 0);
    surface.setPixel(700, 713, 0);

    WriteImageFile(r);
    EXPECT_TRUE(r.plot.imageBitmap.pixels.empty());
    const Bytes file = readBytes(folder() + "/run1.bmp");
    // A row of 408 pixels takes 1224 bytes, already a multiple of 4, so it has no padding. 710
    // rows make 869040 bytes, and 54 bytes of headers bring the file to 869094.
    ASSERT_EQ(file.size(), 869094u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    const struct { std::size_t at, width; std::uint32_t value; } fields[] = {
        {2, 4, 869094}, {6, 2, 0}, {8, 2, 0}, {10, 4, 54}, {14, 4, 40}, {18, 4, 408}, {22, 4, 710},
        {26, 2, 1}, {28, 2, 24}, {30, 4, 0}, {34, 4, 869040}, {38, 4, 0}, {42, 4, 0}, {46, 4, 0}, {50, 4, 0},
    };
    for (const auto& f : fields)
        EXPECT_EQ(f.width == 2 ? u16(file, f.at) : u32(file, f.at), f.value) << "offset " << f.at;

    // Every pixel is the backing picture's from (602, 3), bottom row first, BGR.
    int mismatches = 0;
    for (int y = 0; y < 710; ++y)
        for (int x = 0; x < 408; ++x) {
            // The top row, y = 0, starts at 54 + 709 * 1224 = 867870, the last row in the file.
            const std::size_t at = 54 + std::size_t(709 - y) * 1224 + std::size_t(x) * 3;
            const std::uint32_t rgb = std::uint32_t(file[at + 2]) << 16 | std::uint32_t(file[at + 1]) << 8 | file[at];
            if (rgb != rgbAt(surface, 602 + x, 3 + y))
                ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);
    // The last row in the file is the top row: its first pixel is the red corner.
    EXPECT_EQ(file[54 + 709 * 1224 + 2], 0xFF);
    EXPECT_EQ(file[54 + 709 * 1224 + 0], 0x00);
    // The caption and the frame are in the image: not all of it is white.
    EXPECT_GT(std::count(file.begin() + 54, file.end(), 0), 1000);
}

TEST_F(ImageFileTest, OnlyWhenAskedAndNamedAsJoined)
{
    r.output.imageOutput = 0;
    WriteImageFile(r);
    EXPECT_TRUE(entries(folder()).empty());

    // No separator is added between the folder and the name.
    r.output.imageOutput = 1;
    r.output.outputDir = folder() + "/graph";
    WriteImageFile(r);
    EXPECT_EQ(entries(folder()), std::vector<std::string>{"graphrun1.bmp"});
}

TEST_F(ImageFileTest, PalettedDepths)
{
    // Drawing colours, a grey that is not one, and odd colours needing the nearest entry.
    Picture picture;
    // A width of 5 ends inside a byte at 1 and 4 bits and leaves padding bytes at every depth
    // tried, 24 bits included.
    picture.width = 5;
    picture.height = 3;
    picture.pixels = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x808080, 0x10F020,
        0x008080, 0xC0C0C0, 0x7F7F7F, 0x0000FF, 0x123456,
        0xFFFF00, 0x800080, 0x404040, 0xEEEEEE, 0x000001,
    };
    // Depths between the paletted sizes go up to the next one: 2 is stored with 4 bits, 5 with 8,
    // and 0 with 1. The offset is 54 bytes of headers plus 4 bytes for each of the 2, 16 or 256
    // palette entries.
    const struct { int depth, bits; std::uint32_t offset, rowSize; } cases[] = {
        {1, 1, 54 + 8, 4}, {4, 4, 54 + 64, 4}, {8, 8, 54 + 1024, 8},
        {0, 1, 54 + 8, 4}, {2, 4, 54 + 64, 4}, {5, 8, 54 + 1024, 8},
    };
    for (const auto& c : cases) {
        const std::string path = folder() + "/depth.bmp";
        saveBitmapFile(picture, c.depth, path);
        const Bytes file = readBytes(path);
        ASSERT_EQ(file.size(), c.offset + 3 * c.rowSize) << c.depth;
        EXPECT_EQ(u32(file, 2), file.size());
        EXPECT_EQ(u32(file, 10), c.offset);
        EXPECT_EQ(u16(file, 28), std::uint32_t(c.bits));
        EXPECT_EQ(u32(file, 34), 3 * c.rowSize);
        EXPECT_EQ(u32(file, 46), 0u);
        const std::size_t entries = (c.offset - 54) / 4;
        std::vector<std::uint32_t> table;
        for (std::size_t i = 0; i < entries; ++i)
            table.push_back(std::uint32_t(file[54 + 4 * i + 2]) << 16 | std::uint32_t(file[54 + 4 * i + 1]) << 8 |
                            file[54 + 4 * i]);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const std::uint32_t original = picture.at(x, y);
                const std::uint32_t stored = palettedPixel(file, x, y);
                // Distances are compared, not colours, so either of two equally near entries is
                // accepted.
                long best = distance(original, table[0]);
                for (std::uint32_t entry : table)
                    best = std::min(best, distance(original, entry));
                EXPECT_EQ(distance(original, stored), best) << c.depth << " at " << x << "," << y;
            }
        // An independent reader sees the same pixels.
        const QImage decoded(QString::fromStdString(path), "BMP");
        // A file that the reader rejects gives a null image of size 0 by 0, which stops the test
        // here before any pixel is asked for.
        ASSERT_EQ(decoded.size(), QSize(5, 3)) << c.depth;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(decoded.pixel(x, y) & 0xFFFFFFu, palettedPixel(file, x, y)) << c.depth;
        // Black and white are in every table and kept exactly.
        EXPECT_EQ(palettedPixel(file, 0, 0), 0x000000u) << c.depth;
        EXPECT_EQ(palettedPixel(file, 1, 0), 0xFFFFFFu) << c.depth;
        // With 1 bit the table has just two entries, taken up by black and white, so the other
        // colours cannot be exact there.
        if (c.bits > 1) {
            // The drawing colours are in the 4- and 8-bit tables, so they stay exact.
            EXPECT_EQ(palettedPixel(file, 2, 0), 0xFF0000u);
            EXPECT_EQ(palettedPixel(file, 3, 0), 0x808080u);
            EXPECT_EQ(palettedPixel(file, 1, 1), 0xC0C0C0u);
            EXPECT_EQ(palettedPixel(file, 1, 2), 0x800080u);
        }
        // Padding bytes are zero.
        for (int row = 0; row < 3; ++row) {
            // Bytes holding pixels, rounded up: 1, 3 and 5 for 1, 4 and 8 bits, which leaves 3, 1
            // and 3 bytes of padding.
            const std::size_t used = (5 * std::size_t(c.bits) + 7) / 8;
            for (std::size_t k = used; k < c.rowSize; ++k)
                EXPECT_EQ(file[c.offset + row * c.rowSize + k], 0) << c.depth;
        }
    }

    // Display depths above 8 give 24 bits.
    for (int depth : {15, 16, 24, 32}) {
        saveBitmapFile(picture, depth, folder() + "/deep.bmp");
        const Bytes file = readBytes(folder() + "/deep.bmp");
        EXPECT_EQ(u16(file, 28), 24u);
        EXPECT_EQ(file.size(), 54u + 3 * 16);   // rows of 15 bytes padded to 16
        const QImage decoded(QString::fromStdString(folder() + "/deep.bmp"), "BMP");
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(decoded.pixel(x, y) & 0xFFFFFFu, picture.at(x, y)) << depth;
    }
}

TEST_F(ImageFileTest, ReplacesAnExistingFileWithOrdinaryPermissions)
{
    const std::string path = folder() + "/run1.bmp";
    writeText(path, "old");
    WriteImageFile(r);
    EXPECT_EQ(readBytes(path).size(), 869094u);
    EXPECT_EQ(entries(folder()), std::vector<std::string>{"run1.bmp"});
    // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
    // file must have mode 0644; a file left with the private mode 0600 of a typical temporary
    // would fail.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST_F(ImageFileTest, FileThatCannotBeCreated)
{
    const std::string plain = folder() + "/plain.txt";
    writeText(plain, "x");
    fs::create_directory(folder() + "/taken.bmp");
    // Longer than the 255 bytes that common file systems allow for a name.
    const std::string tooLong(300, 'n');
    const struct { std::string dir, name; } cases[] = {
        {folder() + "/missing/", "run1"},
        {plain + "/", "run1"},            // a file where a folder is expected
        {folder() + "/", "taken"},        // the target is a folder
        {folder() + "/", tooLong},
    };
    for (const auto& c : cases) {
        r.output.outputDir = c.dir;
        r.output.outputName = c.name;
        EXPECT_EQ(faultOf([&] { WriteImageFile(r); }), ErrImageCreate) << c.dir << c.name;
        EXPECT_TRUE(r.plot.imageBitmap.pixels.empty());
    }
    // Nothing else may be left after the four failures: no temporary file, and no "missing" folder
    // made on the way.
    EXPECT_EQ(entries(folder()), (std::vector<std::string>{"plain.txt", "taken.bmp"}));
    EXPECT_TRUE(fs::is_directory(folder() + "/taken.bmp"));
    EXPECT_EQ(readBytes(plain), Bytes{'x'});
}
