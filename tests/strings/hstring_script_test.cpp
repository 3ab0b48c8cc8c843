// The byte-string members of the script library: wildcards on bytes, case,
// prepending, overwriting a range and copying out to a char array.
#include "strings/HString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Built from Length, not up to a NUL, so zero bytes inside the string take part in the
// comparisons.
std::string Text(const HSTRING& s) { return std::string(reinterpret_cast<const char*>(s.Buffer), s.Length); }

const unsigned char* Bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

TEST(HStringScriptWildcard, SameRulesOnBytes)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool caseSensitive;
        bool matches;
        unsigned matchedLength;
        bool whole;
    };
    // The expected lengths pin down the star: in ACCCC it runs on to the last C of the run, giving
    // 5, but in ABCBC the match ends at the first C, giving 3, so the whole text does not match.
    // In #^? the # takes the digit and ^ makes the ? literal, so 7? matches and 7x does not. A
    // lone star does not match empty text, but an empty pattern does.
    const Case cases[] = {
        {"A*C", "ACCCC", true, true, 5, true}, {"A*C", "ABCBC", true, true, 3, false},
        {"AB", "ABC", true, true, 2, false},   {"#^?", "7?", true, true, 2, true},
        {"#^?", "7x", true, false, 0, false},  {"^A", "A", true, false, 0, false},
        {"*", "", true, false, 0, false},      {"", "", true, true, 0, true},
        {"a?c", "ABC", false, true, 3, true},  {"a?c", "ABC", true, false, 0, false},
    };
    for (const auto& c : cases) {
        HSTRING pattern(c.pattern, false, false);
        const unsigned length = static_cast<unsigned>(std::strlen(c.text));
        // No case expects 999, so a match that fails to set the length is noticed.
        unsigned matched = 999;
        EXPECT_EQ(pattern.WildcardCompare(Bytes(c.text), length, c.caseSensitive, &matched), c.matches)
            << c.pattern << " / " << c.text;
        // The length is checked just for matches of a non-empty pattern; for the others the test
        // asks nothing of it.
        if (c.matches && pattern.Length > 0) {
            EXPECT_EQ(matched, c.matchedLength) << c.pattern << " / " << c.text;
        }
        HSTRING text(c.text, false, false);
        EXPECT_EQ(pattern.WildcardCompareWhole(&text, c.caseSensitive), c.whole) << c.pattern << " / " << c.text;
    }
    // Bytes are compared whole: 0xC1 is not folded to anything.
    HSTRING high("\xC1", false, false);
    // The two bytes differ by 0x20, as A and a do, so folding by that bit alone would wrongly make
    // them equal.
    EXPECT_FALSE(high.WildcardCompareWhole(Bytes("\xE1"), 1, false));
    HSTRING star("x*", false, false);
    unsigned matched = 0;
    // The leading 1 starts the pattern at its second byte, so x is passed over and the star alone
    // takes all 8 bytes.
    EXPECT_TRUE(star.WildcardCompare(1, Bytes("anything"), 8, true, &matched));
    EXPECT_EQ(matched, 8u);
}

TEST(HStringScriptCase, AsciiLettersOnly)
{
    // The characters @ [ ` { stand directly before and after the two letter ranges, so a range
    // check that is off by one changes one of them. 0xE9 checks a byte above ASCII.
    HSTRING s("aZ[`{@\xE9z", false, false);
    s.UpperCase();
    EXPECT_EQ(Text(s), "AZ[`{@\xE9Z");
    s.LowerCase();
    EXPECT_EQ(Text(s), "az[`{@\xE9z");
    HSTRING ro("abc", false, true);
    ro.UpperCase();
    EXPECT_EQ(Text(ro), "abc");
}

TEST(HStringScriptEditing, PrependChar)
{
    HSTRING s(2u, true);
    s.Append("42");
    // The string was made with room for 2 bytes and needs 5, so it has to grow and still keep 42
    // at its end.
    EXPECT_TRUE(s.PrependChar('0', 3));
    EXPECT_EQ(Text(s), "00042");
    EXPECT_TRUE(s.PrependChar('0', 0));
    EXPECT_EQ(Text(s), "00042");
    EXPECT_EQ(s.Buffer[s.Length], 0);

    HSTRING fixed(3u, false);
    fixed.Append("ab");
    // Room for 3 with 2 in use: one x would fit, two do not. The call must then add none, as the
    // next check shows.
    EXPECT_FALSE(fixed.PrependChar('x', 2)) << "full without growth";
    EXPECT_EQ(Text(fixed), "ab");
    HSTRING ro("ab", true, true);
    EXPECT_FALSE(ro.PrependChar('x', 1));
}

TEST(HStringScriptEditing, OverwriteRange)
{
    struct Case {
        const char* before;
        unsigned from, to;
        const char* data;
        std::string after;
    };
    // Both ends of a range are included. With from above to the bytes go in downwards: 3 to 1 puts
    // x at 3 and y at 2. Data shorter than the range leaves the rest alone, and longer data is
    // cut. The string grows to reach the higher index even when there is no data, with zeros in
    // the gap: 5 to 3 on ab gives length 6.
    const std::vector<Case> cases = {
        {"abcde", 1, 3, "xy", "axyde"},
        {"abcde", 3, 1, "xy", "abyxe"},
        {"abcde", 0, 4, "123456", "12345"},
        {"ab", 1, 3, "xyz", "axyz"},
        {"ab", 4, 4, "q", std::string("ab\0\0q", 5)},
        {"ab", 5, 3, "", std::string("ab\0\0\0\0", 6)},
    };
    for (const auto& c : cases) {
        HSTRING s(c.before, true, false);
        // Dirty the spare room, so a skipped byte would show what it held.
        s.Reallocate(16, false);
        // Starts behind the terminator at index Length and fills up to index 15, the last of the
        // 16 bytes of room.
        std::memset(s.Buffer + s.Length + 1, '#', 16 - s.Length - 1);
        HSTRING data(c.data, false, false);
        EXPECT_TRUE(s.OverwriteRange(c.from, c.to, &data));
        EXPECT_EQ(Text(s), c.after) << "from " << c.from << " to " << c.to;
        // When the string grew, this place held a # before, so the terminator must have been
        // written anew.
        EXPECT_EQ(s.Buffer[s.Length], 0);
    }

    HSTRING fixed(5u, false);
    fixed.Append("abc");
    EXPECT_TRUE(fixed.OverwriteRange(4, 4, Bytes("z"), 1));
    // The range decides, not the data: 0 to 5 needs six bytes of room although the single z would
    // fit at index 0.
    EXPECT_FALSE(fixed.OverwriteRange(0, 5, Bytes("z"), 1)) << "index 5 does not fit";
    EXPECT_EQ(Text(fixed), std::string("abc\0z", 5));
    HSTRING ro("abc", true, true);
    EXPECT_FALSE(ro.OverwriteRange(0, 0, Bytes("z"), 1));
    EXPECT_EQ(Text(ro), "abc");

    HSTRING self("abcd", true, false);
    // Source and target are one string: a goes to index 9 and d to 6, with zeros at 4 and 5.
    // Growing must not lose the source bytes before they are copied.
    EXPECT_TRUE(self.OverwriteRange(9, 6, &self)) << "its own bytes, while it grows";
    EXPECT_EQ(Text(self), std::string("abcd\0\0dcba", 10));
}

TEST(HStringScriptCopyOut, CopyToCharArray)
{
    HSTRING s("abc", false, false);
    char out[6];
    std::fill(std::begin(out), std::end(out), '#');
    // The second argument is the size of the array. With 2 just ab is copied and out[2] stays #;
    // with 6 the NUL follows abc and the rest is not padded, so out[4] is still #.
    s.CopyToCharArray(out, 2);
    EXPECT_EQ(std::string(out, 3), "ab#") << "no room: no NUL";
    s.CopyToCharArray(out, 6);
    EXPECT_EQ(std::string(out, 5), std::string("abc\0#", 5));
}

}  // namespace
