/*
 * Compares CalculateCrc16 with a second implementation, the one in Python's binascii, over blocks
 * of many lengths and contents. Inputs builds the blocks, and PythonCrcs writes them to a
 * temporary file, one line of hex digits each, and reads one checksum per line back, so results
 * and blocks are matched by index alone. The other tests run without Python and pin the result for
 * empty and negative lengths and the independence of successive calls.
 */
#include "strings/Crc16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Block = std::vector<unsigned char>;

// Blocks of every shape that matters: empty, single bytes at the edges, runs of one
// value, all byte values, and pseudo-random blocks of awkward lengths.
std::vector<Block> Inputs()
{
    std::vector<Block> blocks;
    blocks.push_back({});
    for (unsigned char b : {0x00, 0x01, 0x7F, 0x80, 0xFF})
        blocks.push_back({b});
    blocks.push_back(Block{'1', '2', '3', '4', '5', '6', '7', '8', '9'});
    blocks.push_back(Block(1024, 0x00));
    blocks.push_back(Block(333, 0xFF));
    Block all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<unsigned char>(i));
    blocks.push_back(all);
    // The fixed seed gives the same blocks in each run, so a reported block index can be
    // reproduced.
    uint32_t seed = 12345;
    for (size_t length : {2u, 3u, 7u, 64u, 127u, 128u, 1000u, 4099u}) {
        Block random;
        for (size_t i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Bits 16 to 23 are used because the low bits of such a generator repeat quickly; bit
            // 0 merely alternates.
            random.push_back(static_cast<unsigned char>(seed >> 16));
        }
        blocks.push_back(random);
    }
    return blocks;
}

// The reference CRCs come from Python's binascii.crc_hqx (CRC-16/XMODEM from 0).
std::vector<unsigned> PythonCrcs(const std::vector<Block>& blocks)
{
    char path[] = "/tmp/orv_crc16_XXXXXX";
    const int fd = mkstemp(path);
    // An empty result makes the size check in the calling test fail.
    if (fd < 0) return {};
    FILE* file = fdopen(fd, "w");
    for (const Block& block : blocks) {
        // An empty block becomes an empty line, for which Python prints 0, so the line count still
        // equals the block count.
        for (unsigned char b : block)
            std::fprintf(file, "%02x", b);
        std::fputc('\n', file);
    }
    // Closing flushes the buffered lines; python3 must not start before that, or it could read a
    // cut file.
    std::fclose(file);
    const std::string command = std::string("python3 -c 'import binascii, sys\n"
                                            "for line in open(sys.argv[1]):\n"
                                            "    print(binascii.crc_hqx(bytes.fromhex(line.strip()), 0))' ") +
                                path;
    std::vector<unsigned> crcs;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        unsigned crc = 0;
        while (std::fscanf(pipe, "%u", &crc) == 1)
            crcs.push_back(crc);
        pclose(pipe);
    }
    unlink(path);
    return crcs;
}

TEST(Crc16, AgreesWithPythonOverATableOfBlocks)
{
    const std::vector<Block> blocks = Inputs();
    const std::vector<unsigned> expected = PythonCrcs(blocks);
    // This has to stop the test, since the loop indexes expected by block number.
    ASSERT_EQ(expected.size(), blocks.size()) << "python3 did not answer";
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(CalculateCrc16(blocks[i].data(), static_cast<int>(blocks[i].size())), expected[i])
            << "block " << i << " of " << blocks[i].size() << " bytes";
    }
}

TEST(Crc16, EmptyAndNegativeLengthsGiveZero)
{
    const unsigned char data[] = {0x12, 0x34};
    EXPECT_EQ(CalculateCrc16(data, 0), 0u);
    EXPECT_EQ(CalculateCrc16(data, -5), 0u);
    EXPECT_EQ(CalculateCrc16(nullptr, 0), 0u);
}

TEST(Crc16, EveryCallStartsFromZero)
{
    // The array has 10 bytes with its terminator; the length 9 keeps the zero out of the checksum.
    const unsigned char check[] = "123456789";
    const unsigned first = CalculateCrc16(check, 9);
    EXPECT_EQ(first, 0x31C3u);  // the published check value of CRC-16/XMODEM
    // No state carries over from a call on other bytes.
    EXPECT_NE(CalculateCrc16(check, 4), 0u);
    EXPECT_EQ(CalculateCrc16(check, 9), first);
    EXPECT_EQ(CalculateCrc16(check, 9) >> 16, 0u);
}

}  // namespace
