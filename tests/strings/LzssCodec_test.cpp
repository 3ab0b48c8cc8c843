/*
 * Pins down the LZSS stream format and the tree the encoder searches for matches. A stream is a
 * four-byte length, low byte first, followed by tokens packed from the high bit down. Compressed
 * makes streams that the tests compare with hand-worked bytes and recorded digests, restore, cut
 * or garble. DecodeByTheRules is a second, plain decoder that LzssDecompress must agree with on
 * valid and invalid input alike. The tree test bypasses the streams and drives the insert and
 * remove functions itself.
 */
#include "strings/LzssCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "strings/HBitString.h"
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
    // The end token is a 0 flag and twelve 0 position bits, 13 bits padded to two bytes.
    EXPECT_EQ(Compressed({}), (Bytes{0, 0, 0, 0, 0x00, 0x00}));
    // A literal is a 1 flag and the byte: 1 01000001 fills A0 and the top bit of 80. With the end
    // token that makes 22 bits, hence three bytes.
    EXPECT_EQ(Compressed({'A'}), (Bytes{1, 0, 0, 0, 0xA0, 0x80, 0x00}));
    // A literal, then a match at position 1 of length 3 that overlaps its own output.
    EXPECT_EQ(Compressed({'A', 'A', 'A', 'A'}), (Bytes{4, 0, 0, 0, 0xA0, 0x80, 0x04, 0x40, 0x00}));

    for (const Bytes& stream : {Compressed({}), Compressed({'A'}), Compressed({'A', 'A', 'A', 'A'})}) {
        HSTRING s = Make(stream);
        ASSERT_TRUE(LzssDecompress(&s));
        // The first byte is the whole length here because these inputs are shorter than 256 bytes.
        EXPECT_EQ(s.Length, stream[0]);
    }
}

TEST(LzssCodec, StreamsStayAsRecorded)
{
    // The streams the encoder made when these digests were taken: a faster
    // match finder must find the same matches.
    const uint64_t recorded[] = {
        0xd7e4fcfa299d713dull, 0xce5e798b0529d757ull, 0x0b64e3fbac40fd65ull, 0x84acc363422aa7c5ull,
        0xb9f02da15fdacd76ull, 0x6485458424ee8fbfull, 0x99803a5e0d65aa5aull, 0x1faca3b9577198ceull,
        0x6733ff471a9b1d68ull, 0x2f2cae6951da94d0ull, 0x5486784b7f20006eull, 0xb41c4e606d981e65ull,
        0xb5a1df6ba25ecdb9ull, 0x9820ecb3fb272e5cull, 0x8bfb2cd3bf87b6bfull,
    };
    const auto corpus = codec_bytes::StreamCorpus();
    // Must be fatal, as the loop uses the same index for both tables.
    ASSERT_EQ(corpus.size(), std::size(recorded));
    for (size_t i = 0; i < corpus.size(); ++i) {
        const Bytes stream = Compressed(corpus[i].bytes);
        EXPECT_EQ(codec_bytes::Digest(stream), recorded[i]) << corpus[i].name << " of " << corpus[i].bytes.size();
    }
}

TEST(LzssCodec, FirstTokenMatchCopiesTheZeroWindow)
{
    // match at position 5, length 3; then the end token.
    HSTRING s = Make({3, 0, 0, 0, 0x00, 0x28, 0x80, 0x00});
    // After the header the bits read 0, 000000000101, 0001. Output starts at window position 1, so
    // positions 5 to 7 are still unwritten and give zeros.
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
        {"zeros after data: matches into the initial window",
         [] {
             Bytes b(5000, 0);
             b[0] = 1;
             return b;
         }()},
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
    // A match covers at most 17 bytes and costs 17 bits, so 70000 zeros need about 4118 matches,
    // or some 8750 bytes, under the limit of 10000.
    EXPECT_LT(Compressed(Bytes(70000, 0)).size(), 70000u / 7);
}

TEST(LzssCodec, TreeHoldsEachPositionAtMostOnceAndStaysOrdered)
{
    // Insert and remove as the encoder does and check the links after every step.
    auto state = std::make_unique<LZSS_STATE>();
    std::memset(state->Window, 0, sizeof state->Window);
    const Bytes data = RandomBytes(3 * LZSS_WINDOW_SIZE, 9, 4);
    // The window's first bytes are repeated behind its end, so a key that starts near the end can
    // be compared in one piece without wrapping.
    for (int p = 0; p < LZSS_WINDOW_SIZE + LZSS_LOOK_AHEAD; ++p)
        state->Window[p] = data[p % LZSS_WINDOW_SIZE];
    LzssInitTree(state.get(), 1);
    int matchPosition = 0;
    // Position 1 is already in the tree from LzssInitTree. Stopping before 3000 keeps p below the
    // window size, so it never wraps to position 0.
    for (int step = 2; step < 3000; ++step) {
        const int p = step % LZSS_WINDOW_SIZE;
        // Takes out the position 40 steps back, which leaves at most p - 39 to p, the 40 allowed
        // below. In the first steps that position was never inserted: step 2 removes 4058, which
        // must do no harm.
        LzssRemovePosition(state.get(), (p + LZSS_WINDOW_SIZE - 40) % LZSS_WINDOW_SIZE);
        LzssInsertPosition(state.get(), p, &matchPosition);
        // The full walk runs at steps 251, 502 and so on up to 2761.
        if (step % 251 != 0) continue;
        int count = 0;
        for (int n = 0; n < LZSS_WINDOW_SIZE; ++n) {
            const LZSS_TREE_NODE& node = state->Tree[n];
            // A parent of 0 marks a position that is not in the tree, which works because position
            // 0 is never a node there.
            if (node.Parent == 0) continue;
            ++count;
            const LZSS_TREE_NODE& parent = state->Tree[node.Parent];
            // Links are checked in both directions: the parent must name this node as a child, and
            // its children must name it as their parent.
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
        // The real tree hangs from the larger side of the root entry, which has no key of its own.
        int n = state->Tree[LZSS_TREE_ROOT].LargerChild;
        // An in-order walk with its own stack: go down the smaller side, take the node, then turn
        // to its larger side.
        while (n != 0 || !pending.empty()) {
            for (; n != 0; n = state->Tree[n].SmallerChild)
                pending.push_back(n);
            n = pending.back();
            pending.pop_back();
            inOrder.push_back(n);
            n = state->Tree[n].LargerChild;
        }
        // Compares the nodes reachable from the root with those that claim a parent, so a detached
        // or doubly linked node shows up.
        ASSERT_EQ(int(inOrder.size()), count);
        for (size_t k = 1; k < inOrder.size(); ++k)
            ASSERT_LE(std::memcmp(state->Window + inOrder[k - 1], state->Window + inOrder[k], LZSS_LOOK_AHEAD), 0);
        EXPECT_GT(count, 0);
        EXPECT_LE(count, 40);
    }
}

TEST(LzssCodec, MalformedStreamsFail)
{
    // The first two cannot hold the length; the third holds it but has no end token.
    for (const Bytes& tooShort : {Bytes{}, Bytes{1, 0, 0}, Bytes{1, 0, 0, 0}}) {
        HSTRING s = Make(tooShort);
        EXPECT_FALSE(LzssDecompress(&s));
    }
    const Bytes stream = Compressed(RandomBytes(3000, 4, 16));
    // The cuts start behind the length. Each loses at least the last byte, and with it part of the
    // end token.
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

// The token rules read one bit at a time into a 4096-byte window, as plainly as
// they are stated: the decoder must agree with them on every stream, whole, cut
// off or garbled.
bool DecodeByTheRules(const Bytes& stream, Bytes* restored)
{
    if (stream.size() < 4) return false;
    // Starts behind the 32 bits of length, which this decoder does not use: only the end token
    // stops it.
    size_t bit = 32;
    auto read = [&](int count, uint32_t* value) {
        // Refuses a field that would run past the stream before any of its bits are read.
        if (bit + count > stream.size() * 8) return false;
        *value = 0;
        for (int i = 0; i < count; ++i, ++bit)
            *value = *value << 1 | ((stream[bit / 8] >> (7 - bit % 8)) & 1);
        return true;
    };
    uint8_t window[LZSS_WINDOW_SIZE] = {};
    int current = 1;
    // Each byte enters the window as soon as it is produced, so an overlapping match can read its
    // own output.
    auto put = [&](uint8_t byte) {
        restored->push_back(byte);
        window[current] = byte;
        current = (current + 1) % LZSS_WINDOW_SIZE;
    };
    restored->clear();
    for (;;) {
        uint32_t flag, value, position, length;
        if (!read(1, &flag)) return false;
        if (flag) {
            if (!read(8, &value)) return false;
            put(uint8_t(value));
            continue;
        }
        if (!read(12, &position)) return false;
        // Position 0 is the end token, and whatever bits follow it are ignored.
        if (position == 0) return true;
        if (!read(4, &length)) return false;
        // The four-bit field stands for lengths 2 to 17. A match from position 4095 goes on at
        // position 0.
        for (uint32_t i = 0; i < length + 2; ++i)
            put(window[(position + i) % LZSS_WINDOW_SIZE]);
    }
}

TEST(LzssCodec, DecoderAgreesWithTheTokenRules)
{
    std::mt19937 rng(7);
    auto expectAgreement = [](const Bytes& stream, const char* what) {
        Bytes expected;
        const bool valid = DecodeByTheRules(stream, &expected);
        HSTRING s = Make(stream);
        ASSERT_EQ(LzssDecompress(&s), valid) << what << ", " << stream.size() << " bytes";
        if (valid) {
            ASSERT_EQ(Contents(s), expected) << what;
        } else {
            ASSERT_EQ(Contents(s), stream) << what << ": a failed decoding keeps the stream";
        }
    };
    // Streams of the encoder, each cut at every length.
    for (const Bytes& data : {RandomBytes(300, 1, 3), RandomBytes(40, 2), Bytes(60, 'z')}) {
        const Bytes stream = Compressed(data);
        // Runs from the empty stream to the whole one, so both results, refused and valid, occur.
        for (size_t cut = 0; cut <= stream.size(); ++cut)
            expectAgreement(Bytes(stream.begin(), stream.begin() + cut), "cut");
    }
    // Tokens chosen at random: matches of every length and distance, the 4096-byte
    // distance (the position being written), matches into the unwritten window,
    // short distances that overlap the match's own output.
    for (int trial = 0; trial < 400; ++trial) {
        // The length stays 0 whatever tokens follow, so agreement also requires the decoder not to
        // rely on it.
        HBITSTRING bits(64, true);
        for (int k = 0; k < 4; ++k)
            bits.AppendBits(0, 8);
        const int tokens = int(rng() % 600);
        int current = 1;
        for (int t = 0; t < tokens; ++t) {
            if (rng() % 3 == 0) {
                // Flag and byte go out in one write: 0x100 is the 1 flag above the eight data
                // bits.
                bits.AppendBits(0x100u | (rng() & 0xFF), 9);
                current = (current + 1) % LZSS_WINDOW_SIZE;
                continue;
            }
            const uint32_t length = rng() % 16;
            uint32_t position;
            switch (rng() % 4) {
            case 0: position = current; break;
            // Gives distances 1 to 20, many of them shorter than the match.
            case 1: position = (current + LZSS_WINDOW_SIZE - 1 - rng() % 20) % LZSS_WINDOW_SIZE; break;
            default: position = rng() % LZSS_WINDOW_SIZE; break;
            }
            // Position 0 would end the stream early.
            if (position == 0) position = 1;
            // Position and length take 16 bits, so the 17th, written first, is the 0 flag.
            // Position 5 with field 1 is 0x51.
            bits.AppendBits(position << 4 | length, 17);
            // Must advance as the decoder does, or the chosen distances would no longer be the
            // intended ones.
            current = (current + int(length) + 2) % LZSS_WINDOW_SIZE;
        }
        // About one stream in eight is left without an end token.
        if (rng() % 8 != 0) bits.AppendBits(0, 13);
        expectAgreement(Contents(bits), "random tokens");
    }
    // Garbage and garbled streams.
    const Bytes stream = Compressed(RandomBytes(5000, 3, 20));
    for (int trial = 0; trial < 300; ++trial) {
        Bytes garbled = stream;
        for (int flips = 1 + int(rng() % 3); flips > 0; --flips)
            garbled[4 + rng() % (garbled.size() - 4)] ^= uint8_t(1 + rng() % 255);
        expectAgreement(garbled, "garbled");
        expectAgreement(RandomBytes(4 + rng() % 64, unsigned(trial)), "garbage");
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
