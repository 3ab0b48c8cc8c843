// The texts and frames the workbench sends to the device's script engine, and
// its reading of the program lists the device answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workbench/DeviceScripts.h"
#include "workbench/ScriptWorkbenchFiles.h"

namespace {

// Takes the length from the string object, so zero bytes inside a frame are kept.
std::string Bytes(const HSTRING& s) { return std::string(reinterpret_cast<const char*>(s.Buffer), s.Length); }

// Copies by explicit size, so the bytes arrive as given, control characters included.
HSTRING Reply(const std::string& bytes)
{
    HSTRING s(64, true);
    s.Copy(bytes.data(), static_cast<unsigned>(bytes.size()));
    return s;
}

// Kept as separate strings because a hex escape takes in every hex digit after it: "\x1e" followed
// by b in one literal would be read as a single, larger value.
const std::string kAck = "\x06", kNak = "\x15", kRs = "\x1e";

TEST(ProgramListReply, AcceptsOnlyAnEchoedListEndingInAckAndTheTerminator)
{
    // In the first case a, b, an empty piece and c give three names, since the empty piece between
    // two separators is dropped. The rejected cases each break one rule: the echo, the ACK or the
    // closing period.
    struct Case {
        const char* name;
        std::string reply;
        bool accepted;
        std::vector<std::string> names;
    } cases[] = {
        {"names with an empty piece",
         "KSLMSF"
         "a" +
             kRs + "b" + kRs + kRs + "c" + kAck + ".",
         true,
         {"a", "b", "c"}},
        {"echo in another case",
         "kslmsf"
         "x" +
             kAck + ".",
         true,
         {"x"}},
        {"a remainder after the last RS", "KSLMSF" + kRs + "a" + kRs + kAck + ".", true, {"a"}},
        {"an empty list", "KSLMSF" + kAck + ".", true, {}},
        {"no ACK",
         "KSLMSF"
         "a" +
             kRs + "b.",
         false,
         {}},
        {"NAK instead", "KSLMSF" + kNak + ".", false, {}},
        {"another terminator",
         "KSLMSF"
         "a" +
             kAck + "!",
         false,
         {}},
        {"another echo",
         "KSLESF"
         "a" +
             kAck + ".",
         false,
         {}},
        {"shorter than the echo", "KSL" + kAck + ".", false, {}},
        {"nothing", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand so that a rejected reply can be seen to leave the caller's list alone.
        CString list("unchanged");
        // The command is passed with its period, but the echo in the reply comes without it and
        // may differ in case.
        const bool accepted = ReadProgramListReply("KSLMSF.", Reply(c.reply), list);
        EXPECT_EQ(accepted, c.accepted);
        if (!accepted) {
            EXPECT_EQ(std::string(list), "unchanged");
            continue;
        }
        std::vector<std::string> names;
        for (const CString& name : SplitProgramList(list))
            names.emplace_back(name);
        EXPECT_EQ(names, c.names);
    }
}

TEST(DeleteReply, SucceedsOnAckBeforeTheLastByte)
{
    EXPECT_TRUE(DeleteSucceeded(Reply("KSLDMSTEST" + kAck + ".")));
    EXPECT_TRUE(DeleteSucceeded(Reply(kAck + ".")));
    EXPECT_FALSE(DeleteSucceeded(Reply("KSLDMSTEST" + kNak + ".")));
    // With a single byte there is nothing before the last one, so a lone ACK does not count as
    // success.
    EXPECT_FALSE(DeleteSucceeded(Reply(kAck)));
    EXPECT_FALSE(DeleteSucceeded(Reply("")));
}

TEST(DirectFrames, HostCommandAndDataAreNonMenuFramesOfTheTextAsTyped)
{
    EXPECT_EQ(Bytes(HostCommandFrame("RUN\\x41")), "\x16N"
                                                   "S0000,SCRIPTCMD"
                                                   "RUN\\x41\r");
    // Empty data still makes a complete frame, closed by its carriage return.
    EXPECT_EQ(Bytes(HostDataFrame("")), "\x16N"
                                        "S0000,HOSTDATA\r");
}

TEST(DirectFrames, LoadAndRunCarriesTheImageBehindItsSixteenBitLength)
{
    HSTRING image(70000, true);
    // The values wrap after 255, so the image holds every byte value, zero included, and would
    // show any copy that stops at a zero.
    for (int i = 0; i < 300; ++i)
        image.AppendChar(static_cast<unsigned char>(i));
    HSTRING frame(16, true);
    ASSERT_TRUE(LoadAndRunFrame(image, frame));
    const std::string bytes = Bytes(frame);
    ASSERT_EQ(bytes.size(), 14u + 4u + 300u);
    EXPECT_EQ(bytes.substr(0, 14), "\x16W\rSCRIPTDOWN.");
    // 300 is 0x012C, so the low byte 2C comes before 01. The explicit size 4 is needed because the
    // text begins with zero bytes.
    EXPECT_EQ(bytes.substr(14, 4), std::string("\0\0\x2c\x01", 4));
    EXPECT_EQ(bytes.substr(18), Bytes(image));

    // The largest image the length field holds, and one byte more.
    image.Copy("");
    image.AppendChar('x', 65535);
    // The frame from the first call is used again; its old content is replaced, not added to.
    ASSERT_TRUE(LoadAndRunFrame(image, frame));
    EXPECT_EQ(Bytes(frame).substr(14, 4), std::string("\0\0\xff\xff", 4));
    image.AppendChar('x');
    EXPECT_FALSE(LoadAndRunFrame(image, frame));
    // A refused image empties the frame, so the previous one cannot be sent by mistake.
    EXPECT_EQ(frame.Length, 0u);
}

TEST(ScriptFiles, FilterTextsBecomeTheirPairs)
{
    const std::vector<FileDialogFilter> filters = ScriptFileFilters(kSaveImageFileFilter);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(std::string(filters[0].description), "KO Files (*.KOX)");
    EXPECT_EQ(std::string(filters[0].pattern), "*.KOX");
    EXPECT_EQ(std::string(filters[1].description), "All Files (*.*)");
    EXPECT_EQ(std::string(filters[1].pattern), "*.*");
    // No filter text gives no pairs, not one empty pair.
    EXPECT_TRUE(ScriptFileFilters("").empty());
    EXPECT_EQ(std::string(FolderOf("/a/b/c.KO")), "/a/b");
    // A name without a slash has no folder part, so the result is empty.
    EXPECT_EQ(std::string(FolderOf("c.KO")), "");
}

}  // namespace
