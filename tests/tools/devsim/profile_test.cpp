/*
 * Loads the built-in profiles and feeds the parser faulty texts, expecting a std::runtime_error
 * whose message describes the fault. Both Load, which reads a file, and Parse, which takes text
 * and a name for it, yield a Profile or throw. The escape decoding used for values is tested by
 * itself at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tools/devsim/Profile.h"

using devsim::Profile;

TEST(Profile, ShippedProfilesLoad)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Profile::ProfileFolder())) {
        if (entry.path().extension() != ".ini") continue;
        ++count;
        Profile p = Profile::Load(entry.path());
        EXPECT_FALSE(p.productName.empty()) << entry.path();
        EXPECT_FALSE(p.settings.Empty()) << entry.path();
        EXPECT_NE(p.Find("REV_QZ"), nullptr) << entry.path();
        if (p.matrix) {
            EXPECT_NE(p.Find("P_NAME"), nullptr) << entry.path();
        }
    }
    // Guards against an empty or wrong folder, where the loop would succeed without having checked
    // anything.
    EXPECT_GE(count, 2);
    Profile named = Profile::LoadNamed("matrix-115200");
    EXPECT_TRUE(named.matrix);
    EXPECT_EQ(named.line.rate, 115200);
    EXPECT_EQ(named.suffix, "\r\n");
}

TEST(Profile, FaultsNameTheirLine)
{
    // Messages start with the name passed to Parse and a line number counted from 1: the repeated
    // c39ena stands on the third line, hence test:3. The range for an unknown tag is matched
    // without a position.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"[Device]\nLineSettings = 9600,N,9,1\n", "test:2: line settings"},
        {"[Device]\nLineSettings = fast\n", "test:2: line settings"},
        {"[Device]\nStatusCode = CE\n", "test:2: status code"},
        {"[Device]\nColour = red\n", "test:2: unknown key"},
        {"[Settings]\nTOOLONGTAG = 1\n", "test:2: a tag has six"},
        {"[Settings]\nC39ENA = 1\nc39ena = 0\n", "test:3: tag listed twice"},
        {"[Settings]\nC39ENA = \\q\n", "test:2: unknown escape"},
        {"[Settings]\nC39ENA = \\x4\n", "test:2: bad \\x escape"},
        {"C39ENA = 1\n", "test:1: key outside"},
        {"[Settings\n", "test:1: unclosed"},
        {"[Settings]\njunk\n", "test:2: expected key"},
        {"[Ranges]\nC39ENA = 0|1\n", "range for unknown tag"},
    };
    for (const auto& c : cases) {
        try {
            Profile::Parse(c.text, "test");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(Profile::Load("/nonexistent/profile.ini"), std::runtime_error);
}

// The raw string hands the backslashes over untouched, so UnescapeText has to turn them into CR,
// LF, tab, a backslash and the byte 0x1D.
TEST(Profile, Escapes) { EXPECT_EQ(devsim::UnescapeText(R"(a\r\n\t\\\x1Dz)"), "a\r\n\t\\\x1Dz"); }
