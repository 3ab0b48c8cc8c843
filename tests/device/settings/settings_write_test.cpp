// Writing a configuration: what leaves it for the serial settings, how the rest
// is cut into menu commands, and how the answers are sorted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/object/Device.h"
#include "tests/device/SplitCase.h"
#include "tests/support/StringItems.h"

namespace {

// Each row gives a name, the configuration, what stays in it, the serial settings and the terminal
// setting taken out, whether any were taken out, and the resulting speed, parity, data bits and
// stop bits. In the first row 232BAD5 gives 9600 and 232WRD2 gives N, 8, 1. Rows without a usable
// code end with 1200, O, 7, 2. Serial settings come out each closed by ";", the terminal by ".".
const SplitCase kSplitCases[] = {
    {"codes in the middle", "AAAAAA1;232BAD5;232WRD2;BBBBBB0.", "AAAAAA1;BBBBBB0.", "232BAD5;232WRD2;", "", TRUE, 9600,
     'N', 8, 1},
    {"only a serial setting", "232BAD7.", "", "232BAD7;", "", TRUE, 38400, 'O', 7, 2},
    {"at the front", "232BAD9;AAAAAA1.", "AAAAAA1.", "232BAD9;", "", TRUE, 115200, 'O', 7, 2},
    {"tag order, not text order", "232LEN8;232PAR E;AAAAAA1;232BDR4800;232STP1.", "AAAAAA1.",
     "232BDR4800;232PAR E;232STP1;232LEN8;", "", TRUE, 4800, ' ', 8, 1},
    {"terminal last", "AAAAAA1;TERMID130;BBBBBB2.", "AAAAAA1;BBBBBB2.", "", "TERMID130.", TRUE, 1200, 'O', 7, 2},
    {"only the first of a tag", "232BAD5;AAAAAA1;232BAD7.", "AAAAAA1;232BAD7.", "232BAD5;", "", TRUE, 9600, 'O', 7, 2},
    {"codes outside the tables", "232BAD10;232WRD15;232BDRfast;AAAAAA1.", "AAAAAA1.", "232BDRfast;232BAD10;232WRD15;",
     "", TRUE, 1200, 'O', 7, 2},
    {"mark parity word", "232WRD14.", "", "232WRD14;", "", TRUE, 1200, 'M', 8, 1},
    {"tag inside a value is no setting", "PRECA2232BAD5;AAAAAA1.", "PRECA2232BAD5;AAAAAA1.", "", "", FALSE, 1200, 'O',
     7, 2},
    {"last setting without terminator", "AAAAAA1;232BAD6", "AAAAAA1", "232BAD6;", "", TRUE, 19200, 'O', 7, 2},
    {"nothing serial", "AAAAAA1;BBBBBB2.", "AAAAAA1;BBBBBB2.", "", "", FALSE, 1200, 'O', 7, 2},
};

TEST(SettingsWrite, SplitSerialSettingsTable)
{
    CDevice device;
    for (const auto& c : kSplitCases)
        ExpectSplit(device, c);
}

// Builds numbered settings with a six-character tag and the index as value: setting 0 is TAG1000,
// setting 10 is TAG11010. Since no two are alike, a lost or swapped one is noticed.
CString Settings(int count, bool terminated)
{
    CString text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ';';
        text += CString(("TAG" + std::to_string(100 + i) + std::to_string(i)).c_str());
    }
    if (terminated) text += '.';
    return text;
}

TEST(SettingsWrite, GroupsOfTenEachEndedByTerminator)
{
    const CStringArray groups = CDevice::SplitSettingGroups(Settings(23, true));
    ASSERT_EQ(groups.GetSize(), 3);
    // 23 settings fill two groups of ten and leave three for the last.
    const int counts[] = {10, 10, 3};
    CString joined;
    for (int g = 0; g < 3; ++g) {
        const CString& group = groups[g];
        SCOPED_TRACE(static_cast<const char*>(group));
        EXPECT_EQ(group[group.GetLength() - 1], '.');
        int separators = 0;
        for (int i = 0; i < group.GetLength(); ++i)
            separators += group[i] == ';';
        // The separators stand between the settings, so a group has one fewer of them than
        // settings.
        EXPECT_EQ(separators + 1, counts[g]);
        // Puts the groups together again: the full stop of each is cut off and replaced by the ";"
        // that stood at the cut, or by "." after the last. The result must equal the input, so
        // nothing is lost, doubled or moved.
        joined += group.Left(group.GetLength() - 1) + (g < 2 ? ";" : ".");
    }
    EXPECT_STREQ(joined, Settings(23, true));
}

TEST(SettingsWrite, GroupEdges)
{
    // An empty text gives no group, but a lone "." gives one that holds just the terminator. A
    // closing ";" is turned into "." and does not open another, empty group.
    struct Case {
        const char* configuration;
        std::vector<std::string> groups;
    } cases[] = {
        {"", {}},
        {".", {"."}},
        {"AAAAAA1.", {"AAAAAA1."}},
        // No final ".": the last value keeps its last character.
        {"AAAAAA1;BBBBBB22", {"AAAAAA1;BBBBBB22."}},
        {"AAAAAA1;", {"AAAAAA1."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configuration);
        EXPECT_EQ(Items(CDevice::SplitSettingGroups(c.configuration)), c.groups);
    }
    // Exactly ten settings and the terminator: one group, no empty one after it.
    const CStringArray ten = CDevice::SplitSettingGroups(Settings(10, true));
    ASSERT_EQ(ten.GetSize(), 1);
    EXPECT_STREQ(ten[0], Settings(10, true));
    // Eleven without terminator: the eleventh setting whole in its own group.
    const CStringArray eleven = CDevice::SplitSettingGroups(Settings(11, false));
    ASSERT_EQ(eleven.GetSize(), 2);
    // This is the tag TAG110 with the value 10 and the added terminator.
    EXPECT_STREQ(eleven[1], "TAG11010.");
}

TEST(SettingsWrite, ParseWriteRepliesTable)
{
    // The ASCII answers ACK, NAK and ENQ. Each stands directly after the repeated setting and
    // before its ";" or ".".
    const std::string ack(1, '\x06'), nak(1, '\x15'), enq(1, '\x05');
    // The lists receive the six-character tag without its value: "BBBBBB9" followed by NAK puts
    // BBBBBB into the first list. An ACK lists nothing. A setting with no answer character, or
    // with another character before the separator, goes among the others. Both ";" and "." end a
    // reply, so replies of several commands may be run together.
    struct Case {
        const char* name;
        std::string replies;
        std::vector<std::string> nak, enq, other;
    } cases[] = {
        {"ack nak enq", "AAAAAA1" + ack + ";BBBBBB9" + nak + ";CCCCCC2" + enq + ".", {"BBBBBB"}, {"CCCCCC"}, {}},
        {"a command in place of its reply", "AAAAAA1;BBBBBB2.", {}, {}, {"AAAAAA", "BBBBBB"}},
        {"replies and a stand-in run together",
         "AAAAAA1" + ack + ".BBBBBB1;CCCCCC2.DDDDDD3" + nak + ".",
         {"DDDDDD"},
         {},
         {"BBBBBB", "CCCCCC"}},
        {"block clears never listed",
         "PREDFT" + nak + ";SUFDFT" + enq + ";DFMDFT.PRECA2" + enq + ".",
         {},
         {"PRECA2"},
         {}},
        {"anything else before the separator", "AAAAAA1" + ack + ";BBBBBB1x.", {}, {}, {"BBBBBB"}},
        {"empty", "", {}, {}, {}},
    };
    // Lists that start full must come back holding this write's tags only.
    CStringArray nakTags, enqTags, otherTags;
    // The lists live across the rows and get an old tag before each call, so a parser that only
    // appended would fail here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nakTags.Add("OLDNAK");
        enqTags.Add("OLDENQ");
        otherTags.Add("OLDOTH");
        CDevice::ParseWriteReplies(CString(c.replies.data(), static_cast<int>(c.replies.size())), &nakTags, &enqTags,
                                   &otherTags);
        EXPECT_EQ(Items(nakTags), c.nak);
        EXPECT_EQ(Items(enqTags), c.enq);
        EXPECT_EQ(Items(otherTags), c.other);
    }
}

// With no port open the call reports failure and adds the command itself to the replies, where
// ParseWriteReplies later finds settings without an answer. The full stop is added to the caller's
// text only when it is missing, and the replies of successive calls are joined.
TEST(SettingsWrite, SendOneSettingWithoutPortStandsInTheCommand)
{
    CDevice device;
    CString replies;
    CString terminated("PRECA2.");
    EXPECT_FALSE(device.SendOneSetting(terminated, replies));
    EXPECT_STREQ(terminated, "PRECA2.");
    CString open("AAAAAA1");
    EXPECT_FALSE(device.SendOneSetting(open, replies));
    EXPECT_STREQ(open, "AAAAAA1.");
    EXPECT_STREQ(replies, "PRECA2.AAAAAA1.");
    // The count has to be back at 0 after a failed exchange as well, or received data would stay
    // locked out.
    EXPECT_EQ(device.GetProcessReceivedDataLockSemaphore(), 0);
}

TEST(SettingsWrite, WriteWithoutPortFailsAndListsEveryCountedTagAmongTheOthers)
{
    CDevice device;
    CStringArray nakTags, enqTags, otherTags;
    nakTags.Add("OLDNAK");
    // Twelve ordinary settings in two commands, a serial one (whose exchange
    // does not count and whose search finds nothing), the terminal last.
    const CString configuration(
        "A01AAA1;A02AAA2;A03AAA3;A04AAA4;232BAD5;A05AAA5;A06AAA6;A07AAA7;A08AAA8;A09AAA9;A10AAA0;TERMID7;A11AAA1;"
        "A12AAA2.");
    // The failed commands stand in the replies as they were sent, so their tags come out among the
    // others and the refusal lists are emptied, the old entry included.
    EXPECT_FALSE(device.WriteSettings(configuration, &nakTags, &enqTags, &otherTags, nullptr));
    EXPECT_TRUE(Items(nakTags).empty());
    EXPECT_TRUE(Items(enqTags).empty());
    // TERMID comes last although it stood before A11AAA in the configuration, because the terminal
    // setting is taken out first and sent after the rest. The serial tag 232BAD appears nowhere.
    EXPECT_EQ(Items(otherTags),
              (std::vector<std::string>{"A01AAA", "A02AAA", "A03AAA", "A04AAA", "A05AAA", "A06AAA", "A07AAA", "A08AAA",
                                        "A09AAA", "A10AAA", "A11AAA", "A12AAA", "TERMID"}));
    EXPECT_EQ(device.GetProcessReceivedDataLockSemaphore(), 0);
    // The lists are the caller's to give.
    EXPECT_FALSE(device.WriteSettings("A01AAA1.", nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
