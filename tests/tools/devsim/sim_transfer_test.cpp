// The simulator's side of tagged transfers without a pty: where the frame
// reader hands over to the block transfer, and the device's own CRC.
#include <gtest/gtest.h>

#include "tools/devsim/FrameReader.h"
#include "tools/devsim/SimHModem.h"
#include "tools/devsim/SimTaggedTransfer.h"

using devsim::FrameKind;
using devsim::FrameReader;

namespace {

// Feeds the bytes in one call with one time stamp, so gaps between bytes play no part in the
// result.
std::vector<devsim::Frame> Read(const std::string& bytes)
{
    FrameReader reader;
    reader.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), FrameReader::Clock::now());
    return reader.Take();
}

TEST(SimTransfer, FrameReaderHandsOverAfterABlockTransferAnnouncement)
{
    for (int protocol : {3, 4, 5}) {
        // The header alone already makes a frame whose text ends at the P, as in KSLSMS3P; the
        // reader does not wait for the 5000 bytes announced.
        auto frames = Read(devsim::SimTaggedTransfer::FrameHeader("KSLSMS", protocol, 5000));
        ASSERT_EQ(frames.size(), 1u) << protocol;
        EXPECT_EQ(frames[0].kind, FrameKind::TaggedTransfer);
        EXPECT_EQ(frames[0].text, "KSLSMS" + std::to_string(protocol) + "P");
    }
    // P 2, and a protocol outside 3..5, keep reading the count's bytes.
    std::string body = "1WG\x1Dpayload";
    // 13 ends in a 3, so a reader that looked at the last digit alone would wrongly hand over
    // here.
    for (int protocol : {2, 6, 13}) {
        auto frames = Read(devsim::SimTaggedTransfer::FrameHeader("KSLSMS", protocol, body.size()) + body);
        ASSERT_EQ(frames.size(), 1u) << protocol;
        EXPECT_EQ(frames[0].kind, FrameKind::Tagged);
    }
}

TEST(SimTransfer, DevicesCrcIsTheXmodemOne)
{
    // 0x31C3 is the usual check value of CRC-16/XMODEM for these nine digits. The empty string
    // gives the starting value, 0.
    EXPECT_EQ(devsim::SimHModem::Crc16("123456789"), 0x31C3);
    EXPECT_EQ(devsim::SimHModem::Crc16(""), 0);
}

TEST(SimTransfer, ZlibMethodsRestoreExactlyTheAnnouncedLength)
{
    std::string data(5000, 'r');
    for (int method : {6, 7}) {
        std::string packed = devsim::SimHModem::Deflate(data, method);
        ASSERT_LT(packed.size(), data.size());
        // The zeros act as padding after the compressed stream, and must not end up in the
        // restored data.
        auto restored = devsim::SimHModem::Inflate(packed + std::string(100, '\0'), data.size());
        ASSERT_TRUE(restored);
        EXPECT_EQ(*restored, data);
        // The stream holds 5000 bytes, so asking for 5001 has to give no result rather than short
        // data.
        EXPECT_FALSE(devsim::SimHModem::Inflate(packed, data.size() + 1));
    }
}

}  // namespace
