/*
 * Checks the delta filter and the adaptive Huffman coder behind it, which rewrite an HSTRING in
 * place. A compressed string is an 8-byte header, the data's length and then the stride, low byte
 * first, followed by code bits that finish with END. The tests go from exact streams to round
 * trips, then to the tree's rules across rescales and to input that must be refused. Used symbol
 * by symbol, the coder writes a symbol before counting it, so its code comes from the earlier
 * model.
 */
#include "strings/HuffmanCodec.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "strings/DeltaFilter.h"
#include "strings/HBitString.h"
#include "strings/HString.h"
#include "tests/strings/CodecBytes.h"

namespace {

using codec_bytes::Bytes;
using codec_bytes::Contents;
using codec_bytes::Make;
using codec_bytes::RandomBytes;

// A slope of one step per three pixels across and two per three down, plus 1 where x * y is a
// multiple of 7: x = 7, y = 1 gives 9 / 3 + 1 = 4. Filtered at its own width, the rows after the
// first hold only deltas from -1 to 2, modulo 256.
Bytes Gradient(unsigned width, unsigned height)
{
    Bytes image(width * height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            image[y * width + x] = uint8_t((x + 2 * y) / 3 + ((x * y) % 7 == 0 ? 1 : 0));
    return image;
}

// Every rule the coder relies on: weights in order, pairs starting at odd nodes,
// parents and the leaf index agreeing with the children, internal weights summing.
void ExpectConsistent(const HUFFMAN_MODEL& m)
{
    // A failed ASSERT leaves only this helper, so the calling test runs on.
    ASSERT_GE(m.NextFreeNode, 3);
    ASSERT_LE(m.NextFreeNode, HUFFMAN_NODE_COUNT);
    EXPECT_EQ(m.Nodes[0].Parent, -1);
    int leaves = 0;
    for (int n = 0; n < m.NextFreeNode; ++n) {
        const HUFFMAN_NODE& node = m.Nodes[n];
        if (n > 0) {
            ASSERT_GE(m.Nodes[n - 1].Weight, node.Weight) << "node " << n;
        }
        if (node.ChildIsLeaf) {
            ++leaves;
            ASSERT_EQ(m.Leaf[node.Child], n);
        } else {
            // With the root alone at node 0, siblings sit at an odd index and the even one after
            // it.
            ASSERT_EQ(node.Child % 2, 1) << "node " << n;
            ASSERT_LT(node.Child + 1, m.NextFreeNode);
            ASSERT_EQ(m.Nodes[node.Child].Parent, n);
            ASSERT_EQ(m.Nodes[node.Child + 1].Parent, n);
            ASSERT_EQ(node.Weight, m.Nodes[node.Child].Weight + m.Nodes[node.Child + 1].Weight);
        }
    }
    // Where each inner node has two children, there is one inner node fewer than leaves: two
    // leaves make 3 nodes, three make 5.
    EXPECT_EQ(m.NextFreeNode, 2 * leaves - 1);
}

TEST(DeltaFilter, DifferencesFromTheByteOneStrideEarlier)
{
    HSTRING data = Make({0x10, 0x20, 0x25});
    DeltaEncode(&data, 1);
    EXPECT_EQ(Contents(data), (Bytes{0x10, 0x10, 0x05}));
    DeltaDecode(&data, 1);
    EXPECT_EQ(Contents(data), (Bytes{0x10, 0x20, 0x25}));

    // Differences are modulo 256: 0x05 - 0xF0 gives 0x15. The first two bytes have nothing two
    // places before them and stay.
    HSTRING wraps = Make({0xF0, 0x10, 0x05, 0x20});
    DeltaEncode(&wraps, 2);
    EXPECT_EQ(Contents(wraps), (Bytes{0xF0, 0x10, 0x15, 0x10}));

    for (int stride : {0, -3, 5}) {
        HSTRING same = Make({1, 2, 3, 4});
        DeltaEncode(&same, stride);
        DeltaDecode(&same, stride);
        EXPECT_EQ(Contents(same), (Bytes{1, 2, 3, 4})) << "stride " << stride;
    }
}

TEST(HuffmanCodec, WorkedStreams)
{
    HSTRING empty(10, true);
    ASSERT_TRUE(HuffmanCompress(&empty, 640));
    EXPECT_EQ(Contents(empty), (Bytes{0, 0, 0, 0, 0x80, 0x02, 0, 0, 0x00}));
    ASSERT_TRUE(HuffmanDecompress(&empty));
    EXPECT_EQ(empty.Length, 0u);

    HSTRING one = Make({0x41});
    ASSERT_TRUE(HuffmanCompress(&one, 640));
    // The bits are 1 for ESCAPE, 01000001 for the raw byte and 1 for END, ten in all, padded with
    // zeros to 0xA0 0xC0. Counting 0x41 has changed END's code, which is 0 in the empty stream
    // above.
    EXPECT_EQ(Contents(one), (Bytes{1, 0, 0, 0, 0x80, 0x02, 0, 0, 0xA0, 0xC0}));
    ASSERT_TRUE(HuffmanDecompress(&one));
    EXPECT_EQ(Contents(one), (Bytes{0x41}));

    HSTRING strideKept = Make({1, 2, 3});
    ASSERT_TRUE(HuffmanCompress(&strideKept, 1000));
    uint32_t stride = 0;
    ASSERT_TRUE(strideKept.ReadLongAt(4, 4, &stride));
    EXPECT_EQ(stride, 1000u) << "a stride beyond the data is stored all the same";
}

TEST(HuffmanCodec, RoundTrips)
{
    struct Case {
        const char* name;
        Bytes data;
        int stride;
    };
    const Case cases[] = {
        {"40000 equal bytes (crosses the rescale)", Bytes(40000, 0x5A), 640},
        {"a few random bytes", RandomBytes(5, 1), 640},
        {"random data", RandomBytes(20000, 2), 640},
        {"every byte value, stride 1",
         [] {
             Bytes b;
             // 37 is odd, so 256 consecutive steps give each byte value once.
             for (int i = 0; i < 256 * 3; ++i)
                 b.push_back(uint8_t(i * 37));
             return b;
         }(),
         1},
        {"gradient 640 wide", Gradient(640, 120), 640},
        {"gradient, negative stride", Gradient(64, 10), -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HSTRING data = Make(c.data);
        ASSERT_TRUE(HuffmanCompress(&data, c.stride));
        uint32_t length = 0;
        ASSERT_TRUE(data.ReadLongAt(0, 4, &length));
        EXPECT_EQ(length, c.data.size());
        ASSERT_TRUE(HuffmanDecompress(&data));
        EXPECT_EQ(Contents(data), c.data);
    }

    HSTRING image = Make(Gradient(640, 120));
    ASSERT_TRUE(HuffmanCompress(&image, 640));
    EXPECT_LT(image.Length, 640u * 120 / 3) << "the filter leaves little for the coder";
}

TEST(HuffmanCodec, ModelStaysConsistentAcrossRescales)
{
    auto model = std::make_unique<HUFFMAN_MODEL>();
    HuffmanResetTree(model.get());
    ExpectConsistent(*model);
    HBITSTRING sink(16, true);
    std::mt19937 rng(3);
    std::geometric_distribution<int> skewed(0.05);
    int rescales = 0;
    for (int i = 0; i < 200000; ++i) {
        const int symbol = std::min(skewed(rng), 255);
        // Read before the symbol is counted, since counting changes the root's weight.
        const bool rescaling = model->Nodes[0].Weight == HUFFMAN_RESCALE_WEIGHT;
        rescales += rescaling;
        ASSERT_TRUE(HuffmanWriteSymbol(model.get(), symbol, &sink));
        HuffmanCountSymbol(model.get(), symbol);
        if (rescaling || i % 997 == 0) ExpectConsistent(*model);
        sink.Clear();
    }
    ExpectConsistent(*model);
    EXPECT_GE(rescales, 3);
}

TEST(HuffmanCodec, MalformedStreamsFail)
{
    HSTRING shortHeader = Make({1, 0, 0, 0, 0x80, 0x02, 0});
    EXPECT_FALSE(HuffmanDecompress(&shortHeader));

    HSTRING noEnd = Make({0, 0, 0, 0, 0x80, 0x02, 0, 0});
    EXPECT_FALSE(HuffmanDecompress(&noEnd)) << "no bits at all, so no END";

    HSTRING source = Make(Gradient(100, 20));
    ASSERT_TRUE(HuffmanCompress(&source, 100));
    const Bytes stream = Contents(source);
    // END comes last, so any shorter stream loses at least part of it.
    for (size_t cut = 8; cut < stream.size(); cut += 7) {
        HSTRING truncated = Make(Bytes(stream.begin(), stream.begin() + cut));
        EXPECT_FALSE(HuffmanDecompress(&truncated)) << "cut at " << cut;
    }

    // "AB": ESCAPE (1), 'A', ESCAPE (now 00), 'B', END. Turning the second escaped
    // byte into 'A' escapes a byte that is already in the tree.
    HSTRING ab = Make({'A', 'B'});
    ASSERT_TRUE(HuffmanCompress(&ab, 640));
    Bytes twice = Contents(ab);
    // ESCAPE, 'A' and the second ESCAPE take 1 + 8 + 2 = 11 bits, so the last three bits of 'B'
    // open byte 10; the XOR turns 010 into 001, making 0x42 into 0x41.
    twice[10] ^= 0x60;
    HSTRING corrupt = Make(twice);
    EXPECT_FALSE(HuffmanDecompress(&corrupt));
    ASSERT_TRUE(HuffmanDecompress(&ab));
    EXPECT_EQ(Contents(ab), (Bytes{'A', 'B'}));

    std::mt19937 rng(5);
    for (int trial = 0; trial < 300; ++trial) {
        Bytes garbled = stream;
        // The header is spared, and the XOR value runs from 1 to 255, so one code byte does
        // change.
        garbled[8 + rng() % (garbled.size() - 8)] ^= uint8_t(1 + rng() % 255);
        HSTRING s = Make(garbled);
        HuffmanDecompress(&s);  // any result, but within bounds (sanitizers watch)
    }
}

TEST(HuffmanCodec, StringThatCannotTakeTheStreamKeepsItsBytes)
{
    HSTRING readOnly("abcabc", false, true);
    EXPECT_FALSE(HuffmanCompress(&readOnly, 1));
    // Stride 1 would give 'a', 1, 1, 0xFE, 1, 1, so this also shows that no filtered bytes are
    // left behind.
    EXPECT_EQ(Contents(readOnly), (Bytes{'a', 'b', 'c', 'a', 'b', 'c'}));

    HSTRING fixed = Make(Bytes(4, 7));
    HSTRING small(fixed.Buffer, fixed.Length, false, false, false);
    EXPECT_FALSE(HuffmanCompress(&small, 1)) << "12 bytes of stream in a 4-byte string";
}

}  // namespace
