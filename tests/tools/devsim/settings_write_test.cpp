// What the simulated device does with settings written to it: serial-port
// settings that move its line once answered, and block settings that gather
// entries and are cleared.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/devsim/MenuResponder.h"
#include "tools/devsim/Profile.h"
#include "tools/devsim/SimSerialChange.h"

using devsim::AnswerMenuCommand;
using devsim::LineSettings;
using devsim::Profile;

TEST(SimSerialChange, EachTagMovesItsPartOfTheLine)
{
    struct Case {
        const char* tag;
        const char* value;
        bool named;
        const char* line;  // from 1200,O,7,2
    } cases[] = {
        {"232BAD", "0", true, "300,O,7,2"},         {"232BAD", "9", true, "115200,O,7,2"},
        {"232bad", "5", true, "9600,O,7,2"},  // tags without regard to case
        {"232BAD", "10", false, "1200,O,7,2"},      {"232BAD", "05", false, "1200,O,7,2"},
        {"232BAD", "", false, "1200,O,7,2"},        {"232WRD", "2", true, "1200,N,8,1"},
        {"232WRD", "3", true, "1200,E,7,1"},        {"232WRD", "10", true, "1200,S,7,2"},
        {"232WRD", "14", true, "1200,M,8,1"},       {"232WRD", "15", false, "1200,O,7,2"},
        {"232WRD", "-1", false, "1200,O,7,2"},      {"232BDR", "57600", true, "57600,O,7,2"},
        {"232BDR", "921600", true, "921600,O,7,2"}, {"232BDR", "1234", false, "1200,O,7,2"},  // no rate a UART runs at
        {"232BDR", "+9600", false, "1200,O,7,2"},   {"232PAR", "E", true, "1200,E,7,2"},
        {"232PAR", "space", true, "1200,S,7,2"},    {"232PAR", "2", false, "1200,O,7,2"},
        {"232STP", "1", true, "1200,O,7,1"},        {"232STP", "0", false, "1200,O,7,2"},
        {"232LEN", "8", true, "1200,O,8,2"},        {"232LEN", "9", false, "1200,O,7,2"},
        {"C39ENA", "1", false, "1200,O,7,2"},
    };
    for (const auto& c : cases) {
        LineSettings line = *LineSettings::Parse("1200,O,7,2");
        EXPECT_EQ(devsim::ApplySerialSetting(c.tag, c.value, line), c.named) << c.tag << c.value;
        EXPECT_EQ(line.ToText(), c.line) << c.tag << c.value;
    }
}

TEST(SimSerialChange, OnlyAcceptedSettingsMoveTheLineInTheirOrder)
{
    Profile d = Profile::Parse("[Device]\nLineSettings = 9600,N,8,1\n"
                               "[Settings]\n232BAD = 5\n232WRD = 2\nC39ENA = 1\n"
                               "[Ranges]\n232BAD = 0-8\n232WRD = 0-14\nC39ENA = 0|1\n",
                               "serial");
    // 232BAD9 is out of range here: refused, and the rate stays.
    EXPECT_EQ(AnswerMenuCommand(d, "232BAD9;232WRD3;C39ENA0;232WRD5."),
              "232BAD9\x05;232WRD3\x06;C39ENA0\x06;232WRD5\x06.");
    EXPECT_EQ(d.line.ToText(), "9600,N,8,1");  // nothing moves before the answer is out
    EXPECT_TRUE(devsim::ApplyAcceptedSerialSettings(d.settings, d.line));
    EXPECT_EQ(d.line.ToText(), "9600,E,8,1");  // the later word format wins
    // Taken once: a second look finds nothing new.
    EXPECT_FALSE(devsim::ApplyAcceptedSerialSettings(d.settings, d.line));
    AnswerMenuCommand(d, "232BAD8;232BAD?.");
    EXPECT_TRUE(devsim::ApplyAcceptedSerialSettings(d.settings, d.line));
    EXPECT_EQ(d.line.ToText(), "57600,E,8,1");
}

TEST(SimSerialChange, EveryBuiltInProfileRunsAtTheLineItsSettingsName)
{
    // Otherwise a host that writes a profile's own word format back (a firmware
    // load restoring it) would move the device away from its line.
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Profile::ProfileFolder())) {
        if (entry.path().extension() != ".ini") continue;
        ++count;
        const Profile p = Profile::Load(entry.path().string());
        EXPECT_EQ(devsim::LineFromSettings(p.settings, p.line).ToText(), p.line.ToText()) << entry.path();
    }
    EXPECT_GE(count, 2);
}

TEST(SimBlockSettings, EntriesGatherAndClearsEmptyThem)
{
    Profile d = Profile::Parse("[Device]\nLineSettings = 9600,N,8,1\nTables = 2\n"
                               "[Settings]\nPREBK2 = 994A\nSUFBK2 =\nDFMBK3 =\n",
                               "blocks");
    struct Step {
        const char* command;
        const char* reply;
    } steps[] = {
        {"PREBK2?.", "PREBK2994A\x06."},
        {"PREBK2624142;SUFBK2990D.", "PREBK2624142\x06;SUFBK2990D\x06."},
        {"PREBK2?;SUFBK2?.", "PREBK2994A|624142|\x06;SUFBK2990D|\x06."},
        {"PRECA2.", "PRECA2\x06."},
        {"PREBK2?.", "PREBK2\x06."},
        {"DFMBK32005999999F10D;DFMBK30000991234.", "DFMBK32005999999F10D\x06;DFMBK30000991234\x06."},
        {"DFMBK3?.", "DFMBK32005999999F10D|0000991234|\x06."},
        // Entries not of their block's form are out of range and change nothing.
        {"PREBK299J1;PREBK2995;SUFBK29|0D;DFMBK34005999F1;DFMBK3200.", "PREBK299J1\x05;PREBK2995\x05;SUFBK29|0D\x05;"
                                                                       "DFMBK34005999F1\x05;DFMBK3200\x05."},
        {"SUFBK2?;DFMBK3?.", "SUFBK2990D|\x06;DFMBK32005999999F10D|0000991234|\x06."},
        // A clear of a block the device does not have is a tag it does not know.
        {"AXPCA2;AXDCA3;DFMCA3.", "AXPCA2\x15;AXDCA3\x15;DFMCA3\x06."},
        {"DFMBK3?.", "DFMBK3\x06."},
        // Each table holds its own entries.
        {"CURTBL1;SUFBK2991B;CURTBL0;SUFBK2?.", "CURTBL1\x06;SUFBK2991B\x06;CURTBL0\x06;SUFBK2990D|\x06."},
    };
    for (const auto& s : steps)
        EXPECT_EQ(AnswerMenuCommand(d, s.command), s.reply) << s.command;
    EXPECT_EQ(d.settings.Value(*d.Find("SUFBK2"), 1), "991B|");
}
