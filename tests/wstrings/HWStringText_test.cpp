// HWSTRING text operations: the script language's comparison, search, wildcard,
// replacement, escape, case and number rules, edge cases included.
#include "wstrings/HWString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds the copy from Length, not from a terminator, so a NUL inside the text or stray characters
// after a cut would show up in the comparisons.
std::u16string Text(const HWSTRING& s) { return std::u16string(s.Buffer, s.Length); }

// Counts up to the first NUL, so a literal with a NUL inside measures short. DecimalReading
// therefore sets the length of such a row by hand.
unsigned Len(const char16_t* text) { return static_cast<unsigned>(std::char_traits<char16_t>::length(text)); }

// Compare stops at the end of the shorter text, while CompareWhole lets the lengths break a tie.
// For "abc" against "ab" the first two characters agree, so Compare gives 0 and CompareWhole gives
// -1 because this string is longer and sorts after.
TEST(HWStringCompare, SignIsReversedAndAPrefixCountsAsEqual)
{
    struct Case {
        const char16_t* self;
        unsigned position;
        const char16_t* other;
        bool caseSensitive;
        // The value in whole is read only for rows at position 0, since CompareWhole takes no
        // position. In the other rows it has no effect.
        int compare, whole;
    };
    const Case cases[] = {
        {u"abc", 0, u"abd", true, 1, 1},  // this sorts before: 1
        {u"abd", 0, u"abc", true, -1, -1}, {u"ABC", 0, u"abc", false, 0, 0}, {u"ABC", 0, u"abc", true, 1, 1},
        {u"abc", 0, u"ab", true, 0, -1},  // the longer sorts after
        {u"ab", 0, u"abc", true, 0, 1},    {u"", 0, u"", true, 0, 0},        {u"", 0, u"a", true, 1, 1},
        {u"a", 0, u"", true, -1, -1},      {u"abc", 3, u"", true, 1, 1},  // at the end: 1 even for an empty other
        {u"abc", 1, u"bcd", true, 0, 0},                                  // only 'bc' is compared
        {u"abc", 1, u"bd", true, 1, 0},
    };
    for (const auto& c : cases) {
        HWSTRING s(c.self, false, false);
        EXPECT_EQ(s.Compare(c.position, c.other, Len(c.other), c.caseSensitive), c.compare)
            << "'" << std::string(c.self, c.self + Len(c.self)) << "' at " << c.position;
        if (c.position == 0) {
            EXPECT_EQ(s.CompareWhole(c.other, c.caseSensitive), c.whole);
        }
    }
    // Folding is a to z only: 0x0141 is not 'A', and '[' (after 'Z') is not folded.
    HWSTRING accented(u"\u0141", false, false);
    EXPECT_NE(accented.Compare(u"A", 1, false), 0);
    HWSTRING bracket(u"[", false, false);
    // This separates folding up from folding down. 'a' becomes 0x41, below '[' at 0x5B, so this
    // string sorts after and the result is -1. Against an unfolded 0x61 it would be 1.
    EXPECT_EQ(bracket.Compare(u"a", 1, false), -1) << "'a' folds to 'A', which is below '['";
}

// Compare ignores whatever of the other text lies past this string's end, but CompareAt counts it
// as a difference. At position 1 of "abc", "bcd" needs three characters and only two are left, so
// CompareAt gives 1 where Compare gives 0.
TEST(HWStringCompare, CompareAtNeedsAllOfTheOtherInside)
{
    HWSTRING s(u"abc", false, false);
    EXPECT_EQ(s.CompareAt(1, u"bcd", 3, true), 1) << "the other does not fit";
    EXPECT_EQ(s.Compare(1, u"bcd", 3, true), 0);
    EXPECT_EQ(s.CompareAt(1, u"bc", 2, true), 0);
    // With case folded, 'b' equals 'B' and then 'c' is below 'D', so this string sorts before and
    // the result is 1.
    EXPECT_EQ(s.CompareAt(1, u"BD", 2, false), 1);
    EXPECT_EQ(s.CompareAt(0, u"ABA", 3, false), -1);
    EXPECT_EQ(s.CompareAt(3, u"", 0, true), 1);
    // An empty other equals only an empty string here. A non-empty string sorts after it at
    // position 0, but gives 1 once the position reaches the length, as the line before shows.
    EXPECT_EQ(s.CompareAt(0, u"", 0, true), -1);
    HWSTRING empty(0u, false);
    EXPECT_EQ(empty.CompareAt(0, u"", 0, true), 0);

    HWSTRING prefix(u"ab", false, false);
    HWSTRING longer(u"abcd", false, false);
    EXPECT_EQ(longer.CompareAt(&prefix, true), 0) << "this string begins with other";
    EXPECT_EQ(prefix.CompareAt(&longer, true), 1);
}

// The needle is the HWSTRING whose member is called, and the text is the argument to search in.
// The position is compared only when found is true, so the 0 in the other rows is not an
// expectation.
struct FindCase {
    const char16_t* needle;
    const char16_t* text;
    int occurrence;
    bool found;
    unsigned position;
};

// Positive occurrences count from the front and negative ones from the back. In "aaaa" the needle
// "aa" is first met from the back at 2, and the next match must end before that, which gives 0. In
// "aaa" the match from the back is at 1, and the single character before it is too short for a
// second one.
TEST(HWStringSearch, FindInTextCountsNonOverlappingOccurrences)
{
    const std::vector<FindCase> cases = {
        {u"aa", u"aaaa", 1, true, 0},   {u"aa", u"aaaa", 2, true, 2},  // matches do not overlap
        {u"aa", u"aaaa", 3, false, 0},  {u"aa", u"aaaa", -1, true, 2}, {u"aa", u"aaaa", -2, true, 0},
        {u"aa", u"aaa", -2, false, 0},  // stops at the front instead of wrapping
        {u"ab", u"xxab", -2, false, 0}, {u"b", u"abcb", -1, true, 3},  {u"b", u"abcb", -2, true, 1},
        {u"B", u"abcb", 1, false, 0},   {u"abc", u"ab", 1, false, 0},  // longer than the text
        {u"a", u"a", 0, false, 0},                                     // occurrence 0
        {u"", u"abc", 1, true, 3},                                     // the empty string is at the end
        {u"", u"abc", 2, true, 3},      {u"", u"abc", -1, true, 3},    {u"", u"", 1, true, 0},
    };
    for (const auto& c : cases) {
        HWSTRING needle(c.needle, false, false);
        // No row expects 99, so a search that reports success without writing the position fails
        // the check below.
        unsigned position = 99;
        EXPECT_EQ(needle.FindInText(c.text, Len(c.text), true, c.occurrence, &position), c.found)
            << "occurrence " << c.occurrence;
        if (c.found) {
            EXPECT_EQ(position, c.position) << "occurrence " << c.occurrence;
        }
    }
    HWSTRING upper(u"B", false, false);
    unsigned position = 0;
    EXPECT_TRUE(upper.FindInText(u"abcb", 4, false, -1, &position));
    EXPECT_EQ(position, 3u);
}

// The start index is itself examined in both directions: FindChar for 'b' from 3 gives 3, and
// FindCharReverse for 'a' from 1 gives 1. A start equal to the length fails even for the reverse
// search, which does not step back to the last character.
TEST(HWStringSearch, CharacterSearchesBothWays)
{
    HWSTRING s(u"aabba", false, false);
    struct Case {
        int kind;  // 0 FindChar, 1 FindCharReverse, 2 FindOtherChar, 3 FindOtherCharReverse
        char16_t c;
        unsigned from;
        bool found;
        int position;
    };
    const Case cases[] = {
        {0, u'b', 0, true, 2}, {0, u'b', 3, true, 3},  {0, u'b', 4, false, 0}, {0, u'a', 5, false, 0},
        {1, u'b', 4, true, 3}, {1, u'b', 1, false, 0}, {1, u'a', 5, false, 0}, {1, u'a', 1, true, 1},
        {2, u'a', 0, true, 2}, {2, u'a', 4, false, 0}, {3, u'a', 4, true, 3},  {3, u'a', 1, false, 0},
        {3, u'b', 0, true, 0},
    };
    for (const auto& c : cases) {
        // No row expects -7, so a successful search that leaves the position unwritten is noticed.
        int position = -7;
        bool found = false;
        switch (c.kind) {
        case 0: found = s.FindChar(c.c, c.from, &position); break;
        case 1: found = s.FindCharReverse(c.c, c.from, &position); break;
        case 2: found = s.FindOtherChar(c.c, c.from, &position); break;
        default: found = s.FindOtherCharReverse(c.c, c.from, &position); break;
        }
        EXPECT_EQ(found, c.found) << "kind " << c.kind << " from " << c.from;
        if (c.found) {
            EXPECT_EQ(position, c.position) << "kind " << c.kind << " from " << c.from;
        }
    }
}

// The member matches says whether the pattern fits at the start of the text, matchedLength how
// many characters it took, and whole whether it must also reach the end of the text. "AB" on "ABC"
// matches with length 2, so whole is false.
struct WildcardCase {
    const char16_t* pattern;
    const char16_t* text;
    bool caseSensitive;
    bool matches;
    unsigned matchedLength;
    bool whole;
};

// After a star the rest of the pattern is tried at one start after another, and the last success
// before a failure wins. For "A*C" on "ABCBC", C fails at 1, matches at 2 and fails at 3, so the
// match ends after three characters. On "ACCCC" it matches at 1, 2, 3 and 4, so all five are
// taken.
TEST(HWStringWildcard, StarSlidesOnlyWhileTheRestMatchesAtConsecutiveStarts)
{
    const std::vector<WildcardCase> cases = {
        {u"A*C", u"ACCCC", true, true, 5, true},
        {u"A*C", u"ABCBC", true, true, 3, false},  // not glob: stops after 'ABC'
        {u"A*C", u"ABBB", true, false, 0, false},
        {u"AB", u"ABC", true, true, 2, false},
        {u"#^?", u"7?", true, true, 2, true},
        {u"#^?", u"7x", true, false, 0, false},
        {u"#^?", u"x?", true, false, 0, false},
        {u"^A", u"A", true, false, 0, false},  // ^ escapes only ^ * ? #
        {u"^", u"^", true, false, 0, false},
        {u"^^^*", u"^*", true, true, 2, true},
        {u"*", u"", true, false, 0, false},  // an empty text never matches
        {u"", u"", true, true, 0, true},
        {u"", u"a", true, false, 0, false},
        {u"*", u"abc", true, true, 3, true},
        {u"a**", u"a", true, true, 1, true},  // only stars may remain
        {u"a?", u"a", true, false, 0, false},
        {u"a?c", u"ABC", false, true, 3, true},
        {u"a?c", u"ABC", true, false, 0, false},
        {u"A", u"\u0141", false, false, 0, false},
        {u"?*?", u"xyz", true, true, 3, true},
        {u"*b", u"abab", true, true, 2, false},  // b at 1 matches, at 2 does not
        {u"*a", u"aaab", true, true, 3, false},
    };
    for (const auto& c : cases) {
        HWSTRING pattern(c.pattern, false, false);
        unsigned matched = 1234;
        const bool matches = pattern.WildcardCompare(c.text, Len(c.text), c.caseSensitive, &matched);
        // The label gives lengths because the texts are char16_t and cannot be put into a
        // std::string directly.
        const std::string label =
            "pattern of " + std::to_string(Len(c.pattern)) + " against text of " + std::to_string(Len(c.text));
        EXPECT_EQ(matches, c.matches) << label;
        // For an empty pattern only the result is checked, not the matched length.
        if (c.matches && pattern.Length > 0) {
            EXPECT_EQ(matched, c.matchedLength) << label;
        }
        HWSTRING text(c.text, false, false);
        EXPECT_EQ(pattern.WildcardCompareWhole(&text, c.caseSensitive), c.whole) << label;
    }
}

TEST(HWStringWildcard, PositionStartsInsideThePattern)
{
    HWSTRING pattern(u"x*C", false, false);
    unsigned matched = 0;
    // Position 1 skips the 'x', so the pattern in effect is "*C". Its star takes "AB" and C
    // matches last, which makes three characters.
    EXPECT_TRUE(pattern.WildcardCompare(1, u"ABC", 3, true, &matched));
    EXPECT_EQ(matched, 3u);
    EXPECT_FALSE(pattern.WildcardCompare(3, u"ABC", 3, true, &matched)) << "a position at the pattern's end fails";
}

TEST(HWStringWildcard, ManyStarsStayPolynomial)
{
    // Each star tries every later start, so a plain recursion would take about
    // 200^12 steps here; the answer is simply that no 'b' is there.
    HWSTRING pattern(u"*a*a*a*a*a*a*a*a*a*a*a*a*b", false, false);
    const std::u16string text(200, u'a');
    EXPECT_FALSE(pattern.WildcardCompareWhole(text.data(), unsigned(text.size()), true));
    HWSTRING ends(u"*a*a*a*a*a*a*a*a*a*a*a*a", false, false);
    unsigned matched = 0;
    // Each star may slide as long as the rest still matches, so the final 'a' ends up on the last
    // character and the whole text of 200 is taken.
    EXPECT_TRUE(ends.WildcardCompare(text.data(), unsigned(text.size()), true, &matched));
    EXPECT_EQ(matched, 200u);
}

// Here the HWSTRING is the pattern. Going forward, the search resumes after the text a match took,
// so "a*" finds one match in "xaxa". Going backward, it tries later starts first, so the same
// pattern matches at 3 and then at 1, where it may use only the text before 3.
TEST(HWStringWildcard, FindInTextByOccurrence)
{
    struct Case {
        const char16_t* pattern;
        const char16_t* text;
        int occurrence;
        bool found;
        unsigned position;
    };
    const Case cases[] = {
        {u"a?", u"xaxayaz", 1, true, 1},  {u"a?", u"xaxayaz", 2, true, 3},   {u"a?", u"xaxayaz", 3, true, 5},
        {u"a?", u"xaxayaz", 4, false, 0}, {u"a?", u"xaxayaz", -1, true, 5},  {u"a?", u"xaxayaz", -2, true, 3},
        {u"a?", u"xaxayaz", -3, true, 1}, {u"a?", u"xaxayaz", -4, false, 0},  // stops at the front instead of wrapping
        {u"a?", u"xaxayaz", 0, false, 0}, {u"a??", u"ab", 1, false, 0},       // shorter than the fixed items
        {u"a*", u"xaxa", 1, true, 1},     {u"a*", u"xaxa", 2, false, 0},      // the first match took the rest
        {u"a*", u"xaxa", -1, true, 3},    {u"a*", u"xaxa", -2, true, 1},      // matched only up to the previous match
        {u"^*", u"a*b*", 2, true, 3},     {u"", u"abc", 1, true, 3},         {u"", u"abc", 2, false, 0},
        {u"", u"abc", -1, true, 3},       {u"*", u"abc", -2, true, 1},
    };
    for (const auto& c : cases) {
        HWSTRING pattern(c.pattern, false, false);
        unsigned position = 99;
        EXPECT_EQ(pattern.WildcardFindInText(c.text, Len(c.text), true, c.occurrence, &position), c.found)
            << "occurrence " << c.occurrence;
        if (c.found) {
            EXPECT_EQ(position, c.position) << "occurrence " << c.occurrence;
        }
    }
}

// ReplaceAll returns true when nothing is found as well, so the result tells of room and
// permission, not of a match. The search goes on behind the inserted text: "aba" with "a" replaced
// by "aa" ends as "aabaa", whereas searching the replacement again would never finish.
TEST(HWStringReplace, EveryOccurrenceWithoutSearchingTheReplacement)
{
    struct Case {
        const char16_t* before;
        const char16_t* find;
        const char16_t* replacement;
        const char16_t* after;
    };
    const Case cases[] = {
        {u"aaaa", u"aa", u"a", u"aa"},   {u"aba", u"a", u"aa", u"aabaa"},
        {u"abc", u"", u"x", u"abc"},  // an empty find matches only an empty string
        {u"", u"", u"x", u"x"},          {u"", u"", u"", u""},
        {u"abcabc", u"bc", u"", u"aa"},  {u"abc", u"ABC", u"x", u"abc"},  // case-sensitive
        {u"abc", u"abcd", u"x", u"abc"},
    };
    for (const auto& c : cases) {
        // Growth is on, so a longer result cannot fail for lack of room.
        HWSTRING s(c.before, true, false);
        EXPECT_TRUE(s.ReplaceAll(c.find, c.replacement));
        EXPECT_EQ(Text(s), c.after);
        EXPECT_EQ(s.Buffer[s.Length], 0);
    }
}

TEST(HWStringReplace, NoRoomKeepsTheFoundText)
{
    HWSTRING s(u"a-b-c", false, false);  // capacity 7
    // The text has 5 characters and each replacement adds 2. The first brings it to 7, exactly the
    // capacity, and the second would need 9. A false result can therefore leave the text partly
    // replaced.
    EXPECT_FALSE(s.ReplaceAll(u"-", u"+++"));
    EXPECT_EQ(Text(s), u"a+++b-c") << "the first replacement fit; the second did not";
}

TEST(HWStringEscape, BackslashUnescape)
{
    struct Case {
        std::u16string before;
        bool ok;
        std::u16string after;
    };
    const std::vector<Case> cases = {
        {u"\\u20AC", true, std::u16string(1, char16_t(0x20AC))},
        {u"\\u20ac\\x41", true, u"\u20ACA"},
        {u"\\U0041\\X4a\\4B", true, u"AJK"},
        {u"a\\\\b", true, u"a\\b"},
        {u"", true, u""},
        {u"plain", true, u"plain"},
        {u"ab\\u12", false, u"ab"},  // too short: cut before the escape
        {u"ab\\u12G4", false, u"ab"},
        {u"x\\", false, u"x"},  // a backslash at the end
        {u"x\\4", false, u"x"},
        {u"\\x4", false, u""},
        {u"\\41\\zz", false, u"A"},
        {u"\\u00410", true, u"A0"},  // each escape takes its own digit count
    };
    for (const auto& c : cases) {
        // The length is passed explicitly and growth is off. Decoding needs no extra room, since
        // an escape is longer than the one character it yields.
        HWSTRING s(c.before.data(), unsigned(c.before.size()), false, false);
        EXPECT_EQ(s.BackslashUnescape(), c.ok);
        EXPECT_EQ(Text(s), c.after);
        EXPECT_EQ(s.Buffer[s.Length], 0);
    }
}

TEST(HWStringCase, AsciiLettersOnly)
{
    // The characters '@', '[', '`' and '{' are the direct neighbours of the letter ranges, so a
    // bound that is off by one would change one of them.
    HWSTRING s(u"aZ[`{@\u00E9\u0141z", false, false);
    s.UpperCase();
    EXPECT_EQ(Text(s), u"AZ[`{@\u00E9\u0141Z");
    s.LowerCase();
    EXPECT_EQ(Text(s), u"az[`{@\u00E9\u0141z");
}

// The end index is inclusive, so 0 to 2 of "12345" reads 123, and an end past the text stops at
// the text. The used count includes white space and the sign: "  - 42x" uses 6 characters. Without
// a digit both value and used are 0, even if blanks or a sign were passed.
TEST(HWStringNumbers, DecimalReading)
{
    struct Case {
        const char16_t* text;
        int from, to;
        int value, used;
    };
    const Case cases[] = {
        {u"  - 42x", 0, 100, -42, 6},
        {u"abc", 0, 100, 0, 0},
        {u"12345678901", 0, 100, 1234567890, 10},  // at most 10 digits
        {u"4294967297", 0, 100, 1, 10},            // 32-bit arithmetic wraps
        {u"+\f7", 0, 100, 7, 3},
        {u"x 12", 1, 100, 12, 3},
        {u"12345", 0, 2, 123, 3},
        {u"  ", 0, 100, 0, 0},
        {u"-", 0, 100, 0, 0},
        {u"- ", 0, 100, 0, 0},
        {u"\0"
         "5",
         0, 100, 0, 0},  // NUL is not white space here
        {u"5", 1, 100, 0, 0},
        {u"5", -1, 100, 0, 0},
        {u"  5", 0, 1, 0, 0},  // passes to before the digit
    };
    for (const auto& c : cases) {
        // Len would give 0 for the row that starts with NUL, and the case would then test an empty
        // string. Its real length is 2.
        const unsigned length = c.text[0] == 0 ? 2 : Len(c.text);
        HWSTRING s(c.text, length, false, false);
        // Starting at -1 shows that the count is written in the failing rows too, where 0 is
        // expected.
        int used = -1;
        EXPECT_EQ(s.ConvertDecimalToNumber(c.from, c.to, &used), c.value) << "from " << c.from << " to " << c.to;
        EXPECT_EQ(used, c.used) << "from " << c.from << " to " << c.to;
    }
    HWSTRING s(u" -17,5", false, false);
    int used = 0;
    // This overload has no end index and reads until a character that does not belong to the
    // number, here the comma.
    EXPECT_EQ(s.ConvertDecimalToNumber(0, &used), -17);
    EXPECT_EQ(used, 4);
}

// The result is an absolute index, not a count of skipped characters. A start past the end gives
// the length, so the position never exceeds it.
TEST(HWStringNumbers, SkipWhiteSpace)
{
    HWSTRING s(u" \t\r\n\fx ", false, false);
    int position = -1;
    s.SkipWhiteSpace(0, &position);
    EXPECT_EQ(position, 5);
    s.SkipWhiteSpace(6, &position);
    EXPECT_EQ(position, 7) << "none left: the length";
    s.SkipWhiteSpace(20, &position);
    EXPECT_EQ(position, 7);
}

}  // namespace
