// Our encoders' streams of methods 1 and 2 read by an independent decoder (Python,
// tools/reference_decoder.py): two implementations agreeing on the format is the
// check that a device's decoder will read them.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "strings/HString.h"
#include "strings/HuffmanCodec.h"

namespace {

using Bytes = std::vector<uint8_t>;

class ReferenceDecoder : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("python3 -c '' 2>/dev/null") != 0)
            GTEST_SKIP() << "python3 is not installed";
        char pattern[] = "/tmp/orv-refdec-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        if (!dir_.empty())
            std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // Runs the reference decoder on a stream; false when it reports the stream as
    // malformed.
    bool Decode(const char* method, const Bytes& stream, Bytes* restored)
    {
        const std::string in = dir_ + "/stream", out = dir_ + "/restored";
        std::ofstream(in, std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
        std::remove(out.c_str());
        const std::string command = std::string("python3 '") + ORV_SOURCE_DIR +
                                    "/tests/strings/tools/reference_decoder.py' " + method + " '" +
                                    in + "' '" + out + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return false;
        std::ifstream file(out, std::ios::binary);
        restored->assign(std::istreambuf_iterator<char>(file), {});
        return true;
    }

    std::string dir_;
};

Bytes Contents(const HSTRING& s)
{
    return Bytes(s.Buffer, s.Buffer + s.Length);
}

struct Sample {
    const char* name;
    Bytes data;
};

std::vector<Sample> Samples()
{
    std::mt19937 rng(11);
    Bytes random(9000);
    for (auto& c : random)
        c = uint8_t(rng());
    Bytes image(640 * 30);
    for (unsigned i = 0; i < image.size(); ++i)
        image[i] = uint8_t((i % 640) / 4 + (i / 640) * 3 + (rng() % 3));
    Bytes text;
    const std::string line = "Scanner ready. Symbology: Code 128, PDF417, Aztec; rate 115200.\r\n";
    while (text.size() < 12000)
        text.insert(text.end(), line.begin(), line.end() - (text.size() % 5));
    return {
        {"empty", {}},
        {"one byte", {0x41}},
        {"40000 equal bytes", Bytes(40000, 0xC3)},
        {"random", random},
        {"image rows", image},
        {"text", text},
    };
}

TEST_F(ReferenceDecoder, ReadsOurHuffmanStreams)
{
    for (const Sample& s : Samples()) {
        SCOPED_TRACE(s.name);
        for (int stride : {640, 1}) {
            HSTRING data(s.data.data(), unsigned(s.data.size()), true, false, false);
            ASSERT_TRUE(HuffmanCompress(&data, stride));
            Bytes restored;
            ASSERT_TRUE(Decode("huffman", Contents(data), &restored)) << "stride " << stride;
            EXPECT_EQ(restored, s.data) << "stride " << stride;
        }
    }
}

TEST_F(ReferenceDecoder, AgreesThatCutStreamsAreMalformed)
{
    const Bytes data(3000, 0x11);
    HSTRING stream(data.data(), unsigned(data.size()), true, false, false);
    ASSERT_TRUE(HuffmanCompress(&stream, 640));
    Bytes cut = Contents(stream);
    cut.pop_back();
    Bytes restored;
    EXPECT_FALSE(Decode("huffman", cut, &restored));
    HSTRING ours(cut.data(), unsigned(cut.size()), true, false, false);
    EXPECT_FALSE(HuffmanDecompress(&ours));
}

}  // namespace
