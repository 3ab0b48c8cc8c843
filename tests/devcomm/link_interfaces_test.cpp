// The link interface's defaults and the forms that funnel into its two
// data operations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devcomm/HCommandHandler.h"
#include "devcomm/HComm.h"
#include "tests/devcomm/ByteText.h"

namespace {

TEST(Comm, BareLinkAnswersWithItsDefaults)
{
    HCOMM link;
    HSTRING buffer(10, true);
    char raw[4] = {};
    // Starts at a value no read could leave by chance, so the 0 below proves that a failed read
    // clears the count.
    unsigned received = 99;
    EXPECT_FALSE(link.Read(&buffer, 4, 100));
    EXPECT_FALSE(link.Read(raw, &received, 4, 100));
    EXPECT_EQ(received, 0u);
    EXPECT_FALSE(link.Write(&buffer));
    EXPECT_FALSE(link.Write(0x41));
    EXPECT_FALSE(link.IsPortAssigned());
    EXPECT_FALSE(link.FlushReadBuffer());
    EXPECT_FALSE(link.FlushWriteBuffer());
    // The largest 32-bit signed value, far above the longest default timeout of 20000, so a wait
    // measured against it counts as expired at once.
    EXPECT_EQ(link.ElapsedTime(), 2147483647u);
    EXPECT_EQ(link.BaudRate(), 0);
    EXPECT_FALSE(link.ChangeBaudRate(9600));
    // Both mode switches report success although the link does nothing, so callers need no special
    // case for links without such a mode.
    EXPECT_TRUE(link.SwitchTo8BitTransferMode());
    EXPECT_TRUE(link.RevertFrom8BitTransferMode());
    EXPECT_EQ(link.BytesInWriteBuffer(), 0u);

    EXPECT_EQ(link.ReadTimeout, 1000u);
    EXPECT_EQ(link.DataReadTimeout, 1000u);
    EXPECT_EQ(link.FlashDataReadTimeout, 1000u);
    EXPECT_EQ(link.HeaderReadTimeout, 2000u);
    EXPECT_EQ(link.LongTimeout, 20000u);
    // 8 x 1024 x 1024 bytes.
    EXPECT_EQ(link.MaximumCommandLength, 8388608u);

    HCOMMAND_HANDLER handler;
    EXPECT_TRUE(handler.WakeupDevice());
}

// Overrides only the two data operations, as the device object does.
struct DataOnlyLink : HCOMM {
    using HCOMM::Read;
    using HCOMM::Write;
    std::string incoming;
    std::vector<std::string> writes;
    // The buffer address each read was given, kept to show whether the caller's own memory was
    // passed down.
    std::vector<const unsigned char*> readInto;

    bool Read(HSTRING* buffer, unsigned count, unsigned) override
    {
        // Recorded before Copy, so it is the address as handed in, whatever Copy does to the
        // buffer.
        readInto.push_back(buffer->Buffer);
        // substr stops at the end of the text, so a request for 5 with 3 left delivers 3.
        std::string part = incoming.substr(0, count);
        incoming.erase(0, part.size());
        return buffer->Copy(part.data(), static_cast<unsigned>(part.size()));
    }
    bool Write(HSTRING* data, int offset, int length, bool) override
    {
        // Copies the bytes at once, because the caller's buffer may be gone when the test compares
        // them.
        writes.emplace_back(reinterpret_cast<const char*>(data->Buffer) + offset, static_cast<size_t>(length));
        return true;
    }
};

TEST(Comm, ReadIntoCallerMemoryLandsThereWithoutCopy)
{
    DataOnlyLink link;
    link.incoming = "abc";
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    unsigned received = 0;
    // Fewer bytes than asked for is still a success; the count tells how many arrived.
    EXPECT_TRUE(link.Read(buffer, &received, 5, 100));
    EXPECT_EQ(received, 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    ASSERT_EQ(link.readInto.size(), 1u);
    EXPECT_EQ(link.readInto[0], reinterpret_cast<unsigned char*>(buffer));
    EXPECT_EQ(buffer[5], '#');  // nothing past the count given

    // More on offer than the count: only count bytes arrive.
    link.incoming = "0123456789";
    EXPECT_TRUE(link.Read(buffer, &received, 4, 100));
    EXPECT_EQ(received, 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(buffer[4], '#');
}

TEST(Comm, EveryWriteEndsInTheOffsetForm)
{
    DataOnlyLink link;
    // Only the low byte is sent: 0x1FF goes out as 0xFF.
    EXPECT_TRUE(link.Write(0x1FF));
    EXPECT_TRUE(link.Write("xyz", 3));
    HSTRING s = Text("block");
    EXPECT_TRUE(link.Write(&s));
    // The cast picks the character overload. Null data and a negative length are refused before
    // the data operation, so `writes` holds three entries, not five.
    EXPECT_FALSE(link.Write(static_cast<const char*>(nullptr), 3));
    EXPECT_FALSE(link.Write("xyz", -1));
    ASSERT_EQ(link.writes.size(), 3u);
    EXPECT_EQ(link.writes[0], "\xFF");
    EXPECT_EQ(link.writes[1], "xyz");
    EXPECT_EQ(link.writes[2], "block");
}

TEST(Comm, CopiesTakeTheConfigurationWords)
{
    HCOMM a;
    a.HeaderReadTimeout = 5;
    a.MaximumCommandLength = 77;
    // Copy construction and assignment are separate paths, so each is checked with a value that
    // differs from its default.
    HCOMM b(a);
    EXPECT_EQ(b.HeaderReadTimeout, 5u);
    HCOMM c;
    c = a;
    EXPECT_EQ(c.MaximumCommandLength, 77u);
}

}  // namespace
