// The adaptive Huffman coder against its earlier form (HuffmanReference.h): the same
// streams from the same inputs, the same bytes or the same refusal from any stream
// (whole, cut, garbled, or a fuzz corpus file), and the same model after every step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "strings/HBitString.h"
#include "strings/HString.h"
#include "strings/HuffmanCodec.h"
#include "tests/strings/CodecBytes.h"
#include "tests/strings/HuffmanReference.h"

namespace {

using codec_bytes::Bytes;
using codec_bytes::Contents;
using codec_bytes::Make;
using codec_bytes::RandomBytes;
namespace reference = huffman_reference;

// Geometric draws with mean (1 - p) / p, about 32 for p = 0.03 and 0.67 for p = 0.6, so a small p
// spreads the counts over many symbols and a large one piles them on a few. Draws above 255 are
// capped to fit a byte.
Bytes Skewed(size_t n, unsigned seed, double p)
{
    std::mt19937 rng(seed);
    std::geometric_distribution<int> draw(p);
    Bytes b(n);
    for (auto& c : b)
        c = uint8_t(std::min(draw(rng), 255));
    return b;
}

// A smooth scene with bars and sensor noise, as an imager sends.
Bytes Scene(int width, int height)
{
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 2.0);
    Bytes image(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = 90 + 60 * std::sin(x / 70.0) * std::cos(y / 50.0) + y / 8.0;
            // Bars 6 pixels wide fill the middle third of the columns and the middle half of the
            // rows. At width 320, x = 108 gives 108 / 6 = 18, even, so 25, and x = 114 gives 230.
            if (x > width / 3 && x < 2 * width / 3 && y > height / 4 && y < 3 * height / 4) v = (x / 6) % 2 ? 230 : 25;
            // Clamped before the cast, since converting a double outside uint8_t's range is
            // undefined.
            image[size_t(y) * width + x] = uint8_t(std::clamp(v + noise(rng), 0.0, 255.0));
        }
    return image;
}

Bytes Words(size_t n)
{
    static const char* words[] = {"scanner", "image",   "decode", "symbol",  "the",    "of",   "baud",
                                  "115200",  "Code128", "PDF417", "trigger", "result", "frame"};
    std::mt19937 rng(11);
    std::string t;
    while (t.size() < n) {
        t += words[rng() % std::size(words)];
        t += rng() % 9 == 0 ? ".\r\n" : " ";
    }
    // The loop adds whole words until there are at least n bytes; the excess is cut, perhaps in
    // mid-word.
    t.resize(n);
    return Bytes(t.begin(), t.end());
}

struct Input {
    std::string name;
    Bytes data;
    int stride;
};

// Size decides where an input is used: over 100000 bytes it is left out of the symbol-by-symbol
// test, over 40000 out of the damaged streams. A stride no shorter than the data leaves nothing to
// subtract, so the words reach the coder as text.
std::vector<Input> Inputs()
{
    Bytes everyValue;
    for (int i = 0; i < 256 * 4; ++i)
        everyValue.push_back(uint8_t(i * 37));
    Bytes alternating;
    // The bytes run b a a b a a, so at stride 1 the deltas after the first cycle through 0xFF, 0
    // and 1 with nearly equal counts.
    for (int i = 0; i < 30000; ++i)
        alternating.push_back(i % 3 ? 'a' : 'b');
    return {
        {"empty", {}, 640},
        {"one byte", {0x41}, 640},
        {"AB", {'A', 'B'}, 640},
        {"equal bytes across rescales", Bytes(70000, 0x5A), 640},
        {"two symbols taking turns", alternating, 1},
        {"every byte value, stride 1", everyValue, 1},
        {"random bytes", RandomBytes(30000, 2), 640},
        {"four random values", RandomBytes(30000, 3, 4), 640},
        {"skewed, deep codes, many rescales", Skewed(250000, 4, 0.03), 640},
        {"skewed, shallow codes", Skewed(100000, 5, 0.6), 640},
        {"scene 320 x 240 at its row", Scene(320, 240), 320},
        {"scene, negative stride", Scene(64, 40), -7},
        {"scene, stride past the end", Scene(32, 8), 100000},
        {"words", Words(300000), 300000},
    };
}

// The whole model as the reference keeps it, with the current coder's in the same form.
bool SameModel(const HUFFMAN_MODEL& m, const reference::Model& r, std::string* why)
{
    if (m.NextFreeNode != r.NextFreeNode) {
        *why = "node count " + std::to_string(m.NextFreeNode) + " against " + std::to_string(r.NextFreeNode);
        return false;
    }
    // Every symbol is compared, so one not yet in the tree must be marked the same way in both.
    for (int s = 0; s < HUFFMAN_SYMBOL_COUNT; ++s)
        if (m.Leaf[s] != r.Leaf[s]) {
            *why = "leaf of symbol " + std::to_string(s);
            return false;
        }
    for (int n = 0; n < m.NextFreeNode; ++n) {
        const HUFFMAN_NODE& a = m.Nodes[n];
        const reference::Node& b = r.Nodes[n];
        if (a.Weight != b.Weight || a.Parent != b.Parent || a.ChildIsLeaf != b.ChildIsLeaf || a.Child != b.Child) {
            *why = "node " + std::to_string(n);
            return false;
        }
    }
    return true;
}

// What a decoder makes of one stream. The bytes stay empty on a refusal, so equality then ignores
// whatever each decoder left in its string.
struct Outcome {
    bool ok;
    Bytes bytes;
    bool operator==(const Outcome&) const = default;
};

Outcome DecodeNow(const Bytes& stream)
{
    HSTRING s = Make(stream);
    const bool ok = HuffmanDecompress(&s);
    return {ok, ok ? Contents(s) : Bytes{}};
}

Outcome DecodeBefore(const Bytes& stream)
{
    HSTRING s = Make(stream);
    const bool ok = reference::Decompress(&s);
    return {ok, ok ? Contents(s) : Bytes{}};
}

// EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns a
// value.
Bytes EncodeNow(const Input& in)
{
    HSTRING s = Make(in.data);
    EXPECT_TRUE(HuffmanCompress(&s, in.stride));
    return Contents(s);
}

Bytes EncodeBefore(const Input& in)
{
    HSTRING s = Make(in.data);
    EXPECT_TRUE(reference::Compress(&s, in.stride));
    return Contents(s);
}

TEST(HuffmanDifferential, SameStreamsAndSameBytesBack)
{
    for (const Input& in : Inputs()) {
        SCOPED_TRACE(in.name);
        const Bytes stream = EncodeNow(in);
        ASSERT_EQ(stream, EncodeBefore(in)) << "the stream changed";
        const Outcome now = DecodeNow(stream);
        ASSERT_TRUE(now.ok);
        EXPECT_EQ(now.bytes, in.data);
        EXPECT_EQ(now, DecodeBefore(stream));
    }
}

// The symbol-at-a-time interface gives what the whole-stream decoder gives.
TEST(HuffmanDifferential, SymbolBySymbolReadsTheSameStream)
{
    for (const Input& in : Inputs()) {
        if (in.data.size() > 100000) continue;
        SCOPED_TRACE(in.name);
        const Bytes stream = EncodeNow(in);
        HUFFMAN_BIT_READER reader;
        HuffmanStartReading(&reader, stream.data() + 8, unsigned(stream.size() - 8));
        auto model = std::make_unique<HUFFMAN_MODEL>();
        HuffmanResetTree(model.get());
        Bytes restored;
        // Each symbol is counted after it is read, in step with the encoder, or the next code
        // would be read from the wrong tree. END leaves the loop uncounted.
        for (;;) {
            const int symbol = HuffmanReadSymbol(model.get(), &reader);
            ASSERT_GE(symbol, 0);
            if (symbol == HUFFMAN_END) break;
            restored.push_back(uint8_t(symbol));
            HuffmanCountSymbol(model.get(), symbol);
        }
        // The symbols are deltas, so the expected bytes are the input passed through the filter
        // alone.
        HSTRING deltas = Make(in.data);
        reference::FilterDeltas(&deltas, in.stride, false);
        EXPECT_EQ(restored, Contents(deltas)) << "the deltas, before their filter is undone";
        ASSERT_GE(reader.Count, 0);
        // Unread bytes and buffered bits together may only be padding: the stream for the single
        // byte 0x41 has 1 + 8 + 1 = 10 code bits in two bytes, leaving 6.
        EXPECT_LT((reader.End - reader.Next) * 8 + reader.Count, 8) << "END ends in the stream's last byte";
    }
}

// Everything a fuzz corpus of the codecs keeps, when the tree has one.
std::vector<Bytes> CorpusFiles()
{
    std::vector<Bytes> files;
    const std::filesystem::path root = std::filesystem::path(ORV_SOURCE_DIR) / "tests/strings/fuzz";
    std::error_code error;
    // A missing directory sets error and gives the end iterator, so the result is then empty and
    // no test fails for it.
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // The name is sought in the whole path, so a directory called corpus takes in the regular
        // files beneath it.
        if (!it->is_regular_file() || it->path().string().find("corpus") == std::string::npos) continue;
        std::ifstream file(it->path(), std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return files;
}

TEST(HuffmanDifferential, DamagedStreamsEndAsBefore)
{
    std::vector<Bytes> streams = CorpusFiles();
    std::mt19937 rng(9);
    for (const Input& in : Inputs()) {
        if (in.data.size() > 40000) continue;
        const Bytes stream = EncodeNow(in);
        // Cuts start at 0 and so fall inside the header too. The step keeps them to 40 at most: a
        // 1000-byte stream is cut every 26 bytes, 39 times.
        for (size_t cut = 0; cut < stream.size(); cut += 1 + stream.size() / 40)
            streams.emplace_back(stream.begin(), stream.begin() + cut);
        // Only streams with something after the 8-byte header qualify, or the modulo below would
        // divide by zero.
        for (int trial = 0; trial < 40 && stream.size() > 8; ++trial) {
            Bytes garbled = stream;
            // One to three single-bit flips; two on the same bit cancel, which still leaves a fair
            // comparison.
            for (int flips = 1 + int(rng() % 3); flips > 0; --flips)
                garbled[8 + rng() % (garbled.size() - 8)] ^= uint8_t(1u << (rng() % 8));
            streams.push_back(garbled);
        }
    }
    for (int trial = 0; trial < 200; ++trial) {
        // 8 to 307 bytes, so the header is complete.
        Bytes noise = RandomBytes(8 + rng() % 300, 100 + trial);
        noise[0] = uint8_t(rng());
        streams.push_back(noise);
    }
    streams.push_back(Bytes(40, 0x00));
    // The header claims 4294967295 bytes, while the codes spell ESCAPE, 0xFF and END: a single
    // byte.
    streams.push_back(Bytes(40, 0xFF));

    int refused = 0;
    for (size_t i = 0; i < streams.size(); ++i) {
        const Outcome now = DecodeNow(streams[i]);
        ASSERT_EQ(now, DecodeBefore(streams[i])) << "stream " << i << " of " << streams[i].size() << " bytes";
        refused += !now.ok;
    }
    // Two decoders that accepted everything would agree as well, so a good number of streams must
    // be refused.
    EXPECT_GT(refused, 100) << "the damaged streams include refusals";
}

TEST(HuffmanDifferential, ModelAfterEveryStep)
{
    auto now = std::make_unique<HUFFMAN_MODEL>();
    auto before = std::make_unique<reference::Model>();
    HuffmanResetTree(now.get());
    reference::ResetTree(before.get());
    HBITSTRING sinkNow(64, true), sinkBefore(64, true);
    // Shallow and deep codes in turn, every byte value, and rescales on the way.
    const Bytes symbols = [] {
        Bytes b = Skewed(60000, 21, 0.04);
        const Bytes wide = RandomBytes(20000, 22);
        b.insert(b.end(), wide.begin(), wide.end());
        const Bytes narrow = Skewed(40000, 23, 0.5);
        b.insert(b.end(), narrow.begin(), narrow.end());
        return b;
    }();
    std::string why;
    for (size_t i = 0; i < symbols.size(); ++i) {
        ASSERT_TRUE(HuffmanWriteSymbol(now.get(), symbols[i], &sinkNow));
        ASSERT_TRUE(reference::WriteSymbol(before.get(), symbols[i], &sinkBefore));
        // Compared before counting, which can change the codes. The sinks are emptied after each
        // step, so a mismatch belongs to this symbol alone.
        ASSERT_EQ(Contents(sinkNow), Contents(sinkBefore)) << "code of step " << i;
        HuffmanCountSymbol(now.get(), symbols[i]);
        reference::CountSymbol(before.get(), symbols[i]);
        ASSERT_TRUE(SameModel(*now, *before, &why)) << "step " << i << ": " << why;
        sinkNow.Clear();
        sinkBefore.Clear();
    }
}

}  // namespace
