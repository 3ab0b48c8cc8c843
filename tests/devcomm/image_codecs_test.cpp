/*
 * Checks the coded image formats: nibble differences for depth 8, run lengths for depth 1, the
 * wire form with its text header, and plain packed bits. The worked examples fix the exact bytes
 * in both directions, and the round trips then feed the encoder's output to the decoder.
 * DecodeCodedBytes and EncodeCodedBytes wrap the library's buffers in byte vectors and report
 * success through ok, which each call overwrites. WithHeader builds the input for the wire tests,
 * where the header supplies the size that the coded calls take as arguments.
 */
#include "devcomm/ImageCodecs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

// Returns whatever was written even when decoding fails; the short input and overlong run tests
// examine that partial output.
Bytes DecodeCodedBytes(const Bytes& input, int width, int height, int depth, bool* ok)
{
    HBITSTRING in = BitString(input);
    HSTRING out(0, true);
    *ok = DecodeCoded(&in, &out, width, height, depth, 0);
    return Contents(out);
}

Bytes EncodeCodedBytes(const Bytes& pixels, int width, int height, int depth, bool* ok)
{
    HSTRING in(0, true);
    Fill(&in, pixels);
    HBITSTRING out(0, true);
    *ok = EncodeCoded(&out, &in, width, height, depth, 128);
    return Contents(out);
}

// The 36-character header written field by field, so a test cannot miscount digits.
Bytes WithHeader(const char* start, int width, int height, int left, int top, int right, int bottom, int step,
                 const Bytes& body)
{
    // The starts used here have 8 characters, and seven numbers of four digits add 28, which makes
    // 36. A number above 9999 would take more digits and shift the fields after it.
    char text[64];
    std::snprintf(text, sizeof text, "%s%04d%04d%04d%04d%04d%04d%04d", start, width, height, left, top, right, bottom,
                  step);
    Bytes b(text, text + std::strlen(text));
    // The body is appended as bytes, not printed with the text, because it may contain zeros that
    // would end a string.
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

}  // namespace

// Codes are half bytes, high half first. 1 to 7 add that much to the previous pixel, 9 to F
// subtract 7 to 1, and 8 announces a full value in the next two codes. In the last example 10 to
// 12 is the code 2, but 12 to 3 is -9, out of reach of a single code, so 3 is written as 8 0 3.
TEST(NibbleDelta, WorkedExamples)
{
    bool ok = false;
    // Escape 8 sets 0xA0, then +1.
    EXPECT_EQ(DecodeCodedBytes({0x8A, 0x01}, 2, 1, 8, &ok), (Bytes{0xA0, 0xA1}));
    EXPECT_TRUE(ok);
    // From 3: code F (-1) gives 2, then code 9 (-7) gives 251.
    EXPECT_EQ(DecodeCodedBytes({0x80, 0x3F, 0x90}, 3, 1, 8, &ok), (Bytes{3, 2, 251}));
    EXPECT_TRUE(ok);
    // The pixels 10, 12, 3: every code, the padding 8 and CR LF.
    EXPECT_EQ(EncodeCodedBytes({10, 12, 3}, 3, 1, 8, &ok), (Bytes{0x80, 0xA2, 0x80, 0x38, 0x0D, 0x0A}));
    EXPECT_TRUE(ok);
}

TEST(NibbleDelta, RoundTripsEveryStepSize)
{
    // The "steps of -8..8" case moves by 7 and by 8 in both directions, on either side of the
    // largest step a single code can carry. In "wrap", neighbours such as 0 and 255 lie far apart
    // as numbers but one step apart modulo 256.
    struct Case {
        const char* name;
        Bytes pixels;
        int width, height;
    } cases[] = {
        {"gradient", Gradient(37, 23), 37, 23},
        {"noise", Noise(64, 31, 5), 64, 31},
        {"one pixel", {0xFF}, 1, 1},
        {"steps of -8..8", {100, 108, 100, 93, 100, 107, 114, 106, 98, 99, 99}, 11, 1},
        {"wrap", {0, 255, 1, 254, 0, 7, 0, 249}, 8, 1},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const Bytes code = EncodeCodedBytes(c.pixels, c.width, c.height, 8, &ok);
        ASSERT_TRUE(ok) << c.name;
        // Guards the two reads from the end of the code that follow.
        ASSERT_GE(code.size(), 2u);
        EXPECT_EQ(code[code.size() - 2], 0x0D) << c.name;
        EXPECT_EQ(code.back(), 0x0A) << c.name;
        EXPECT_EQ(DecodeCodedBytes(code, c.width, c.height, 8, &ok), c.pixels) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }
}

TEST(NibbleDelta, ShortInputFailsWithPartialOutput)
{
    bool ok = true;
    // Three pixels asked, the escape of the third has no value codes.
    const Bytes out = DecodeCodedBytes({0x80, 0xA2, 0x80}, 3, 1, 8, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(out, (Bytes{10, 12}));
}

// Runs alternate in colour, beginning with white unless the first byte is the marker 1. A byte
// gives the length of its run, and 0 stands for 255 pixels after which the colour stays the same,
// so 300 white pixels are 0, 45 because 255 + 45 = 300.
TEST(RunLength, WorkedExamples)
{
    bool ok = false;
    // Marker, three black, two white.
    EXPECT_EQ(DecodeCodedBytes({1, 3, 2}, 5, 1, 1, &ok), (Bytes{0, 0, 0, 0xFF, 0xFF}));
    EXPECT_TRUE(ok);
    // 0 is 255 white with no change; then one more white.
    EXPECT_EQ(DecodeCodedBytes({0, 1}, 256, 1, 1, &ok), Bytes(256, 0xFF));
    EXPECT_TRUE(ok);

    Bytes white300(300, 0xFF);
    EXPECT_EQ(EncodeCodedBytes(white300, 300, 1, 1, &ok), (Bytes{0, 45}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(EncodeCodedBytes({0, 0, 0xFF, 0xFF, 0xFF}, 5, 1, 1, &ok), (Bytes{1, 2, 3}));
    EXPECT_TRUE(ok);
}

TEST(RunLength, RoundTripsOrRefuses)
{
    struct Case {
        const char* name;
        Bytes pixels;
        int width, height;
        // False where the encoder has to refuse. A single white pixel at the start would need a
        // first byte of 1, which the decoder takes as the marker for black: 1, 2 would read as two
        // black pixels. A single black pixel first is fine, as 1, 1, 2.
        bool encodes;
    } cases[] = {
        {"noise",
         [] {
             Bytes p = BinaryNoise(53, 17, 3, 50);
             p[0] = 0x00;  // a lone white pixel first cannot be coded
             return p;
         }(),
         53, 17, true},
        {"checkerboard", Checkerboard(40, 40, 1), 40, 40, true},
        {"black first", Binarized(Gradient(30, 9)), 30, 9, true},
        {"runs of 255, 256, 510",
         [] {
             // The lengths surround the limit of one byte: 255 fits in one, 256 needs 0 and 1, and
             // 510 needs 0 and 255. With the last 2 pixels they add up to the width of 1023.
             Bytes p(255, 0xFF);
             p.insert(p.end(), 256, 0x00);
             p.insert(p.end(), 510, 0xFF);
             p.insert(p.end(), 2, 0x00);
             return p;
         }(),
         1023, 1, true},
        {"grey levels around the threshold", {127, 128, 128, 0, 255, 129}, 6, 1, true},
        {"a lone white pixel first", {0xFF, 0x00, 0x00}, 3, 1, false},
        {"a lone black pixel first", {0x00, 0xFF, 0xFF}, 3, 1, true},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const Bytes code = EncodeCodedBytes(c.pixels, c.width, c.height, 1, &ok);
        ASSERT_EQ(ok, c.encodes) << c.name;
        if (!c.encodes) continue;
        // Compared with the black and white form, since the grey levels of the input do not
        // survive at depth 1.
        EXPECT_EQ(DecodeCodedBytes(code, c.width, c.height, 1, &ok), Binarized(c.pixels)) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }
}

TEST(RunLength, OverlongRunFailsTheSizeCheck)
{
    bool ok = true;
    // The single run is 5 white pixels for an image of 3.
    const Bytes out = DecodeCodedBytes({5}, 3, 1, 1, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(out.size(), 5u);  // written whole, then refused
}

TEST(Coded, RefusesBadArguments)
{
    // The value is not reset between the calls, because each helper call stores its own result in
    // it.
    bool ok = true;
    DecodeCodedBytes({1, 2}, 0, 1, 1, &ok);
    EXPECT_FALSE(ok);
    DecodeCodedBytes({}, 1, 1, 8, &ok);
    EXPECT_FALSE(ok);
    DecodeCodedBytes({0x11}, 2, 1, 4, &ok);
    EXPECT_FALSE(ok);
    // 65536 * 65536 is 2 to the power 32, which would become 0 in 32-bit arithmetic and pass for a
    // tiny image.
    DecodeCodedBytes({0x11}, 65536, 65536, 8, &ok);  // 4 Gi pixels: refused before allocation
    EXPECT_FALSE(ok);
    EncodeCodedBytes({1, 2, 3}, 2, 2, 8, &ok);  // pixel count differs
    EXPECT_FALSE(ok);
    // Here the pixel count matches, so the depth of 2 is the reason for the refusal; the depths
    // used are 1 and 8.
    EncodeCodedBytes({1, 2, 3, 4}, 2, 2, 2, &ok);
    EXPECT_FALSE(ok);
}

// T in the start of the header marks coded data and U uncoded data. Uncoded data may be longer
// than the image needs, as with the extra 9 in "uncoded 8", but not shorter. At depth 1 each row
// starts on a new byte: 10 pixels take 2 bytes, and the low 6 bits of the second are padding.
TEST(WireImage, ReadsEachForm)
{
    struct Case {
        const char* name;
        Bytes data;
        bool ok;
        Bytes pixels;
        bool coded;
        int width, height, depth;
    } cases[] = {
        {"coded 8", WithHeader("]!!)8bT(", 2, 1, 0, 0, 1, 0, 1, {0x8A, 0x01}), true, {0xA0, 0xA1}, true, 2, 1, 8},
        {"coded 1", WithHeader("]!!)1bT(", 5, 1, 0, 0, 4, 0, 1, {1, 3, 2}), true, {0, 0, 0, 0xFF, 0xFF}, true, 5, 1, 1},
        {"uncoded 8", WithHeader("]!!)8bU(", 2, 2, 0, 0, 1, 1, 1, {1, 2, 3, 4, 9}), true, {1, 2, 3, 4}, false, 2, 2, 8},
        {"uncoded 1, rows padded",
         WithHeader("]!!)1bU(", 10, 2, 0, 0, 9, 1, 1, {0xFF, 0xC0, 0x00, 0x40}),
         true,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF},
         false,
         10,
         2,
         1},
        {"uncoded 8, short", WithHeader("]!!)8bU(", 2, 2, 0, 0, 1, 1, 1, {1, 2, 3}), false, {}, false, 2, 2, 8},
        {"width 2048", WithHeader("]!!)8bU(", 2048, 1, 0, 0, 2047, 0, 1, Bytes(2048, 7)), true, Bytes(2048, 7), false,
         2048, 1, 8},
        {"width 2049", WithHeader("]!!)8bU(", 2049, 1, 0, 0, 2048, 0, 1, Bytes(2049, 7)), false, {}, false, 0, 0, 0},
        {"letter among the digits",
         [] {
             Bytes b = WithHeader("]!!)8bU(", 2, 1, 0, 0, 1, 0, 1, {1, 2});
             // Index 35 is the last of the 36 header characters, so the check has to reach the
             // final digit.
             b[35] = 'x';
             return b;
         }(),
         false,
         {},
         false,
         0,
         0,
         0},
        {"depth 4", WithHeader("]!!)4bU(", 2, 1, 0, 0, 1, 0, 1, {1, 2}), false, {}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        HBITSTRING in = BitString(c.data);
        HSTRING out(0, true);
        bool coded = false;
        int width = 0, height = 0, depth = 0, l, t, r, b, s;
        const bool ok = DecodeWireImage(&in, &out, &coded, &width, &height, &depth, &l, &t, &r, &b, &s);
        ASSERT_EQ(ok, c.ok) << c.name;
        // A refused case ends here, so the size and pixel values in its table row are not
        // compared.
        if (!ok) continue;
        EXPECT_EQ(Contents(out), c.pixels) << c.name;
        EXPECT_EQ(coded, c.coded) << c.name;
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
        EXPECT_EQ(depth, c.depth) << c.name;
    }
}

TEST(WireImage, WithoutHeaderUsesTheGivenSize)
{
    Bytes code = {1, 3, 2};
    code.resize(40, 0);  // long enough to be looked at; the runs past 5 pixels are not read
    HBITSTRING in = BitString(code);
    HSTRING out(0, true);
    bool coded = false;
    // Without a header these three are input: they give the size and depth to decode with. The
    // later calls pass the same variables and rely on them still holding 5, 1 and 1.
    int width = 5, height = 1, depth = 1, l, t, r, b, s;
    ASSERT_TRUE(DecodeWireImage(&in, &out, &coded, &width, &height, &depth, &l, &t, &r, &b, &s));
    EXPECT_EQ(Contents(out), (Bytes{0, 0, 0, 0xFF, 0xFF}));

    // Shorter than a header: still the code of a small image.
    HBITSTRING shortInput = BitString({1, 3, 2});
    ASSERT_TRUE(DecodeWireImage(&shortInput, &out, &coded, &width, &height, &depth, &l, &t, &r, &b, &s));
    EXPECT_EQ(Contents(out), (Bytes{0, 0, 0, 0xFF, 0xFF}));
    // A header cut short is not.
    HBITSTRING cutHeader = BitString({']', '!', '!', ')', '8', 'b', 'U', '(', '0', '0'});
    EXPECT_FALSE(DecodeWireImage(&cutHeader, &out, &coded, &width, &height, &depth, &l, &t, &r, &b, &s));
}

TEST(PackedBits, TenPixelRowsTakeTwoBytes)
{
    HSTRING pixels(0, true);
    Bytes p(20, 0x00);
    // Pixel 9 is the last of the first row and pixel 10 the first of the second. They become 0x40
    // in byte 1 and 0x80 in byte 2, which shows that the second row starts on a new byte.
    p[0] = p[9] = p[10] = 0xFF;
    Fill(&pixels, p);
    HSTRING packed(0, true);
    ASSERT_TRUE(image_codec::PackBits(&pixels, 10, 2, 128, true, &packed));
    EXPECT_EQ(Contents(packed), (Bytes{0x80, 0x40, 0x80, 0x00}));

    // A bit missing at the end gives the chosen value, or stops the output.
    HSTRING out(0, true);
    // Three of the four packed bytes are passed, so the last two pixels, 18 and 19, have no bits.
    // The 0 given for missing bits makes them black, as they were in p.
    ASSERT_TRUE(image_codec::UnpackBits(packed.Buffer, 3, 0, 10, 2, 0xFF, 0x00, 0, &out));
    Bytes expected = p;
    EXPECT_EQ(Contents(out), expected);
    EXPECT_FALSE(image_codec::UnpackBits(packed.Buffer, 3, 0, 10, 2, 0xFF, 0x00, -1, &out));
    // 18 is the full first row of 10 plus the 8 pixels of the third byte. It also shows that the
    // call replaced the 20 pixels left by the one before instead of adding to them.
    EXPECT_EQ(out.Length, 18u);  // stopped at the first missing bit
}
