/*
 * Exercises the JPEG codec through strings that hold raw 8-bit grey pixels before compression and
 * a JPEG stream afterwards. Gradient supplies smooth pictures and Jpeg compresses them, while
 * ForeignJpeg calls libjpeg directly for colour inputs. The tests check sizes and pixel error on
 * the way back, then refusals, clamping and damaged streams. Both codec calls replace the string's
 * contents in place, so a test that needs the earlier bytes keeps its own copy. The last test
 * passes a file to ImageMagick, so that a reader outside the codec judges the stream.
 */
#include "strings/JpegCodec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "strings/Compression.h"
#include "strings/HString.h"
#include "tests/strings/CodecBytes.h"
#include "tests/strings/OutsideTool.h"

namespace {

using codec_bytes::Bytes;
using codec_bytes::Contents;
using codec_bytes::Make;
namespace tool = outside_tool;

// Averages a horizontal and a vertical ramp in integer arithmetic, so neighbouring pixels differ
// little and JPEG loss stays small. For 333 x 201 the last pixel is (332 * 255 / 333 + 200 * 255 /
// 201) / 2 = (254 + 253) / 2 = 253.
Bytes Gradient(int width, int height)
{
    Bytes image(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image[size_t(y) * width + x] = uint8_t((x * 255 / width + y * 255 / height) / 2);
    return image;
}

// Uses EXPECT because a fatal ASSERT cannot return from a function with a result. After a failure
// the caller still gets whatever the string holds.
Bytes Jpeg(const Bytes& pixels, int width, int height, int quality = 80, int method = 3)
{
    HSTRING s = Make(pixels);
    EXPECT_TRUE(JpegCompress(&s, width, height, quality, method, 0));
    return Contents(s);
}

// A stream in another colour space, written by the library directly (a peer writer).
Bytes ForeignJpeg(J_COLOR_SPACE space, int components, int width, int height, const std::vector<uint8_t>& pixel)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error handler must be in place before jpeg_create_compress, which may already report
    // through it. The standard handler ends the process on a fatal error.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the output itself and leaves it to the
    // caller to free.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = components;
    c.in_color_space = space;
    // The defaults depend on in_color_space, which must therefore be set first. They also reset
    // the quality, so jpeg_set_quality has to follow.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(width) * components);
    for (int x = 0; x < width; ++x)
        std::copy(pixel.begin(), pixel.end(), row.begin() + size_t(x) * components);
    // The same row is written for each line. The library expects exactly image_height lines before
    // jpeg_finish_compress.
    for (int y = 0; y < height; ++y) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // The pointer and size are final only after jpeg_finish_compress, and the bytes must be copied
    // before the buffer is freed.
    Bytes stream(out, out + size);
    std::free(out);
    return stream;
}

TEST(JpegCodec, FlatImageRoundTripsWithItsSize)
{
    // JPEG subtracts 128 from each sample, so a picture of 0x80 has only zero coefficients.
    // Quantizing loses nothing, which is why this test can ask for exact equality.
    const Bytes flat(480 * 640, 0x80);
    const Bytes stream = Jpeg(flat, 480, 640);
    ASSERT_GE(stream.size(), 4u);
    EXPECT_LT(stream.size(), 20000u);
    EXPECT_EQ(stream[0], 0xFF);
    EXPECT_EQ(stream[1], 0xD8);
    HSTRING s = Make(stream);
    // Starting at -1 shows that the call itself stores both sizes.
    int width = -1, height = -1;
    ASSERT_TRUE(JpegDecompress(&s, 3, &width, &height, false));
    EXPECT_EQ(width, 480);
    EXPECT_EQ(height, 640);
    EXPECT_EQ(Contents(s), flat);
}

TEST(JpegCodec, PixelsApproximateTheInputForEachMethod)
{
    // 333 is 41 * 8 + 5 and 201 is 25 * 8 + 1, so the decoder must drop the padding of the last
    // blocks in both directions.
    const Bytes image = Gradient(333, 201);  // sizes that are no multiple of the blocks
    for (int method : {3, 4, 5}) {
        SCOPED_TRACE(method);
        HSTRING s = Make(Jpeg(image, 333, 201, 90, method));
        int width = 0, height = 0;
        ASSERT_TRUE(JpegDecompress(&s, method, &width, &height, method == 4));
        // Must be fatal: the loop below indexes the buffer up to the image's size.
        ASSERT_EQ(s.Length, image.size());
        int worst = 0;
        for (size_t i = 0; i < image.size(); ++i)
            worst = std::max(worst, std::abs(int(s.Buffer[i]) - int(image[i])));
        EXPECT_LE(worst, 6);
    }
    EXPECT_EQ(Jpeg(image, 333, 201, 90, 5), Jpeg(image, 333, 201, 90, 3));
}

TEST(JpegCodec, RefusalsKeepThePixels)
{
    const Bytes image = Gradient(64, 64);
    struct Case {
        const char* name;
        int width, height, method;
    };
    // The picture has 64 * 64 = 4096 pixels, and the first case asks for 64 * 65 = 4160.
    for (const Case& c : {Case{"too few pixels", 64, 65, 3}, Case{"method 2", 64, 64, 2}, Case{"method 6", 64, 64, 6},
                          Case{"zero width", 0, 64, 3}, Case{"negative height", 64, -1, 3}}) {
        HSTRING s = Make(image);
        EXPECT_FALSE(JpegCompress(&s, c.width, c.height, 80, c.method, 0)) << c.name;
        EXPECT_EQ(Contents(s), image) << c.name;
    }

    // Noise at full quality makes a stream of more than the 1 MB output block.
    std::mt19937 rng(4);
    // 1,440,000 pixels against a block of 1,048,576 bytes.
    Bytes noise(1200 * 1200);
    for (auto& p : noise)
        p = uint8_t(rng());
    HSTRING big = Make(noise);
    EXPECT_FALSE(JpegCompress(&big, 1200, 1200, 100, 3, 0));
    EXPECT_EQ(Contents(big), noise);

    // Sixteen characters are enough for 4 x 4 pixels, so the refusal cannot come from a short
    // input.
    HSTRING readOnly("0123456789abcdef", false, true);
    EXPECT_FALSE(JpegCompress(&readOnly, 4, 4, 80, 3, 0));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(readOnly.Buffer)), "0123456789abcdef");
}

TEST(JpegCodec, QualityAndSmoothingAreClamped)
{
    const Bytes image = Gradient(48, 32);
    HSTRING high = Make(image), clampedHigh = Make(image);
    ASSERT_TRUE(JpegCompress(&high, 48, 32, 100, 3, 100));
    ASSERT_TRUE(JpegCompress(&clampedHigh, 48, 32, 250, 3, 900));
    EXPECT_EQ(Contents(high), Contents(clampedHigh));
    HSTRING low = Make(image), clampedLow = Make(image);
    ASSERT_TRUE(JpegCompress(&low, 48, 32, 0, 3, 0));
    ASSERT_TRUE(JpegCompress(&clampedLow, 48, 32, -5, 3, -5));
    EXPECT_EQ(Contents(low), Contents(clampedLow));
}

TEST(JpegCodec, CutAndEmptyStreams)
{
    const Bytes image = Gradient(160, 160);
    const Bytes stream = Jpeg(image, 160, 160);
    HSTRING cut = Make(Bytes(stream.begin(), stream.begin() + stream.size() / 2));
    int width = 0, height = 0;
    EXPECT_TRUE(JpegDecompress(&cut, 3, &width, &height, false)) << "premature end is a warning";
    EXPECT_EQ(cut.Length, 160u * 160);
    EXPECT_EQ(width, 160);

    HSTRING empty(10, true);
    EXPECT_FALSE(JpegDecompress(&empty, 3, &width, &height, false));
    // The width was 160 after the cut stream, so 0 here shows that a failed call resets it.
    EXPECT_EQ(width, 0);
    HSTRING headerOnly = Make(Bytes(stream.begin(), stream.begin() + 2));
    EXPECT_FALSE(JpegDecompress(&headerOnly, 3, &width, &height, false));
    HSTRING notJpeg("this is no JPEG stream", true, false);
    EXPECT_FALSE(JpegDecompress(&notJpeg, 3, &width, &height, false));
    HSTRING wrongMethod = Make(stream);
    EXPECT_FALSE(JpegDecompress(&wrongMethod, 6, &width, &height, false));
    EXPECT_EQ(Contents(wrongMethod), stream) << "an unknown method leaves the data";

    std::mt19937 rng(9);
    for (int trial = 0; trial < 150; ++trial) {
        Bytes garbled = stream;
        // The XOR value lies between 1 and 255, never 0, so each hit changes its byte.
        for (int k = 0; k < 3; ++k)
            garbled[rng() % garbled.size()] ^= uint8_t(1 + rng() % 255);
        HSTRING s = Make(garbled);
        if (JpegDecompress(&s, 3, &width, &height, trial % 2 == 0)) {
            EXPECT_EQ(s.Length, unsigned(width * height));
        }
    }
}

TEST(JpegCodec, AbsurdImageSizeIsRefusedBeforeDecoding)
{
    Bytes stream = Jpeg(Gradient(16, 16), 16, 16);
    // The frame header: FF C0, length, precision, height, width.
    size_t sof = 2;
    // The search starts behind the two-byte start marker. From the FF at sof, the height is at
    // offsets 5 and 6 and the width at 7 and 8, high byte first: 60000 is stored as EA 60.
    while (sof + 1 < stream.size() && !(stream[sof] == 0xFF && stream[sof + 1] == 0xC0))
        ++sof;
    ASSERT_LT(sof + 9, stream.size());
    stream[sof + 5] = 60000 >> 8;
    stream[sof + 6] = 60000 & 0xFF;
    stream[sof + 7] = 60000 >> 8;
    stream[sof + 8] = 60000 & 0xFF;
    HSTRING s = Make(stream);
    int width = 0, height = 0;
    EXPECT_FALSE(JpegDecompress(&s, 3, &width, &height, false));
    EXPECT_LT(s.MaximumSize(), 1u << 20) << "nothing of the image's size was allocated";
}

TEST(JpegCodec, OtherColourSpacesDecodeToGrey)
{
    struct Case {
        const char* name;
        J_COLOR_SPACE space;
        std::vector<uint8_t> pixel;
        int grey;
    };
    // Grey is 0.299 R + 0.587 G + 0.114 B, so pure red gives 76. The inverted cyan pixel means R =
    // 0 and G = B = 255, which gives 0.701 * 255, about 179.
    const Case cases[] = {
        {"RGB red", JCS_RGB, {255, 0, 0}, 76},
        {"RGB mid grey", JCS_RGB, {128, 128, 128}, 128},
        {"CMYK (Adobe, inverted): cyan ink only", JCS_CMYK, {0, 255, 255, 255}, 179},
        {"CMYK (Adobe, inverted): no ink", JCS_CMYK, {255, 255, 255, 255}, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HSTRING s = Make(ForeignJpeg(c.space, int(c.pixel.size()), 40, 24, c.pixel));
        int width = 0, height = 0;
        ASSERT_TRUE(JpegDecompress(&s, 3, &width, &height, false));
        EXPECT_EQ(width, 40);
        EXPECT_EQ(height, 24);
        ASSERT_EQ(s.Length, 40u * 24) << "one byte per pixel, whatever the components";
        EXPECT_NEAR(s.Buffer[s.Length / 2], c.grey, 4);
    }
}

TEST(JpegCodec, OutsideReaderSeesA480By640GreyJpeg)
{
    if (!tool::Available("identify")) GTEST_SKIP() << "ImageMagick is not installed";
    tool::ScratchFolder scratch;
    ASSERT_TRUE(scratch.Ok());
    HSTRING image = Make(Gradient(480, 640));
    ASSERT_TRUE(CompressString(&image, COMPRESSION_JPEG_SLOW_DCT));  // the defaults: 480 x 640
    const std::string path = scratch.File("image.jpg");
    tool::WriteFile(path, Contents(image));
    std::string report;
    ASSERT_TRUE(tool::Capture("identify -format '%m %wx%h %[colorspace]' '" + path + "'", &report));
    EXPECT_EQ(report, "JPEG 480x640 Gray");
}

}  // namespace
