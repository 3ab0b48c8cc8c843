// The image object: decoding every encoding into one byte per pixel and encoding
// back, with the outside readers for the files it writes.
#include "devcomm/HImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "devcomm/BitmapImage.h"
#include "devcomm/ImageCodecs.h"
#include "devcomm/TiffImage.h"
#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

// Each row tells a test how to judge the pixels that come back from a format: `oneBit` compares
// them with the binarised picture, `lossy` allows a mean difference below 6.0, and with neither
// flag they must be identical. Setting `lossy` makes the round-trip test ignore `oneBit`.
struct Encoding {
    int format;
    const char* name;
    bool oneBit;  // the pixels come back binarised
    bool lossy;
};

// Formats 0 to 9, the whole range Encode accepts; 10 and -1 are refused further down. Both the
// round-trip test and the truncation test walk this table, so a new row is held to both.
constexpr Encoding kEncodings[] = {
    {0, "coded", false, false},      {1, "TIFF 1 bit", true, false},  {2, "TIFF Group 4", true, false},
    {3, "TIFF 8 bit", false, false}, {4, "packed bits", true, false}, {5, "one byte per pixel", false, false},
    {6, "JPEG", false, true},        {7, "run-length", true, false},  {8, "bitmap", false, false},
    {9, "deflate", false, false},
};

// Mean absolute difference per pixel.
double Distance(const Bytes& a, const Bytes& b)
{
    // For {10, 20} against {13, 19} the sum is 3 + 1 and the result 4 / 2 = 2.0.
    double sum = 0;
    // `b` is indexed by the size of `a`, so it must be at least as long. Callers assert equal
    // sizes before they compare with the original picture.
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    // An empty `a` would give 0.0 / 0.0, a NaN, which fails every EXPECT_LT instead of passing as
    // a perfect match.
    return sum / double(a.size());
}

}  // namespace

// Runs each format through Encode and Decode on one object, checking that F follows the stored
// form: 5, then the format, then 5 again. Width 10 leaves 6 spare bits in a packed row and 37
// leaves 3, while 64 fills its bytes exactly.
TEST(ImageObject, EveryEncodingRoundTripsOrFails)
{
    // Sizes that need row padding everywhere; a picture that does not start
    // with a lone white pixel, so that run-length can code it.
    for (const int width : {10, 37, 64}) {
        const int height = 9;
        Bytes picture = Gradient(width, height);
        picture[0] = picture[1] = 0;
        for (const Encoding& e : kEncodings) {
            HIMAGE image(picture.data(), width, height);
            // An image built from plain pixels starts as F 5, the only state from which Encode
            // works.
            ASSERT_EQ(image.F, 5);
            ASSERT_TRUE(image.Encode(e.format)) << e.name << " " << width;
            EXPECT_EQ(image.F, e.format) << e.name;
            // Format 5 is the form the image already has, so its bytes stay as they were. For the
            // others, changed bytes prove that Encode did more than set F.
            if (e.format != 5) {
                EXPECT_FALSE(Contents(image.Pixels) == picture) << e.name;
            }
            ASSERT_TRUE(image.Decode()) << e.name << " " << width;
            EXPECT_EQ(image.F, 5) << e.name;
            EXPECT_EQ(image.OutputWidth, width) << e.name;
            EXPECT_EQ(image.OutputHeight, height) << e.name;
            const Bytes back = Contents(image.Pixels);
            // This has to stop the test on a mismatch, because Distance reads both arrays up to
            // the size of the first.
            ASSERT_EQ(back.size(), picture.size()) << e.name << " " << width;
            if (e.lossy) {
                EXPECT_LT(Distance(back, picture), 6.0) << e.name << " " << width;
            } else {
                EXPECT_TRUE(back == (e.oneBit ? Binarized(picture) : picture)) << e.name << " " << width;
            }
        }
    }
}

// With D set to 1 before encoding, formats 0 and 8 must carry one-bit data and bring back the same
// 0x00/0xFF pixels with D still 1.
TEST(ImageObject, OneBitImagesRoundTripInTheirOwnForms)
{
    const int width = 21, height = 13;
    Bytes picture = BinaryNoise(width, height, 8, 45);
    // Noise could begin with a lone white pixel, which format 0 refuses at depth 1, as the next
    // test shows. A black first pixel rules that out.
    picture[0] = 0;
    for (int format : {0, 8}) {
        HIMAGE image(picture.data(), width, height);
        image.D = 1;
        ASSERT_TRUE(image.Encode(format)) << format;
        ASSERT_TRUE(image.Decode()) << format;
        EXPECT_EQ(image.D, 1) << format;
        EXPECT_TRUE(Contents(image.Pixels) == picture) << format;
    }
}

TEST(ImageObject, FailedEncodingLeavesPixelsAndFormat)
{
    // A lone white pixel first has no run-length form.
    const Bytes picture = {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00};
    // Three columns by two rows: the first run is a single 0xFF followed by two 0x00.
    HIMAGE image(picture.data(), 3, 2);
    EXPECT_FALSE(image.Encode(7));
    EXPECT_EQ(image.F, 5);
    EXPECT_EQ(Contents(image.Pixels), picture);
    // At depth 1 format 0 has the same limit as run-length, so this picture fails there too and
    // must again leave F and the pixels alone.
    image.D = 1;
    EXPECT_FALSE(image.Encode(0));
    EXPECT_EQ(image.F, 5);
    EXPECT_EQ(Contents(image.Pixels), picture);

    // Only decoded images encode; only known formats.
    EXPECT_TRUE(image.Encode(4));
    // Taken after the successful packing, so that the refused second Encode can be shown to leave
    // the packed bytes untouched.
    const Bytes packed = Contents(image.Pixels);
    EXPECT_FALSE(image.Encode(0));
    EXPECT_EQ(image.F, 4);
    EXPECT_EQ(Contents(image.Pixels), packed);
    // A fresh image is still F 5, so these refusals can only come from the format number and not
    // from an image that is already encoded.
    HIMAGE other(picture.data(), 3, 2);
    EXPECT_FALSE(other.Encode(10));
    EXPECT_FALSE(other.Encode(-1));
    EXPECT_EQ(Contents(other.Pixels), picture);
}

TEST(ImageObject, ADecodedImageHoldsExactlyItsPixels)
{
    // Every encoding cut to half its bytes is no image. Raw pixels in excess
    // are never an image either.
    const int width = 64, height = 48;
    const Bytes picture = Gradient(width, height);
    for (const Encoding& e : kEncodings) {
        HIMAGE image(picture.data(), width, height);
        ASSERT_TRUE(image.Encode(e.format)) << e.name;
        // Only the length is halved; the buffer keeps its old bytes. A decoder that read past
        // Length would therefore still find the complete data and wrongly succeed.
        image.Pixels.Length /= 2;
        EXPECT_FALSE(image.Decode()) << e.name;
        // A failed Decode keeps the old format, so F still describes the bytes held.
        EXPECT_EQ(image.F, e.format) << e.name;
    }
    // The image is declared as 64 x 47 = 3008 pixels and then given 64 x 48 = 3072 bytes. The
    // surplus row must make Decode fail even though F 5 needs no conversion.
    HIMAGE longer(picture.data(), width, height - 1);
    longer.Pixels.Copy(picture.data(), unsigned(picture.size()));
    EXPECT_FALSE(longer.Decode());
}

TEST(ImageObject, UnknownFormatDecodesNothing)
{
    const Bytes picture = Gradient(4, 4);
    HIMAGE image(picture.data(), 4, 4);
    // F is written directly because Encode would refuse 12. Decode has to check the value itself
    // and change nothing when it doesn't know it.
    image.F = 12;
    EXPECT_FALSE(image.Decode());
    EXPECT_EQ(image.F, 12);
    EXPECT_EQ(Contents(image.Pixels), picture);
}

TEST(ImageObject, PackedBitsOfTenPixelRows)
{
    Bytes picture(20, 0x00);
    // Row 0 is white, eight blacks, white, which packs to 10000000 01 and six zero bits: 0x80,
    // 0x40. Here a set bit means white and the leftmost pixel takes the highest bit; each row
    // starts on a new byte.
    picture[0] = picture[9] = 0xFF;
    HIMAGE image(picture.data(), 10, 2);
    ASSERT_TRUE(image.Encode(4));
    EXPECT_EQ(Contents(image.Pixels), (Bytes{0x80, 0x40, 0x00, 0x00}));
    // The six padding bits of each row are skipped on the way back.
    image.Pixels.Buffer[1] |= 0x3F;
    ASSERT_TRUE(image.Decode());
    EXPECT_EQ(Contents(image.Pixels), picture);
}

TEST(ImageObject, ThresholdDecidesBlackAndWhite)
{
    const Bytes picture = {10, 99, 100, 200, 0, 0, 0, 0};
    HIMAGE image(picture.data(), 4, 2);
    // A pixel equal to the threshold counts as white: 10 and 99 give 0, 100 and 200 give 1, so the
    // first row is 0011 plus padding, 0x30.
    image.Threshold = 100;
    ASSERT_TRUE(image.Encode(4));
    EXPECT_EQ(Contents(image.Pixels), (Bytes{0x30, 0x00}));
}

TEST(ImageObject, GroupFourOfATenPixelImageDecodesToTenColumns)
{
    // Binarising first makes the picture exactly representable in one bit, so the result can be
    // compared for equality. Ten columns are no whole number of bytes, and the fill must not show
    // up as extra pixels.
    const Bytes picture = Binarized(Gradient(10, 6));
    HIMAGE image(picture.data(), 10, 6);
    ASSERT_TRUE(image.Encode(2));
    ASSERT_TRUE(image.Decode());
    EXPECT_EQ(image.OutputWidth, 10);
    EXPECT_EQ(image.D, 1);
    EXPECT_EQ(Contents(image.Pixels), picture);
}

TEST(ImageObject, TiffBringsItsOwnDepthAndSize)
{
    // An 8-bit TIFF shipped as F 1: decoded at the file's depth.
    const Bytes grey = Gradient(12, 5);
    HSTRING pixels(0, true), file(0, true);
    pixels.Copy(grey.data(), unsigned(grey.size()));
    ASSERT_TRUE(EncodeTiff(&file, &pixels, 12, 5, true, false, "", false, 128));
    HIMAGE image;
    image.Pixels.Copy(&file);
    // F 1 is the one-bit TIFF format, yet the file holds 8 bits per pixel. Decode must go by the
    // file and set D to 8.
    image.F = 1;
    image.OutputWidth = 12;
    image.OutputHeight = 5;
    ASSERT_TRUE(image.Decode());
    EXPECT_EQ(image.D, 8);
    EXPECT_EQ(Contents(image.Pixels), grey);

    // A pushed TIFF has no window: its size is the file's.
    HIMAGE pushed;
    HSTRING data(&file, true, false);
    ASSERT_EQ(pushed.ParseCommand(&data, false), 1);
    // The push carries no header, so F 3 comes from the file's first bytes alone; width and height
    // are known only after Decode.
    ASSERT_EQ(pushed.F, 3);
    ASSERT_TRUE(pushed.Decode());
    EXPECT_EQ(pushed.OutputWidth, 12);
    EXPECT_EQ(pushed.OutputHeight, 5);
    EXPECT_EQ(Contents(pushed.Pixels), grey);
}

TEST(ImageObject, BitmapMustMatchTheImage)
{
    const Bytes grey = Gradient(6, 4);
    HSTRING pixels(0, true);
    pixels.Copy(grey.data(), unsigned(grey.size()));
    HBITSTRING file(0, true);
    ASSERT_TRUE(EncodeBitmap(&file, &pixels, 6, 4, 8, 128));

    HIMAGE other;
    other.Pixels.Copy(&file);
    other.F = 8;
    // The bitmap is 6 wide. An image that already has a size refuses a file that disagrees with it
    // rather than taking over the file's size.
    other.OutputWidth = 7;
    other.OutputHeight = 4;
    EXPECT_FALSE(other.Decode());
    EXPECT_EQ(other.F, 8);

    HIMAGE pushed;  // no size yet: the bitmap's own
    HSTRING data(&file, true, false);
    ASSERT_EQ(pushed.ParseCommand(&data, false), 1);
    ASSERT_EQ(pushed.F, 8);
    ASSERT_TRUE(pushed.Decode());
    EXPECT_EQ(pushed.OutputWidth, 6);
    EXPECT_EQ(Contents(pushed.Pixels), grey);
}

TEST(ImageObject, RawWireImageDecodesWithItsHeader)
{
    const Bytes picture = Gradient(40, 30);
    HIMAGE sent(picture.data(), 40, 30);
    ASSERT_TRUE(sent.Encode(0));
    // P 0 selects the raw protocol, whose header is fixed text instead of tagged parameters.
    sent.P = 0;
    HSTRING raw(0, true);
    ASSERT_TRUE(sent.SerializeWithPayload(&raw, true));
    // The header is 8 characters of start plus seven four-digit fields, 8 + 28 = 36, and the
    // payload follows at once.
    ASSERT_EQ(raw.Length, 36 + sent.Pixels.Length);

    // Nothing is set on the receiver, so its format, depth and size must all come from those 36
    // bytes.
    HIMAGE received;
    ASSERT_EQ(received.ParseCommand(&raw, false), 1);
    EXPECT_EQ(received.F, 0);
    ASSERT_TRUE(received.Decode());
    EXPECT_EQ(received.OutputWidth, 40);
    EXPECT_EQ(received.OutputHeight, 30);
    EXPECT_EQ(Contents(received.Pixels), picture);
}

TEST(ImageObject, LargeImagesStayEmpty)
{
    const Bytes wide(4097, 7);
    HIMAGE image(wide.data(), 4097, 1);
    // One pixel beyond 4096 leaves the image without pixels. The constructor can't return a
    // failure, so it first shows in the empty length and then in Encode.
    EXPECT_EQ(image.Pixels.Length, 0u);
    EXPECT_FALSE(image.Encode(0));
    HIMAGE fits(wide.data(), 4096, 1);
    EXPECT_EQ(fits.Pixels.Length, 4096u);
}

TEST(ImageObject, TdxBody)
{
    const Bytes picture = Gradient(640, 480);
    HSTRING pixels(0, true);
    pixels.Copy(picture.data(), unsigned(picture.size()));
    HBITSTRING out(0, true);
    ASSERT_TRUE(HIMAGE::EncodeTdxData(&out, &pixels, 640, 480));
    // Width and height as four digits each, 0640 and 0480, with no separator before the body.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.Buffer), 8), "06400480");
    // The body after the digits is the nibble-delta code of the pixels.
    HBITSTRING code(out.Length, true);
    // Skips the 8 digits, as DecodeCoded takes the bare code and gets the size through its
    // arguments.
    code.Copy(out.Buffer + 8, out.Length - 8);
    HSTRING back(0, true);
    ASSERT_TRUE(DecodeCoded(&code, &back, 640, 480, 8, 0));
    EXPECT_TRUE(Contents(back) == picture);
    // 640 x 481 would need 307840 pixels and only 307200 are there, so the size must match the
    // data.
    EXPECT_FALSE(HIMAGE::EncodeTdxData(&out, &pixels, 640, 481));
}

TEST(ImageObject, ImageMagickReadsOurFiles)
{
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    TempDir dir;
    const int width = 96, height = 40;
    Bytes picture = Gradient(width, height);
    struct Case {
        int format;
        const char* file;
        bool oneBit, lossy;
    } cases[] = {
        {1, "plain.tif", true, false}, {2, "g4.tif", true, false},    {3, "grey.tif", false, false},
        {6, "photo.jpg", false, true}, {8, "grey.bmp", false, false},
    };
    for (const Case& c : cases) {
        HIMAGE image(picture.data(), width, height);
        ASSERT_TRUE(image.Encode(c.format)) << c.file;
        const std::string path = dir.File(c.file);
        // Encode has replaced Pixels with the complete file, so the bytes go to disk unchanged.
        WriteFile(path, Contents(image.Pixels));
        int w = 0, h = 0;
        Bytes seen;
        ASSERT_TRUE(MagickPixels(path, &w, &h, &seen)) << c.file;
        EXPECT_EQ(w, width) << c.file;
        EXPECT_EQ(h, height) << c.file;
        ASSERT_EQ(seen.size(), picture.size()) << c.file;
        if (c.lossy) {
            EXPECT_LT(Distance(seen, picture), 6.0) << c.file;
            // ImageMagick and our decoder agree on the JPEG's pixels.
            ASSERT_TRUE(image.Decode());
            // Much tighter than the 6.0 above: that bound allows for what JPEG loses, while two
            // decoders of the same file should differ by little more than rounding.
            EXPECT_LT(Distance(seen, Contents(image.Pixels)), 1.0) << c.file;
        } else {
            EXPECT_TRUE(seen == (c.oneBit ? Binarized(picture) : picture)) << c.file;
        }
    }
}
