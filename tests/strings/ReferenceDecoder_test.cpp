// Our encoders' streams of methods 1 and 2 read by an independent decoder (Python,
// tools/reference_decoder.py): two implementations agreeing on the format is the
// check that a device's decoder will read them. The LZSS match choice is checked
// against an independent encoder (tools/reference_encoder.py) byte for byte.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "strings/HString.h"
#include "tests/strings/CodecBytes.h"
#include "strings/HuffmanCodec.h"
#include "strings/LzssCodec.h"
#include "tests/strings/OutsideTool.h"

namespace {

using codec_bytes::Bytes;
using codec_bytes::Contents;
namespace tool = outside_tool;

// Each test runs on its own fixture object, so it starts with a new, empty scratch folder that
// goes away with scratch_. Within one test the Run calls share the file names in and out.
class ReferenceDecoder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip or a failed assertion in SetUp keeps the test body from running, so the tests may
        // take Python and the folder for granted.
        if (!tool::Available(tool::Python())) GTEST_SKIP() << "python3 is not installed";
        ASSERT_TRUE(scratch_.Ok());
    }

    // Runs a reference tool on input; false when it fails (for the decoder: when it
    // reports the stream as malformed).
    bool Run(const char* script, const char* method, const Bytes& input, Bytes* output)
    {
        const std::string in = scratch_.File("in"), out = scratch_.File("out");
        tool::WriteFile(in, input);
        // Run reuses the name out, so an earlier result has to go first. Otherwise a tool that
        // ended with 0 but wrote nothing would seem to have produced the bytes of the previous
        // call.
        std::remove(out.c_str());
        // The quotes keep each path one shell word; method goes in bare and has to be a plain
        // word. Error text is dropped because a refused stream is an expected answer in the
        // cut-stream test.
        const std::string command =
            tool::Python() + " '" + tool::Script(script) + "' " + method + " '" + in + "' '" + out + "' 2>/dev/null";
        // Any status but 0 counts as failure, a shell that could not start the program included.
        // *output then keeps what it held.
        if (std::system(command.c_str()) != 0) return false;
        *output = tool::ReadFile(out);
        return true;
    }
    bool Decode(const char* method, const Bytes& stream, Bytes* restored)
    {
        return Run("reference_decoder.py", method, stream, restored);
    }

    tool::ScratchFolder scratch_;
};

struct Sample {
    const char* name;
    Bytes data;
};

std::vector<Sample> Samples()
{
    // The fixed seed gives the same samples on each call, so a failure can be repeated. Three
    // samples draw from this one generator in turn: an extra draw in an earlier one changes the
    // later ones.
    std::mt19937 rng(11);
    Bytes random(9000);
    for (auto& c : random)
        c = uint8_t(rng());
    Bytes fewSymbols(20000);  // many ties, full-length matches and deep trees
    for (auto& c : fewSymbols)
        c = uint8_t('a' + rng() % 3);
    Bytes image(640 * 30);
    // A slope across the row and down the rows with a little noise: i = 645 is column 5 of row 1
    // and gives 1 + 3 + 0..2. The largest value is 159 + 87 + 2 = 248, so no pixel wraps.
    for (unsigned i = 0; i < image.size(); ++i)
        image[i] = uint8_t((i % 640) / 4 + (i / 640) * 3 + (rng() % 3));
    Bytes text;
    const std::string line = "Scanner ready. Symbology: Code 128, PDF417, Aztec; rate 115200.\r\n";
    while (text.size() < 12000)
        text.insert(text.end(), line.begin(), line.end() - (text.size() % 5));
    return {
        {"empty", {}},      {"one byte", {0x41}},          {"40000 equal bytes", Bytes(40000, 0xC3)},
        {"random", random}, {"three symbols", fewSymbols}, {"image rows", image},
        {"text", text},
    };
}

TEST_F(ReferenceDecoder, ReadsOurHuffmanStreams)
{
    for (const Sample& s : Samples()) {
        SCOPED_TRACE(s.name);
        // Decode is told the method but not the stride, so a stream has to be readable without it,
        // whichever stride the encoder was given.
        for (int stride : {640, 1}) {
            HSTRING data(s.data.data(), unsigned(s.data.size()), true, false, false);
            // The codec works in place: data holds the stream afterwards, and s.data stays as the
            // original to compare with.
            ASSERT_TRUE(HuffmanCompress(&data, stride));
            Bytes restored;
            ASSERT_TRUE(Decode("huffman", Contents(data), &restored)) << "stride " << stride;
            EXPECT_EQ(restored, s.data) << "stride " << stride;
        }
    }
}

TEST_F(ReferenceDecoder, ReadsOurLzssStreams)
{
    for (const Sample& s : Samples()) {
        SCOPED_TRACE(s.name);
        HSTRING data(s.data.data(), unsigned(s.data.size()), true, false, false);
        ASSERT_TRUE(LzssCompress(&data));
        Bytes restored;
        ASSERT_TRUE(Decode("lzss", Contents(data), &restored));
        EXPECT_EQ(restored, s.data);
    }
}

// Stricter than a round trip: a stream that restores correctly but chose another match somewhere
// still fails here.
TEST_F(ReferenceDecoder, IndependentLzssEncoderMakesTheSameStreams)
{
    for (const Sample& s : Samples()) {
        SCOPED_TRACE(s.name);
        HSTRING data(s.data.data(), unsigned(s.data.size()), true, false, false);
        ASSERT_TRUE(LzssCompress(&data));
        Bytes theirs;
        ASSERT_TRUE(Run("reference_encoder.py", "lzss", s.data, &theirs));
        EXPECT_EQ(Contents(data), theirs);
    }
}

TEST_F(ReferenceDecoder, AgreesThatCutStreamsAreMalformed)
{
    const Bytes data(3000, 0x11);
    HSTRING stream(data.data(), unsigned(data.size()), true, false, false);
    ASSERT_TRUE(HuffmanCompress(&stream, 640));
    Bytes cut = Contents(stream);
    // One missing byte is the smallest possible cut. A decoder that handed back what it had
    // restored so far and reported success would be caught by it.
    cut.pop_back();
    Bytes restored;
    EXPECT_FALSE(Decode("huffman", cut, &restored));
    HSTRING ours(cut.data(), unsigned(cut.size()), true, false, false);
    EXPECT_FALSE(HuffmanDecompress(&ours));

    HSTRING lzss(data.data(), unsigned(data.size()), true, false, false);
    ASSERT_TRUE(LzssCompress(&lzss));
    cut = Contents(lzss);
    cut.pop_back();
    EXPECT_FALSE(Decode("lzss", cut, &restored));
    HSTRING oursLzss(cut.data(), unsigned(cut.size()), true, false, false);
    EXPECT_FALSE(LzssDecompress(&oursLzss));
}

}  // namespace
