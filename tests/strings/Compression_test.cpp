/*
 * Checks compression and decompression in place: each call replaces the contents of the string it
 * is given and returns whether it worked. Lossless methods must give back the exact bytes, while
 * the JPEG methods are checked by size and dimensions. Further tests cover unknown methods, limits
 * on the output size, defaults, and cut or altered streams. Inputs come from fixed formulas and
 * seeds, so a failure can be repeated.
 */
#include "strings/Compression.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "strings/HString.h"
#include "tests/strings/CodecBytes.h"

namespace {

using codec_bytes::Bytes;
using codec_bytes::Contents;
using codec_bytes::Make;
using codec_bytes::RandomBytes;

// An image-like sample: rows of 640 that change slowly from row to row.
Bytes Gradient640(unsigned rows)
{
    // The sum is cut to a byte, so lower rows wrap past 255. For x = 6 and y = 3 the value is 2 +
    // 1 + 1 = 4, where the last 1 comes from (6 ^ 3) & 3.
    Bytes image(640 * rows);
    for (unsigned y = 0; y < rows; ++y)
        for (unsigned x = 0; x < 640; ++x)
            image[y * 640 + x] = uint8_t(x / 3 + y / 2 + ((x ^ y) & 3));
    return image;
}

// Lines repeat after 37 numbers, which gives the codecs something to find. The text is built past
// n and then cut, so the last line may be incomplete.
Bytes Text(size_t n)
{
    std::string t;
    for (unsigned i = 0; t.size() < n; ++i)
        t += "Decode result " + std::to_string(i % 37) + ": 0123456789012 (EAN-13)\r\n";
    t.resize(n);
    return Bytes(t.begin(), t.end());
}

// The methods that have to restore each byte; the JPEG ones are left out because they lose detail.
constexpr int kLossless[] = {COMPRESSION_LZSS, COMPRESSION_HUFFMAN, COMPRESSION_ZLIB, COMPRESSION_ZLIB_HUFFMAN_ONLY,
                             COMPRESSION_LZO};

TEST(Compression, MethodZeroLeavesAnyData)
{
    for (const Bytes& data : {Bytes{}, Bytes{0}, RandomBytes(100, 1)}) {
        HSTRING s = Make(data);
        EXPECT_TRUE(CompressString(&s, COMPRESSION_NONE));
        EXPECT_EQ(Contents(s), data);
        // Set to 5 beforehand, so that the zeros below show that the call writes both values even
        // when it has no image.
        int width = 5, height = 5;
        EXPECT_TRUE(DecompressString(&s, COMPRESSION_NONE, &width, &height, false, 0));
        EXPECT_EQ(Contents(s), data);
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
    }
}

TEST(Compression, UnknownMethodsFailUntouched)
{
    const Bytes data = Text(300);
    for (int method : {9, -1, 100}) {
        HSTRING s = Make(data);
        EXPECT_FALSE(CompressString(&s, method)) << method;
        // The long overload has to refuse the method as well, and the string must come out of all
        // three failed calls unchanged.
        EXPECT_FALSE(CompressString(&s, method, 640, 10, 30, 80, 0)) << method;
        EXPECT_FALSE(DecompressString(&s, method, true, 0)) << method;
        EXPECT_EQ(Contents(s), data) << method;
    }
}

TEST(Compression, LosslessMethodsRestoreExactly)
{
    // Empty and single-byte input, data that grows instead of shrinking, long runs and repeating
    // text each take a codec through a different path.
    const std::pair<const char*, Bytes> samples[] = {
        {"empty", {}},
        {"one byte", {0xA5}},
        {"random (does not compress)", RandomBytes(20000, 2)},
        {"gradient, stride 640", Gradient640(48)},
        {"equal bytes across the Huffman rescale", Bytes(40000, 0xEE)},
        {"random across the LZSS window", RandomBytes(9000, 3)},
        {"text", Text(50000)},
    };
    for (int method : kLossless) {
        for (const auto& [name, data] : samples) {
            SCOPED_TRACE(std::string(name) + ", method " + std::to_string(method));
            // A fresh string for each pair, as compression overwrites its input.
            HSTRING s = Make(data);
            const bool deflate = method == COMPRESSION_ZLIB || method == COMPRESSION_ZLIB_HUFFMAN_ONLY;
            if (deflate && data.size() < 2) {
                // A room of 3/2 of the input holds no zlib stream of 0 or 1 byte.
                EXPECT_FALSE(CompressString(&s, method));
                continue;
            }
            ASSERT_TRUE(CompressString(&s, method));
            ASSERT_TRUE(DecompressString(&s, method, false, 0));
            EXPECT_EQ(Contents(s), data);
        }
    }
    HSTRING image = Make(Gradient640(48));
    ASSERT_TRUE(CompressString(&image, COMPRESSION_HUFFMAN));
    uint32_t stride = 0;
    // The Huffman stream carries its row stride. No stride was passed to CompressString, so the
    // value read here is the default.
    ASSERT_TRUE(image.ReadLongAt(4, 4, &stride));
    EXPECT_EQ(stride, 640u) << "the default stride";
    // 640 x 48 is 30720 bytes, so the stream must be shorter than 15360.
    EXPECT_LT(image.Length, 640u * 48 / 2);
}

TEST(Compression, DeflateMethodsRestoreEachOther)
{
    const Bytes data = Text(20000);
    HSTRING six = Make(data), seven = Make(data);
    ASSERT_TRUE(CompressString(&six, COMPRESSION_ZLIB));
    ASSERT_TRUE(CompressString(&seven, COMPRESSION_ZLIB_HUFFMAN_ONLY));
    // The two methods produce different bytes, but both are zlib streams, so either one can unpack
    // the other's output. One call names the exact size and the other passes 0.
    EXPECT_NE(Contents(six), Contents(seven));
    ASSERT_TRUE(DecompressString(&six, COMPRESSION_ZLIB_HUFFMAN_ONLY, false, int(data.size())));
    ASSERT_TRUE(DecompressString(&seven, COMPRESSION_ZLIB, false, 0));
    EXPECT_EQ(Contents(six), data);
    EXPECT_EQ(Contents(seven), data);
}

TEST(Compression, ExpectedSizeIsTheRoomOfDeflateAndLzo)
{
    const Bytes data = Gradient640(10);
    for (int method : {COMPRESSION_ZLIB, COMPRESSION_LZO}) {
        SCOPED_TRACE(method);
        HSTRING s = Make(data);
        ASSERT_TRUE(CompressString(&s, method));
        // Two copies, because a successful call replaces the stream and the second call needs it
        // whole.
        HSTRING exact(s), tooSmall(s);
        EXPECT_TRUE(DecompressString(&exact, method, false, int(data.size())));
        EXPECT_EQ(Contents(exact), data);
        // The data is 6400 bytes long. Room for 6400 is enough, and room for 6399 must fail
        // instead of giving a shortened result.
        EXPECT_FALSE(DecompressString(&tooSmall, method, false, int(data.size()) - 1));
    }
}

TEST(Compression, JpegMethodsWithTheirDefaults)
{
    // 640 x 480 and 480 x 640 are both 307200 bytes, so the sample fills the default image
    // although its rows are laid out the other way.
    const Bytes image = Gradient640(480);  // 640 x 480 bytes = the default 480 x 640 image
    HSTRING three = Make(image), five = Make(image), four = Make(image);
    ASSERT_TRUE(CompressString(&three, COMPRESSION_JPEG_SLOW_DCT));
    ASSERT_TRUE(CompressString(&five, COMPRESSION_JPEG_DEFAULT_DCT));
    ASSERT_TRUE(CompressString(&four, COMPRESSION_JPEG_FAST_DCT));
    // The slow transform and the default one give identical streams.
    EXPECT_EQ(Contents(three), Contents(five));

    int width = 0, height = 0;
    ASSERT_TRUE(DecompressString(&three, COMPRESSION_JPEG_SLOW_DCT, &width, &height, true, 0));
    EXPECT_EQ(width, 480);
    EXPECT_EQ(height, 640);
    // Only the length is compared, since JPEG does not restore the exact pixels.
    EXPECT_EQ(three.Length, image.size());
    ASSERT_TRUE(DecompressString(&four, COMPRESSION_JPEG_FAST_DCT, false, 0));
    EXPECT_EQ(four.Length, image.size());

    // 1280 bytes are far fewer than the 307200 of the default image, so the call fails and leaves
    // the string as it was. With the dimensions 640 and 2 given, the same data compresses.
    HSTRING small = Make(Gradient640(2));
    EXPECT_FALSE(CompressString(&small, COMPRESSION_JPEG_SLOW_DCT)) << "fewer than 480 x 640 bytes";
    EXPECT_EQ(Contents(small), Gradient640(2));
    ASSERT_TRUE(CompressString(&small, COMPRESSION_JPEG_SLOW_DCT, 0, 640, 2, 75, 10));
    ASSERT_TRUE(DecompressString(&small, COMPRESSION_JPEG_SLOW_DCT, &width, &height, false, 0));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 2);
}

// Cut and garbled streams of every method fail cleanly (the sanitizers watch the
// garbled ones, whose result may go either way).
TEST(Compression, CorruptAndTruncatedStreamsFailCleanly)
{
    std::mt19937 rng(12);
    const Bytes image = Gradient640(480);
    // Walks through the method numbers from LZSS to LZO, so it relies on these constants being
    // consecutive.
    for (int method = COMPRESSION_LZSS; method <= COMPRESSION_LZO; ++method) {
        SCOPED_TRACE(method);
        // Methods 3 to 5 are the JPEG ones and need a full default image; the others get 6000
        // bytes of text.
        HSTRING s = Make(method >= 3 && method <= 5 ? image : Text(6000));
        ASSERT_TRUE(CompressString(&s, method));
        const Bytes stream = Contents(s);
        const bool jpeg = method >= COMPRESSION_JPEG_SLOW_DCT && method <= COMPRESSION_JPEG_DEFAULT_DCT;
        // Nothing at all, three bytes, a third of the stream, and all but the last two bytes.
        for (size_t cut : {size_t(0), size_t(3), stream.size() / 3, stream.size() - 2}) {
            HSTRING t = Make(Bytes(stream.begin(), stream.begin() + cut));
            const bool restored = DecompressString(&t, method, false, 0);
            // A JPEG decoder may still deliver a picture from a stream that ends early, so for
            // JPEG only the cuts at 0 and 3 bytes have to fail.
            if (!jpeg || cut < 4) {
                EXPECT_FALSE(restored) << "cut at " << cut;
            }
        }
        for (int trial = 0; trial < 60; ++trial) {
            Bytes garbled = stream;
            // One to four changes per trial. The XOR value runs from 1 to 255 and is never 0, so
            // each change really alters the byte it hits.
            for (int k = 0; k < 1 + trial % 4; ++k)
                garbled[rng() % garbled.size()] ^= uint8_t(1 + rng() % 255);
            HSTRING t = Make(garbled);
            int width = 0, height = 0;
            // Every third trial gives 6000 as the expected size and the others give 0. Success is
            // allowed, but a restored JPEG must have a length that fits the dimensions it reports.
            if (DecompressString(&t, method, &width, &height, trial % 2 == 0, trial % 3 ? 0 : 6000) && jpeg) {
                EXPECT_EQ(t.Length, unsigned(width) * unsigned(height));
            }
        }
    }
}

}  // namespace
