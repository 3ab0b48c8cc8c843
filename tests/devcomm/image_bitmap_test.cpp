/*
 * Checks the BMP encoder and decoder by the exact bytes of a small file, by round trips, by
 * patched headers and by exchange with ImageMagick. Pictures hold one byte per pixel, top row
 * first; Encode turns one into a complete file and Decode gives back pixels, size and depth. Set32
 * patches header fields of files the encoder made, so a refusal comes from the one change applied.
 * The last test goes through HIMAGE, whose Pixels buffer holds the file before decoding and the
 * pixels after it.
 */
#include "devcomm/BitmapImage.h"
#include "devcomm/HImage.h"

#include <gtest/gtest.h>

#include <string>

#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

Bytes Encode(const Bytes& picture, int width, int height, int depth)
{
    HSTRING pixels(0, true);
    pixels.Copy(picture.data(), unsigned(picture.size()));
    HBITSTRING out(0, true);
    EXPECT_TRUE(EncodeBitmap(&out, &pixels, width, height, depth, 128));
    return Contents(out);
}

struct Decoded {
    bool ok = false;
    Bytes pixels;
    int width = 0, height = 0, depth = 0;
};

// The pixels are copied out even when decoding fails, so a caller has to look at ok before it
// relies on them.
Decoded Decode(const Bytes& file)
{
    HBITSTRING in = BitString(file);
    HSTRING out(0, true);
    Decoded d;
    d.ok = DecodeBitmap(&in, &out, &d.width, &d.height, &d.depth);
    d.pixels = Contents(out);
    return d;
}

// Reads four bytes lowest first, as BMP stores its numbers: 46 00 00 00 in hex gives 70. The top
// byte is widened to unsigned before its shift, since a value of 0x80 or more shifted by 24 would
// not fit a signed int.
uint32_t Get32(const Bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// The counterpart of Get32, lowest byte first: uint32_t(-4) is stored as FC FF FF FF.
void Set32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace

TEST(BitmapImage, OneBitLayout)
{
    // 10 x 2: rows of 2 bytes of bits and 2 of padding, bottom row first.
    Bytes picture(20, 0x00);
    picture[0] = 0xFF;   // top left white
    picture[19] = 0xFF;  // bottom right white
    const Bytes file = Encode(picture, 10, 2, 1);
    // 70 is 14 + 40 bytes of headers, 8 of palette and two rows of 4. Another size ends the test
    // here, because the fixed offsets below could lie past the end of a shorter file.
    ASSERT_EQ(file.size(), 70u);
    EXPECT_EQ(Get32(file, 2), 70u);
    // The pixel data start after the headers and two palette entries of 4 bytes: 54 + 2 * 4 = 62.
    EXPECT_EQ(Get32(file, 10), 62u);
    EXPECT_EQ(Get32(file, 46), 2u);
    // Entry 0 is black and entry 1 white, so a set bit means a white pixel.
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 62), (Bytes{0, 0, 0, 0, 255, 255, 255, 0}));
    // The bottom row comes first: its white pixel at x = 9 is the second bit of the second byte,
    // 0x40. The top row's white pixel at x = 0 is the highest bit of the first byte, 0x80.
    EXPECT_EQ(Bytes(file.begin() + 62, file.end()), (Bytes{0x00, 0x40, 0, 0, 0x80, 0x00, 0, 0}));
    const Decoded d = Decode(file);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels, picture);
    EXPECT_EQ(d.width, 10);
    EXPECT_EQ(d.height, 2);
    EXPECT_EQ(d.depth, 1);
}

TEST(BitmapImage, RoundTripsBothDepths)
{
    // A width of 13 needs row padding at both depths: 13 bytes grow to 16 at depth 8, and 2 bytes
    // grow to 4 at depth 1.
    const Bytes grey = Gradient(13, 9);
    const Decoded g = Decode(Encode(grey, 13, 9, 8));
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.pixels, grey);
    EXPECT_EQ(g.depth, 8);
    const Decoded b = Decode(Encode(grey, 13, 9, 1));
    ASSERT_TRUE(b.ok);
    // One bit per pixel cannot carry grey levels, so the result is compared with the black and
    // white form of the input.
    EXPECT_EQ(b.pixels, Binarized(grey));
}

TEST(BitmapImage, AcceptsAndRefuses)
{
    const Bytes good1 = Encode(Binarized(Gradient(10, 3)), 10, 3, 1);
    const Bytes good8 = Encode(Gradient(5, 4), 5, 4, 8);
    // Takes the file by value, so each change works on its own copy and good1 and good8 stay
    // intact for the later cases.
    auto patched = [](Bytes b, auto change) {
        change(b);
        return b;
    };
    // Each case makes one change to a good file. A palette entry is blue, green, red and a spare
    // byte, so 54 + 4 * 9 + 2 is the red byte of entry 9; changing it alone makes that entry a
    // colour instead of a grey.
    struct Case {
        const char* name;
        Bytes file;
        bool ok;
    } cases[] = {
        {"size field 40 short", patched(good8, [](Bytes& b) { Set32(b, 2, Get32(b, 2) - 40); }), true},
        {"size field 1 short", patched(good8, [](Bytes& b) { Set32(b, 2, Get32(b, 2) - 1); }), false},
        {"colours used 0", patched(good8, [](Bytes& b) { Set32(b, 46, 0); }), true},
        {"colours used 3", patched(good8, [](Bytes& b) { Set32(b, 46, 3); }), false},
        {"palette starts with white", patched(good1, [](Bytes& b) { std::swap_ranges(&b[54], &b[58], &b[58]); }),
         false},
        {"24 bits", patched(good8, [](Bytes& b) { b[28] = 24; }), false},
        {"compressed", patched(good8, [](Bytes& b) { Set32(b, 30, 1); }), false},
        {"negative height (top row first)", patched(good8, [](Bytes& b) { Set32(b, 22, uint32_t(-4)); }), false},
        {"not BM", patched(good8, [](Bytes& b) { b[0] = 'X'; }), false},
        {"header size 108", patched(good8, [](Bytes& b) { Set32(b, 14, 108); }), false},
        {"rows past the end", Bytes(good8.begin(), good8.end() - 1), false},
        {"pixel offset inside the palette", patched(good8, [](Bytes& b) { Set32(b, 10, 54); }), false},
        {"huge width", patched(good8, [](Bytes& b) { Set32(b, 18, 0x7FFFFFFF); }), false},
        {"headers only", Bytes(good8.begin(), good8.begin() + 54), false},
        // Gradient(5, 4) uses palette entry 9 and none above 33.
        {"a colour entry a pixel uses", patched(good8, [](Bytes& b) { b[54 + 4 * 9 + 2] = 0xFF; }), false},
        {"a colour entry no pixel uses", patched(good8, [](Bytes& b) { b[54 + 4 * 200 + 2] = 0xFF; }), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.file).ok, c.ok) << c.name;
}

TEST(BitmapImage, ImageMagickReadsOurFiles)
{
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    TempDir dir;
    for (int depth : {1, 8}) {
        const int width = 27, height = 11;
        // The depth 1 picture is made black and white first, because the pixels read back are
        // compared with it directly.
        const Bytes picture = depth == 8 ? Gradient(width, height) : Binarized(Noise(width, height, 3));
        const std::string path = dir.File("ours.bmp");
        WriteFile(path, Encode(picture, width, height, depth));
        int w = 0, h = 0;
        Bytes seen;
        ASSERT_TRUE(MagickPixels(path, &w, &h, &seen)) << depth;
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        EXPECT_TRUE(seen == picture) << depth;
    }
}

TEST(BitmapImage, ImageMagicksGreyPalettesGiveTheirGreyLevelsThroughTheImageObject)
{
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    TempDir dir;
    // Even grey levels only: ImageMagick's palette lists the levels it keeps, not the ramp.
    const int width = 16, height = 8;
    Bytes picture(size_t(width) * height);
    // The 128 pixels take each even level from 0 to 254 once, so a palette index and its grey
    // level differ everywhere except at 0.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint8_t(2 * (i % 128));
    const std::string pgm = dir.File("grey.pgm"), bmp = dir.File("grey.bmp");
    WriteFile(pgm, Pgm(picture, width, height));
    const CommandResult made = RunCommand("convert '" + pgm + "' -type Palette -compress none 'BMP3:" + bmp + "'");
    ASSERT_EQ(made.status, 0) << made.output;
    const Bytes file = ReadFile(bmp);
    // Makes sure a full palette of 256 entries and some pixel data are there before the bytes
    // below are read.
    ASSERT_GT(file.size(), 54u + 1024u);
    ASSERT_EQ(file[28], 8) << "an 8-bit palette file";
    ASSERT_EQ(file[54 + 4], 2) << "entry 1 is grey level 2, not 1";

    // The pixels as ImageMagick itself reads its file back.
    int w = 0, h = 0;
    Bytes seen;
    ASSERT_TRUE(MagickPixels(bmp, &w, &h, &seen));

    HIMAGE image;
    image.Pixels.Copy(file.data(), unsigned(file.size()));
    image.F = 8;
    ASSERT_TRUE(image.Decode());
    EXPECT_EQ(image.OutputWidth, w);
    EXPECT_EQ(image.OutputHeight, h);
    // Index 1 has to come out as level 2 here; a decoder that returned the indexes themselves
    // would fail this comparison.
    EXPECT_TRUE(Contents(image.Pixels) == seen);

    // A palette of colours has no grey levels to give: refused.
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (size_t i = 0; i < picture.size(); ++i) {
        // Red repeats every 6 pixels and green and blue every 32, which gives 96 different
        // colours, few enough for an 8-bit palette. None is grey: green equals blue only if 90 +
        // 5k = 200 - 3k, which no whole k solves.
        const char colour[3] = {char(40 * (i % 6)), char(90 + 5 * (i % 32)), char(200 - 3 * (i % 32))};
        ppm.append(colour, 3);
    }
    const std::string colourPpm = dir.File("colour.ppm"), colourBmp = dir.File("colour.bmp");
    WriteFile(colourPpm, Bytes(ppm.begin(), ppm.end()));
    ASSERT_EQ(RunCommand("convert '" + colourPpm + "' -type Palette -compress none 'BMP3:" + colourBmp + "'").status,
              0);
    const Bytes colourFile = ReadFile(colourBmp);
    ASSERT_EQ(colourFile[28], 8);
    HIMAGE coloured;
    coloured.Pixels.Copy(colourFile.data(), unsigned(colourFile.size()));
    coloured.F = 8;
    EXPECT_FALSE(coloured.Decode());
    // The refused decode must leave the 8 set before the call in place.
    EXPECT_EQ(coloured.F, 8);
}
