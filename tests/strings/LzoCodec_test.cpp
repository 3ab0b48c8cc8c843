/*
 * Checks the LZO codec against the original data and against the LZO library's own decoder. Each
 * string is compressed and decompressed in place, so the tests save the block first when they need
 * it again. The remaining tests cover the size argument of LzoDecompress, cut and garbled blocks,
 * and a string that cannot be written.
 */
#include "strings/LzoCodec.h"

#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <random>
#include <vector>

#include "strings/HString.h"
#include "tests/strings/CodecBytes.h"

namespace {

using codec_bytes::Bytes;
using codec_bytes::Contents;
using codec_bytes::Make;
using codec_bytes::RandomBytes;

TEST(LzoCodec, RoundTrips)
{
    Bytes image(640 * 100);
    for (unsigned i = 0; i < image.size(); ++i)
        image[i] = uint8_t((i % 640) / 4 + i / 640);
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"one byte (the library's worst case is 68 bytes)", {0x99}},
        {"1000 random bytes", RandomBytes(1000, 1)},
        {"gradient", image},
        {"long run, far more than 5/2 of its block", Bytes(200000, 7)},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        HSTRING s = Make(data);
        ASSERT_TRUE(LzoCompress(&s));
        const Bytes block = Contents(s);
        // The library's own decoder reads the block.
        Bytes check(data.size() + 1);
        // Goes in as the room available and comes back as the number of bytes written. The extra
        // byte keeps the buffer non-empty for the empty case.
        lzo_uint n = check.size();
        ASSERT_EQ(lzo1x_decompress_safe(block.data(), block.size(), check.data(), &n, nullptr), LZO_E_OK);
        EXPECT_EQ(Bytes(check.begin(), check.begin() + n), data);

        ASSERT_TRUE(LzoDecompress(&s, 0));
        EXPECT_EQ(Contents(s), data);
        // The size passed is one more than needed, so the result must take the decoded length, not
        // the size given.
        HSTRING exact = Make(block);
        ASSERT_TRUE(LzoDecompress(&exact, int(data.size() + 1)));
        EXPECT_EQ(Contents(exact), data);
    }
}

TEST(LzoCodec, ExpectedSizeIsTheRoom)
{
    const Bytes data(5000, 'z');
    HSTRING s = Make(data);
    ASSERT_TRUE(LzoCompress(&s));
    // Decoding works in place, so the failing call gets a copy and the block stays intact for the
    // second call.
    HSTRING tooSmall(s);
    EXPECT_FALSE(LzoDecompress(&tooSmall, 4999));
    EXPECT_TRUE(LzoDecompress(&s, 5000));
}

TEST(LzoCodec, MalformedBlocksFail)
{
    HSTRING s = Make(RandomBytes(3000, 2));
    ASSERT_TRUE(LzoCompress(&s));
    const Bytes block = Contents(s);
    // Even a block short of its last byte must fail, since it has lost part of its end marker.
    for (size_t cut : {size_t(0), size_t(1), block.size() / 2, block.size() - 1}) {
        HSTRING t = Make(Bytes(block.begin(), block.begin() + cut));
        EXPECT_FALSE(LzoDecompress(&t, 0)) << "cut at " << cut;
    }
    std::mt19937 rng(3);
    for (int trial = 0; trial < 300; ++trial) {
        Bytes garbled = block;
        garbled[rng() % garbled.size()] ^= uint8_t(1 + rng() % 255);
        HSTRING t = Make(garbled);
        LzoDecompress(&t, 0);  // any result, but within bounds (sanitizers watch)
    }
    HSTRING readOnly("abcabcabcabc", false, true);
    EXPECT_FALSE(LzoCompress(&readOnly));
    EXPECT_EQ(Contents(readOnly).size(), 12u);
}

}  // namespace
