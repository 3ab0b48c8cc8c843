/*
 * Tests the zlib codec on HSTRINGs, first by itself and then against a Python script doing the
 * same work. The codec replaces a string's bytes in place, so the tests keep the original in a
 * Bytes and compare it with Contents of the string. Text and Deflated make ordinary data and its
 * stream, while ZerosStream calls zlib directly for streams whose restored size lies at the size
 * cap. The tests on their own cover room, cap and malformed input; the Python ones need an
 * interpreter and pass files through a scratch folder.
 */
#include "strings/ZlibCodec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "strings/Compression.h"
#include "strings/HString.h"
#include "tests/strings/CodecBytes.h"
#include "tests/strings/OutsideTool.h"

namespace {

using codec_bytes::Bytes;
using codec_bytes::Contents;
using codec_bytes::Make;
namespace tool = outside_tool;

// Repetitive lines with a changing number: i = 0, 1, 2 give 0, 919, 838, and the numbers repeat
// only after 1000 lines. The final resize cuts to exactly n bytes, possibly in mid-line.
Bytes Text(size_t n)
{
    std::string t;
    for (unsigned i = 0; t.size() < n; ++i)
        t += "frame " + std::to_string(i * 7919 % 1000) + ": ACK; IMGSHP P4 W640 H480\r\n";
    t.resize(n);
    return Bytes(t.begin(), t.end());
}

Bytes Deflated(const Bytes& data, int strategy = Z_DEFAULT_STRATEGY)
{
    HSTRING s = Make(data);
    // EXPECT rather than ASSERT, since ASSERT needs a function returning void. A failure is
    // recorded and the caller still gets whatever s holds.
    EXPECT_TRUE(ZlibCompress(&s, 9, strategy));
    return Contents(s);
}

// A zlib stream of n zero bytes, made without holding them.
Bytes ZerosStream(uint64_t n)
{
    // Zeroing leaves the allocator fields null, which deflateInit takes as a request for zlib's
    // own allocator.
    z_stream z{};
    deflateInit(&z, 1);
    const Bytes chunk(1 << 16, 0);
    Bytes out;
    uint8_t buffer[1 << 14];
    // Each round feeds at most 64 KiB, and the round that uses up n also finishes the stream. For
    // n = 65537 that is 65536 bytes without a flush, then 1 byte with Z_FINISH; n = 0 still makes
    // one finishing round.
    for (int flush = Z_NO_FLUSH; flush != Z_FINISH;) {
        const uint64_t take = std::min<uint64_t>(n, chunk.size());
        n -= take;
        flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = const_cast<Bytef*>(chunk.data());
        z.avail_in = uInt(take);
        // A completely filled buffer may mean that more output is waiting, so deflate is called
        // again. Space left over shows that the input was taken and, under Z_FINISH, that the
        // stream is complete.
        do {
            z.next_out = buffer;
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

TEST(ZlibCodec, CompressionRoomIsThreeHalvesOfTheInput)
{
    HSTRING one = Make({0x42});
    // Three halves of 1 is 1 in whole numbers, while the zlib header and checksum alone take 6
    // bytes.
    EXPECT_FALSE(ZlibCompress(&one, 9, Z_DEFAULT_STRATEGY)) << "a 1-byte room takes no stream";
    HSTRING empty(4, true);
    EXPECT_FALSE(ZlibCompress(&empty, 9, Z_DEFAULT_STRATEGY));

    const Bytes zeros(1000, 0);
    const Bytes stream = Deflated(zeros);
    EXPECT_LT(stream.size(), 20u);
    // The exact size must work, and so must 0 and -1, which give no usable size and leave the
    // decoder to find the room itself.
    for (int expected : {1000, 0, -1}) {
        HSTRING s = Make(stream);
        ASSERT_TRUE(ZlibDecompress(&s, expected)) << "expected size " << expected;
        EXPECT_EQ(Contents(s), zeros);
    }
    HSTRING tooSmall = Make(stream);
    // The expected size is a limit: one byte too few fails instead of giving 999 bytes as a
    // success.
    EXPECT_FALSE(ZlibDecompress(&tooSmall, 999));
}

TEST(ZlibCodec, GrowingRoomFollowsTheStreamUpToTheCap)
{
    const Bytes big(3u << 20, 0x33);  // about 1000:1, so the room grows many times
    const Bytes stream = Deflated(big);
    HSTRING s = Make(stream);
    ASSERT_TRUE(ZlibDecompress(&s, 0));
    EXPECT_EQ(Contents(s), big);

    // The two sides of the cap: one byte above it is refused, exactly the cap is restored.
    HSTRING b = Make(ZerosStream(COMPRESSION_MAXIMUM_RESTORED_SIZE + 1));
    EXPECT_FALSE(ZlibDecompress(&b, 0));
    HSTRING atCap = Make(ZerosStream(COMPRESSION_MAXIMUM_RESTORED_SIZE));
    EXPECT_TRUE(ZlibDecompress(&atCap, 0));
    EXPECT_EQ(atCap.Length, COMPRESSION_MAXIMUM_RESTORED_SIZE);
    HSTRING asked = Make(stream);
    // Here the size asked for is what gets refused, since the same stream was restored above
    // without one.
    EXPECT_FALSE(ZlibDecompress(&asked, int(COMPRESSION_MAXIMUM_RESTORED_SIZE) + 1));
}

TEST(ZlibCodec, MalformedStreamsFail)
{
    const Bytes stream = Deflated(Text(5000));
    // The cuts leave nothing, half the two-byte header, the header alone, half the stream, and all
    // but the last checksum byte. Each is tried with growing room and with the exact room of 5000,
    // as both have to notice the missing end.
    for (size_t cut : {size_t(0), size_t(1), size_t(2), stream.size() / 2, stream.size() - 1}) {
        HSTRING s = Make(Bytes(stream.begin(), stream.begin() + cut));
        EXPECT_FALSE(ZlibDecompress(&s, 0)) << "cut at " << cut;
        HSTRING fixed = Make(Bytes(stream.begin(), stream.begin() + cut));
        EXPECT_FALSE(ZlibDecompress(&fixed, 5000)) << "cut at " << cut;
    }
    Bytes badCheck = stream;
    // The stream ends with the checksum, so the data itself still inflates in full and only the
    // final comparison can fail.
    badCheck.back() ^= 1;
    HSTRING s = Make(badCheck);
    EXPECT_FALSE(ZlibDecompress(&s, 0)) << "Adler-32 mismatch";

    HSTRING readOnly("not compressed", false, true);
    EXPECT_FALSE(ZlibCompress(&readOnly, 9, Z_DEFAULT_STRATEGY));
    // A refused call must leave the string as it was, not half replaced.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(readOnly.Buffer)), "not compressed");
}

class ZlibPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!tool::Available(tool::Python())) GTEST_SKIP() << "python3 is not installed";
        ASSERT_TRUE(scratch_.Ok());
    }
    tool::ScratchFolder scratch_;
};

TEST_F(ZlibPeer, PythonMakesTheSameStreamsAndRestoresOurs)
{
    std::mt19937 rng(8);
    Bytes random(20000);
    for (auto& c : random)
        c = uint8_t(rng());
    Bytes image(640 * 48);
    // The cast wraps: the last pixel is 213 + 47 = 260 and is stored as 4.
    for (unsigned i = 0; i < image.size(); ++i)
        image[i] = uint8_t((i % 640) / 3 + i / 640);
    const std::pair<const char*, Bytes> samples[] = {
        {"text", Text(100000)}, {"random", random}, {"image", image}, {"zeros", Bytes(4096, 0)}};
    for (const auto& [name, data] : samples) {
        for (int strategy : {Z_DEFAULT_STRATEGY, Z_HUFFMAN_ONLY}) {
            SCOPED_TRACE(std::string(name) + " strategy " + std::to_string(strategy));
            const Bytes ours = Deflated(data, strategy);
            const std::string in = scratch_.File("in"), out = scratch_.File("out");
            tool::WriteFile(in, data);
            // The arguments 9 15 8 and the strategy are level, window bits, memory level and
            // strategy. The level has to stay equal to the 9 in Deflated, or the streams would
            // differ without either side being wrong.
            ASSERT_EQ(std::system((tool::Python() + " '" + tool::Script("zlib_reference.py") + "' compress 9 15 8 " +
                                   std::to_string(strategy) + " '" + in + "' '" + out + "'")
                                      .c_str()),
                      0);
            EXPECT_EQ(ours, tool::ReadFile(out)) << "same level, window, memory level and strategy";

            // The same two files now serve the other direction: our stream goes in and the
            // original data must come out.
            tool::WriteFile(in, ours);
            ASSERT_EQ(std::system((tool::Python() + " '" + tool::Script("zlib_reference.py") + "' decompress '" + in +
                                   "' '" + out + "'")
                                      .c_str()),
                      0);
            EXPECT_EQ(tool::ReadFile(out), data);
        }
    }
}

}  // namespace
