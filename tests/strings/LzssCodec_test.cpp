#include "strings/LzssCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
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

Bytes Compressed(const Bytes& data)
{
    HSTRING s = Make(data);
    EXPECT_TRUE(LzssCompress(&s));
    return Contents(s);
}

TEST(LzssCodec, WorkedStreams)
{
    EXPECT_EQ(Compressed({}), (Bytes{0, 0, 0, 0, 0x00, 0x00}));
    EXPECT_EQ(Compressed({'A'}), (Bytes{1, 0, 0, 0, 0xA0, 0x80, 0x00}));
    // A literal, then a match at position 1 of length 3 that overlaps its own output.
    EXPECT_EQ(Compressed({'A', 'A', 'A', 'A'}), (Bytes{4, 0, 0, 0, 0xA0, 0x80, 0x04, 0x40, 0x00}));

    for (const Bytes& stream : {Compressed({}), Compressed({'A'}), Compressed({'A', 'A', 'A', 'A'})}) {
        HSTRING s = Make(stream);
        ASSERT_TRUE(LzssDecompress(&s));
        EXPECT_EQ(s.Length, stream[0]);
    }
}

TEST(LzssCodec, FirstTokenMatchCopiesTheZeroWindow)
{
    // match at position 5, length 3; then the end token.
    HSTRING s = Make({3, 0, 0, 0, 0x00, 0x28, 0x80, 0x00});
    ASSERT_TRUE(LzssDecompress(&s));
    EXPECT_EQ(Contents(s), (Bytes{0, 0, 0}));
}

TEST(LzssCodec, RoundTrips)
{
    std::string text;
    while (text.size() < 30000)
        text += "IMGSHP " + std::to_string(text.size() % 977) + " scanner; ";
    Bytes image(640 * 60);
    for (unsigned i = 0; i < image.size(); ++i)
        image[i] = uint8_t((i % 640) / 5 + (i / 640));
    struct Case {
        const char* name;
        Bytes data;
    };
    const Case cases[] = {
        {"one byte (22 bits, more than 5/4 of it)", {0x7E}},
        {"9000 random bytes, wrapping the window twice", RandomBytes(9000, 1)},
        {"few symbols, long matches across the wrap", RandomBytes(50000, 2, 3)},
        {"long run", Bytes(70000, 0)},
        {"zeros after data: matches into the initial window", [] { Bytes b(5000, 0); b[0] = 1; return b; }()},
        {"text", Bytes(text.begin(), text.end())},
        {"gradient 640 wide", image},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HSTRING s = Make(c.data);
        ASSERT_TRUE(LzssCompress(&s));
        uint32_t length = 0;
        ASSERT_TRUE(s.ReadLongAt(0, 4, &length));
        EXPECT_EQ(length, c.data.size());
        ASSERT_TRUE(LzssDecompress(&s));
        EXPECT_EQ(Contents(s), c.data);
    }
    EXPECT_LT(Compressed(Bytes(70000, 0)).size(), 70000u / 7);
}

TEST(LzssCodec, TreeHoldsEachPositionAtMostOnceAndStaysOrdered)
{
    // Insert and remove as the encoder does and check the links after every step.
    auto state = std::make_unique<LZSS_STATE>();
    std::memset(state->Window, 0, sizeof state->Window);
    const Bytes data = RandomBytes(3 * LZSS_WINDOW_SIZE, 9, 4);
    for (int p = 0; p < LZSS_WINDOW_SIZE + LZSS_LOOK_AHEAD; ++p)
        state->Window[p] = data[p % LZSS_WINDOW_SIZE];
    LzssInitTree(state.get(), 1);
    int matchPosition = 0;
    for (int step = 2; step < 3000; ++step) {
        const int p = step % LZSS_WINDOW_SIZE;
        LzssRemovePosition(state.get(), (p + LZSS_WINDOW_SIZE - 40) % LZSS_WINDOW_SIZE);
        LzssInsertPosition(state.get(), p, &matchPosition);
        if (step % 251 != 0)
            continue;
        int count = 0;
        for (int n = 0; n < LZSS_WINDOW_SIZE; ++n) {
            const LZSS_TREE_NODE& node = state->Tree[n];
            if (node.Parent == 0)
                continue;
            ++count;
            const LZSS_TREE_NODE& parent = state->Tree[node.Parent];
            ASSERT_TRUE(parent.SmallerChild == n || parent.LargerChild == n) << "node " << n;
            for (int child : {node.SmallerChild, node.LargerChild}) {
                if (child != 0) {
                    ASSERT_EQ(state->Tree[child].Parent, n);
                }
            }
        }
        EXPECT_EQ(state->Tree[0].Parent, 0) << "position 0 never enters the tree";
        // In order, the keys (17 bytes from each position) never decrease.
        std::vector<int> inOrder;
        std::vector<int> pending;
        int n = state->Tree[LZSS_TREE_ROOT].LargerChild;
        while (n != 0 || !pending.empty()) {
            for (; n != 0; n = state->Tree[n].SmallerChild)
                pending.push_back(n);
            n = pending.back();
            pending.pop_back();
            inOrder.push_back(n);
            n = state->Tree[n].LargerChild;
        }
        ASSERT_EQ(int(inOrder.size()), count);
        for (size_t k = 1; k < inOrder.size(); ++k)
            ASSERT_LE(std::memcmp(state->Window + inOrder[k - 1], state->Window + inOrder[k], LZSS_LOOK_AHEAD), 0);
        EXPECT_GT(count, 0);
        EXPECT_LE(count, 40);
    }
}

TEST(LzssCodec, MalformedStreamsFail)
{
    for (const Bytes& tooShort : {Bytes{}, Bytes{1, 0, 0}, Bytes{1, 0, 0, 0}}) {
        HSTRING s = Make(tooShort);
        EXPECT_FALSE(LzssDecompress(&s));
    }
    const Bytes stream = Compressed(RandomBytes(3000, 4, 16));
    for (size_t cut = 4; cut < stream.size(); cut += 5) {
        HSTRING s = Make(Bytes(stream.begin(), stream.begin() + cut));
        EXPECT_FALSE(LzssDecompress(&s)) << "cut at " << cut;
    }
    std::mt19937 rng(6);
    for (int trial = 0; trial < 300; ++trial) {
        Bytes garbled = stream;
        garbled[4 + rng() % (garbled.size() - 4)] ^= uint8_t(1 + rng() % 255);
        HSTRING s = Make(garbled);
        LzssDecompress(&s);  // any result, but within bounds (sanitizers watch)
    }
}

TEST(LzssCodec, StringThatCannotTakeTheResultFails)
{
    HSTRING readOnly("abcdefgh", false, true);
    EXPECT_FALSE(LzssCompress(&readOnly));
    EXPECT_EQ(Contents(readOnly), (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}));

    HSTRING stream = Make(Compressed(Bytes(1000, 'x')));
    HSTRING fixed(stream.Buffer, stream.Length, false, false, false);
    EXPECT_FALSE(LzssDecompress(&fixed)) << "1000 bytes do not fit a fixed string of the stream's size";
}

}  // namespace
