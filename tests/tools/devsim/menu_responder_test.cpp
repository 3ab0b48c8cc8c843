/*
 * Checks reply by reply how a simulated device answers menu commands and keeps its settings. A
 * small profile is parsed from text, commands go through AnswerMenuCommand, and the complete reply
 * is compared; the status byte ahead of an item's separator is \x06 for taken, \x05 for a refused
 * value and \x15 for an unknown tag. Commands change the profile they are given, so a test either
 * builds a new one for each case or depends on its steps running in order. Range matching and
 * faulty profile texts are tested directly, without a command.
 */
#include <gtest/gtest.h>

#include "tools/devsim/MenuResponder.h"

using devsim::AnswerMenuCommand;
using devsim::Profile;

namespace {

// The order of [Settings] is the order in which "?." lists the tags. REV_QZ is not among them: its
// value comes from Revision, and it is listed last.
Profile Device()
{
    return Profile::Parse("[Device]\nLineSettings = 9600,N,8,1\nRevision = 31205370-012\n"
                          "[Settings]\n232BAD = 5\nC39ENA = 1\nPREBK2 =\n"
                          "[Ranges]\n232BAD = 0-9\nC39ENA = 0|1\n"
                          "[Defaults]\n232BAD = 7\n",
                          "test");
}

}  // namespace

TEST(MenuResponder, AnswersEachItemWithItsStatusBeforeItsSeparator)
{
    // The first six characters are the tag and the rest is the operator or value: 232BAD10 writes
    // 10 to 232BAD, which 0-9 refuses, and C39ENA7 writes 7 where 0|1 is allowed.
    struct Case {
        const char* command;
        const char* reply;
    } cases[] = {
        {"232BAD?.", "232BAD5\x06."},
        {"232bad?.", "232bad5\x06."},  // tags match without regard to case, echoed as sent
        {"232BAD*.", "232BAD0-9\x06."},
        {"232BAD^.", "232BAD7\x06."},
        {"232BAD?!", "232BAD5\x06!"},
        {"232BAD?@", "232BAD5\x06@"},
        {"232BAD", "232BAD5\x06."},  // a bare tag is a query
        {"232BAD$!", "232BAD5!"},    // the command that puts the value back: no status byte
        {"PREBK2?.", "PREBK2\x06."},
        {"REV_QZ?.", "REV_QZQZ31205370-012\x06."},
        {"C39ENA0.", "C39ENA0\x06."},
        {"C39ENA7.", "C39ENA7\x05."},  // outside the range
        {"232BAD10.", "232BAD10\x05."},
        {"ABCDEF?.", "ABCDEF?\x15."},  // unknown tag
        {"AB.", "AB\x15."},
        {"232BAD?;C39ENA?;NOSUCH?.", "232BAD5\x06;C39ENA1\x06;NOSUCH?\x15."},
        {"?.", "232BAD5\x06;C39ENA1\x06;PREBK2\x06;REV_QZQZ31205370-012\x06."},
    };
    for (const auto& c : cases) {
        // A new profile for each case, because some of them write. With a shared one, C39ENA0
        // would make the later lists answer C39ENA0 instead of C39ENA1.
        Profile d = Device();
        EXPECT_EQ(AnswerMenuCommand(d, c.command), c.reply) << c.command;
    }
}

TEST(MenuResponder, SettingsStick)
{
    // One profile serves the whole test, so the second command reads back what the first one
    // stored, including the value written under the lower-case tag.
    Profile d = Device();
    EXPECT_EQ(AnswerMenuCommand(d, "232BAD8;c39ena0."), "232BAD8\x06;c39ena0\x06.");
    EXPECT_EQ(AnswerMenuCommand(d, "232BAD?;C39ENA?."), "232BAD8\x06;C39ENA0\x06.");
    // A refused value changes nothing.
    EXPECT_EQ(AnswerMenuCommand(d, "232BADX."), "232BADX\x05.");
    // Still the 8 written above, neither the refused X nor the 5 of the profile.
    EXPECT_EQ(d.settings.Value(*d.Find("232BAD")), "8");
}

TEST(MenuResponder, Ranges)
{
    EXPECT_TRUE(devsim::ValueInRange("0", "0-255"));
    EXPECT_TRUE(devsim::ValueInRange("255", "0-255"));
    EXPECT_FALSE(devsim::ValueInRange("256", "0-255"));
    // The whole value has to be a number; a leading digit is not enough.
    EXPECT_FALSE(devsim::ValueInRange("1x", "0-255"));
    // The first minus sign belongs to the lower bound: the range runs from -5 to 10.
    EXPECT_TRUE(devsim::ValueInRange("-5", "-5-10"));
    // A bar after the last choice is allowed.
    EXPECT_TRUE(devsim::ValueInRange("2", "0|1|2|"));
    EXPECT_FALSE(devsim::ValueInRange("3", "0|1|2|"));
    EXPECT_TRUE(devsim::ValueInRange("9600", "9600"));
    // An empty range sets no limit.
    EXPECT_TRUE(devsim::ValueInRange("anything", ""));
}

namespace {

// C39ENA starts as 1 in table 0 and as 0 in table 1, so its answer tells which table is current.
Profile TwoTables()
{
    return Profile::Parse("[Device]\nLineSettings = 9600,N,8,1\nTables = 2\n"
                          "[Settings]\n232BAD = 5\nCURTBL = 0\nC39ENA = 1\nMNUBEP = 1\n"
                          "[Table 1]\nC39ENA = 0\n"
                          "[Ranges]\nC39ENA = 0|1\n",
                          "test");
}

}  // namespace

TEST(SettingsStore, AnswersForTheCurrentTableAndSelectsTables)
{
    Profile d = TwoTables();
    // The steps share one profile and must keep their order. At the last one table 1 is current
    // and the beep is off, yet "^." gives CURTBL0 and MNUBEP1: without a [Defaults] section the
    // [Settings] values serve as defaults.
    struct Step {
        const char* command;
        const char* reply;
    } steps[] = {
        {"?.", "232BAD5\x06;CURTBL0\x06;C39ENA1\x06;MNUBEP1\x06."},
        {"CURTBL?.", "CURTBL0\x06."},
        {"curtbl*.", "curtbl0-1\x06."},  // the range of tables, the tag as sent
        {"CURTBL^.", "CURTBL0\x06."},
        {"CURTBL1.", "CURTBL1\x06."},
        {"?.", "232BAD5\x06;CURTBL1\x06;C39ENA0\x06;MNUBEP1\x06."},
        {"C39ENA1.", "C39ENA1\x06."},  // a setting changes in the current table only
        {"CURTBL2.", "CURTBL2\x05."},  // no such table
        {"CURTBLx.", "CURTBLx\x05."},
        {"CURTBL0.", "CURTBL0\x06."},
        {"C39ENA?.", "C39ENA1\x06."},
        {"mnubep0!", "mnubep0\x06!"},  // the menu beep is one switch for every table
        {"CURTBL1;MNUBEP?.", "CURTBL1\x06;MNUBEP0\x06."},
        {"MNUUPD0!", "MNUUPD0\x06!"},  // not listed, still answered
        {"MNUUPD2!", "MNUUPD2\x05!"},
        {"^.", "232BAD5\x06;CURTBL0\x06;C39ENA1\x06;MNUBEP1\x06."},
    };
    for (const auto& s : steps)
        EXPECT_EQ(AnswerMenuCommand(d, s.command), s.reply) << s.command;
    EXPECT_EQ(d.settings.CurrentTable(), 1);
    EXPECT_EQ(d.settings.Value(*d.Find("C39ENA"), 0), "1");
    // The profile gave table 1 a 0; this 1 was written by the step C39ENA1 while table 1 was
    // current.
    EXPECT_EQ(d.settings.Value(*d.Find("C39ENA"), 1), "1");
    // MNUUPD keeps the accepted 0, since 2 was refused, and Find knows the tag although no list
    // shows it.
    EXPECT_EQ(d.settings.Value(*d.Find("MNUUPD")), "0");
}

TEST(SettingsStore, ADeviceWithoutTheStateTagsListsNone)
{
    // This profile names no number of tables and so has one, which makes the range of CURTBL 0-0.
    // Both state tags answer when asked by name but stay out of the "*." list.
    Profile d = Device();
    EXPECT_EQ(AnswerMenuCommand(d, "CURTBL?;curtbl*."), "CURTBL0\x06;curtbl0-0\x06.");
    EXPECT_EQ(AnswerMenuCommand(d, "MNUBEP1!"), "MNUBEP1\x06!");
    EXPECT_EQ(AnswerMenuCommand(d, "*."), "232BAD0-9\x06;C39ENA0|1\x06;PREBK2\x06;REV_QZ\x06.");
}

TEST(SettingsStore, ProfileTablesAreChecked)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"[Device]\nTables = 0\n", "tables must be 1 to 9"},
        {"[Device]\nTables = 10\n", "tables must be 1 to 9"},
        {"[Settings]\nC39ENA = 1\n[Table 1]\nC39ENA = 0\n", "beyond the device's tables"},
        {"[Device]\nTables = 2\n[Settings]\nC39ENA = 1\n[Table 1]\n232BAD = 0\n", "unknown tag 232BAD"},
        {"[Device]\nTables = 2\n[Settings]\nMNUBEP = 1\n[Table 1]\nMNUBEP = 0\n", "one value for every table"},
        {"[Table 9]\nC39ENA = 0\n", "[Table 1] to [Table 8]"},
        {"[Settings]\nMNUBEP = 1\nmnubep = 0\n", "tag listed twice"},
    };
    for (const auto& c : cases) {
        try {
            Profile::Parse(c.text, "test");
            // Without this, a faulty text that Parse accepted would pass unnoticed, as the checks
            // sit in the catch block.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    const Profile base = Profile::LoadNamed("radio-base");
    EXPECT_EQ(base.settings.TableCount(), 2);
    EXPECT_EQ(base.settings.Value(*base.Find("SUFBK2"), 1), "990D0A");
}
