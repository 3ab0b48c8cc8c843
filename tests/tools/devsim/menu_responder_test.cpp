#include <gtest/gtest.h>

#include "tools/devsim/MenuResponder.h"

using devsim::AnswerMenuCommand;
using devsim::Profile;

namespace {

Profile Device() {
  return Profile::Parse(
      "[Device]\nLineSettings = 9600,N,8,1\nRevision = 31205370-012\n"
      "[Settings]\n232BAD = 5\nC39ENA = 1\nPREBK2 =\n"
      "[Ranges]\n232BAD = 0-9\nC39ENA = 0|1\n"
      "[Defaults]\n232BAD = 7\n",
      "test");
}

}  // namespace

TEST(MenuResponder, AnswersEachItemWithItsStatusBeforeItsSeparator) {
  struct Case {
    const char* command;
    const char* reply;
  } cases[] = {
      {"232BAD?.", "232BAD5\x06."},
      {"232bad?.", "232BAD5\x06."},  // tags match without regard to case
      {"232BAD*.", "232BAD0-9\x06."},
      {"232BAD^.", "232BAD7\x06."},
      {"232BAD?!", "232BAD5\x06!"},
      {"232BAD?@", "232BAD5\x06@"},
      {"232BAD", "232BAD5\x06."},  // a bare tag is a query
      {"PREBK2?.", "PREBK2\x06."},
      {"REV_QZ?.", "REV_QZ31205370-012\x06."},
      {"C39ENA0.", "C39ENA0\x06."},
      {"C39ENA7.", "C39ENA7\x15."},  // outside the range
      {"232BAD10.", "232BAD10\x15."},
      {"ABCDEF?.", "ABCDEF?\x05."},  // unknown tag
      {"AB.", "AB\x05."},
      {"232BAD?;C39ENA?;NOSUCH?.", "232BAD5\x06;C39ENA1\x06;NOSUCH?\x05."},
      {"?.", "232BAD5\x06;C39ENA1\x06;PREBK2\x06;REV_QZ31205370-012\x06."},
  };
  for (const auto& c : cases) {
    Profile d = Device();
    EXPECT_EQ(AnswerMenuCommand(d, c.command), c.reply) << c.command;
  }
}

TEST(MenuResponder, SettingsStick) {
  Profile d = Device();
  EXPECT_EQ(AnswerMenuCommand(d, "232BAD8;c39ena0."), "232BAD8\x06;C39ENA0\x06.");
  EXPECT_EQ(AnswerMenuCommand(d, "232BAD?;C39ENA?."), "232BAD8\x06;C39ENA0\x06.");
  // A refused value changes nothing.
  EXPECT_EQ(AnswerMenuCommand(d, "232BADX."), "232BADX\x15.");
  EXPECT_EQ(d.Find("232BAD")->value, "8");
}

TEST(MenuResponder, Ranges) {
  EXPECT_TRUE(devsim::ValueInRange("0", "0-255"));
  EXPECT_TRUE(devsim::ValueInRange("255", "0-255"));
  EXPECT_FALSE(devsim::ValueInRange("256", "0-255"));
  EXPECT_FALSE(devsim::ValueInRange("1x", "0-255"));
  EXPECT_TRUE(devsim::ValueInRange("-5", "-5-10"));
  EXPECT_TRUE(devsim::ValueInRange("2", "0|1|2|"));
  EXPECT_FALSE(devsim::ValueInRange("3", "0|1|2|"));
  EXPECT_TRUE(devsim::ValueInRange("9600", "9600"));
  EXPECT_TRUE(devsim::ValueInRange("anything", ""));
}
