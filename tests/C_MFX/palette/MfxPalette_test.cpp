#include "C_MFX/palette/MfxPalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

using Colour = std::tuple<int, int, int>;

// A bottom-up image of the given depth: rows padded to 4 bytes, the padding
// filled with 0xAB so that a reader that takes it for pixels shows.
struct Image {
    BITMAPINFOHEADER header{};
    std::vector<BYTE> bits;
};

Image MakeImage(int bitCount, int width, int height, const std::vector<Colour>& pixels)
{
    Image image;
    image.header.biSize = sizeof(BITMAPINFOHEADER);
    image.header.biWidth = width;
    image.header.biHeight = height;
    image.header.biPlanes = 1;
    image.header.biBitCount = static_cast<WORD>(bitCount);
    const size_t rowBytes = ((size_t(width) * bitCount + 31) / 32) * 4;
    image.bits.assign(rowBytes * height, 0xAB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto [r, g, b] = pixels[size_t(y) * width + x];
            BYTE* p = image.bits.data() + rowBytes * y + size_t(x) * bitCount / 8;
            if (bitCount == 24) {
                p[0] = BYTE(b), p[1] = BYTE(g), p[2] = BYTE(r);
            } else if (bitCount == 32) {
                p[0] = BYTE(b), p[1] = BYTE(g), p[2] = BYTE(r), p[3] = 0;
            } else {
                const WORD w = WORD(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                p[0] = BYTE(w), p[1] = BYTE(w >> 8);
            }
        }
    return image;
}

std::vector<Colour> Entries(const CMfxPalette& palette)
{
    std::vector<PALETTEENTRY> raw(palette.GetEntryCount());
    EXPECT_EQ(palette.GetPaletteEntries(0, UINT(raw.size()), raw.data()), raw.size());
    std::vector<Colour> out;
    for (const PALETTEENTRY& e : raw)
        out.emplace_back(e.peRed, e.peGreen, e.peBlue);
    return out;
}

std::vector<Colour> Quantised(const Image& image, UINT maxColors, UINT colorBits = 8)
{
    CMfxPalette palette;
    EXPECT_TRUE(palette.CreateOctreePalette(&image.header, image.bits.data(), maxColors, colorBits));
    return Entries(palette);
}

// The depth-first order of the tree: by red's top bit, then green's, then blue's,
// bit by bit down, which for distinct colours at full resolution is the order of
// the bits interleaved.
uint32_t TreeOrder(const Colour& c)
{
    const auto [r, g, b] = c;
    uint32_t key = 0;
    for (int bit = 7; bit >= 0; --bit)
        key = key << 3 | ((r >> bit) & 1) << 2 | ((g >> bit) & 1) << 1 | ((b >> bit) & 1);
    return key;
}

}  // namespace

TEST(MfxPalette, ImagesWithNoMoreColoursThanAskedKeepThemExactly)
{
    std::mt19937 random(7);
    struct Case {
        int bitCount, width, height;
        UINT colours, maxColors;
    } cases[] = {
        {24, 3, 2, 3, 236},  // rows of 12 bytes, 9 of them pixels
        {24, 17, 9, 40, 40}, {32, 16, 15, 236, 236}, {24, 31, 31, 236, 236}, {24, 5, 5, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitCount << "-bit, " << c.colours << " colours");
        std::set<Colour> distinct;
        while (distinct.size() < c.colours)
            distinct.insert({int(random() & 0xFF), int(random() & 0xFF), int(random() & 0xFF)});
        std::vector<Colour> used(distinct.begin(), distinct.end());
        std::vector<Colour> pixels;
        for (int i = 0; i < c.width * c.height; ++i)
            pixels.push_back(used[size_t(i) % used.size()]);
        ASSERT_GE(pixels.size(), used.size());

        std::vector<Colour> entries = Quantised(MakeImage(c.bitCount, c.width, c.height, pixels), c.maxColors);
        std::sort(used.begin(), used.end(),
                  [](const Colour& a, const Colour& b) { return TreeOrder(a) < TreeOrder(b); });
        EXPECT_EQ(entries, used);
    }
}

TEST(MfxPalette, ManyColoursAreReducedToAtMostTheAskedNumberOfCloseOnes)
{
    // A smooth 64 x 64 field of 4096 colours.
    std::vector<Colour> pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            pixels.emplace_back(x * 4, y * 4, (x + y) * 2);
    const Image image = MakeImage(24, 64, 64, pixels);
    CMfxPalette palette;
    ASSERT_TRUE(palette.CreateOctreePalette(&image.header, image.bits.data(), 236, 8));
    EXPECT_LE(palette.GetEntryCount(), 236u);
    EXPECT_GT(palette.GetEntryCount(), 100u);

    // Every pixel finds an entry near it: the merged leaves hold averages of
    // neighbouring colours, not arbitrary ones.
    double total = 0;
    int worst = 0;
    PALETTEENTRY e{};
    for (const auto& [r, g, b] : pixels) {
        const UINT index = palette.GetNearestPaletteIndex(RGB(BYTE(r), BYTE(g), BYTE(b)));
        ASSERT_EQ(palette.GetPaletteEntries(index, 1, &e), 1u);
        const int d = std::max({std::abs(e.peRed - r), std::abs(e.peGreen - g), std::abs(e.peBlue - b)});
        worst = std::max(worst, d);
        total += d;
    }
    EXPECT_LT(total / double(pixels.size()), 12.0);
    EXPECT_LE(worst, 40);
}

TEST(MfxPalette, LeavesAverageTheirPixelsAndPixelFormatsAreRead)
{
    // (255, 0, 0) and (254, 0, 0) merged into one leaf: the integer average.
    EXPECT_EQ(Quantised(MakeImage(24, 2, 1, {{255, 0, 0}, {254, 0, 0}}), 1), std::vector<Colour>({{254, 0, 0}}));
    // A coarse tree separates colours only by their top bits.
    EXPECT_EQ(Quantised(MakeImage(24, 2, 1, {{0x80, 0, 0}, {0xBF, 0, 0}}), 236, 1),
              std::vector<Colour>({{0x9F, 0, 0}}));
    // 16-bit 5-5-5: 0x7FFF is (248, 248, 248).
    Image white16 = MakeImage(16, 1, 1, {{0, 0, 0}});
    white16.bits[0] = 0xFF, white16.bits[1] = 0x7F;
    EXPECT_EQ(Quantised(white16, 236), std::vector<Colour>({{248, 248, 248}}));
    // 32-bit pixels are 0x00RRGGBB words.
    EXPECT_EQ(Quantised(MakeImage(32, 2, 1, {{1, 2, 3}, {1, 2, 3}}), 236), std::vector<Colour>({{1, 2, 3}}));
    // All black: one entry.
    EXPECT_EQ(Quantised(MakeImage(24, 4, 4, std::vector<Colour>(16, {0, 0, 0})), 236),
              std::vector<Colour>({{0, 0, 0}}));
    // A top-down image (negative height) has the same pixels.
    Image topDown = MakeImage(24, 2, 2, {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}});
    topDown.header.biHeight = -2;
    EXPECT_EQ(Quantised(topDown, 236).size(), 4u);
}

TEST(MfxPalette, RefusedRequestsMakeNoPalette)
{
    const Image image = MakeImage(24, 2, 2, std::vector<Colour>(4, {9, 9, 9}));
    Image eightBit = image;
    eightBit.header.biBitCount = 8;
    Image empty = image;
    empty.header.biHeight = 0;
    struct Case {
        const char* name;
        const Image* image;
        UINT maxColors, colorBits;
    } cases[] = {
        {"8-bit pixels", &eightBit, 236, 8},
        {"colour resolution 9", &image, 236, 9},
        {"no colour asked for", &image, 0, 8},
        {"no rows", &empty, 236, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMfxPalette palette;
        EXPECT_FALSE(palette.CreateOctreePalette(&c.image->header, c.image->bits.data(), c.maxColors, c.colorBits));
        EXPECT_EQ(palette.GetHandle(), nullptr);
        EXPECT_EQ(palette.GetEntryCount(), 0u);
    }
}

TEST(MfxPalette, BasicOperations)
{
    CMfxPalette palette;
    EXPECT_EQ(palette.GetNearestPaletteIndex(RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_FALSE(palette.CreatePalette({}));
    const PALETTEENTRY entries[] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {250, 0, 0, 0}, {0, 0, 255, 0}};
    ASSERT_TRUE(palette.CreatePalette(entries));
    EXPECT_NE(palette.GetHandle(), nullptr);
    EXPECT_EQ(palette.GetNearestPaletteIndex(RGB(200, 10, 10)), 2u);
    EXPECT_EQ(palette.GetNearestPaletteIndex(RGB(0, 0, 200)), 3u);
    PALETTEENTRY out[4]{};
    EXPECT_EQ(palette.GetPaletteEntries(2, 5, out), 2u);
    EXPECT_EQ(out[1].peBlue, 255);
    EXPECT_EQ(palette.GetPaletteEntries(4, 1, out), 0u);
    EXPECT_TRUE(palette.IsKindOf(ORV_RUNTIME_CLASS(CMfxPalette)));
    EXPECT_TRUE(palette.DeleteObject());
    EXPECT_EQ(palette.GetHandle(), nullptr);
    EXPECT_FALSE(palette.DeleteObject());
}
