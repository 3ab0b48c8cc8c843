// The sanitizer build runs the fuzz entry over every truncation and every
// single-bit flip of a few well-formed frames and tables (the kept corpus runs
// as devcomm_tag_fuzz_corpus). A crash, a sanitizer report or a broken round trip
// (the entry aborts) fails the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/devcomm/ByteText.h"
#include "tests/devcomm/fuzz/TagFuzz.h"

namespace {

void Feed(unsigned char selector, const std::string& bytes)
{
    std::string input(1, static_cast<char>(selector));
    input += bytes;
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

TEST(MalformedFrames, EveryTruncationAndBitFlip)
{
    const std::vector<std::string> wellFormed = {
        Framed("IMGSHP3P10L640R\"a\\22b\\1D\"TEXT" + GS + "pixels"),
        Framed("IMGSHP1P" + GS + "a\x1B\x1B" + "b\x1B\x04\x04"),
        Framed("VRFCAL" + GS + "DATE 10 2026-12-15DESC 3 a b" + RS + RS + "DATE 1 x"),
        Framed("FLSSTO5P\"f\"FILE6CMP4096STARTADDRESS" + GS + "image"),
        "DECRES0WCHAR\"\\41\"CID" + GS,
        "DATE 3 abc" + RS + "DESC 4 a" + RS + "b",
    };
    for (const std::string& frame : wellFormed) {
        for (unsigned char selector = 0; selector < 48; ++selector) {
            for (size_t cut = 0; cut <= frame.size(); ++cut)
                Feed(selector, frame.substr(0, cut));
            for (size_t bit = 0; bit < frame.size() * 8; ++bit) {
                std::string flipped = frame;
                flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
                Feed(selector, flipped);
            }
        }
    }
}

}  // namespace
