/*
 * Fixes the behaviour of CString call by call, mostly with tables of inputs and expected results.
 * Indexes and counts out of range are clamped or ignored rather than refused, and a null pointer
 * counts as empty text. The length, not a terminator, decides where a text ends. Several cases
 * pass a string to its own operation, which must work although source and target are the same.
 */
#include "framework/CString.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Copies by length, so zero bytes inside the text take part in the comparison.
std::string S(const CString& s) { return std::string(static_cast<const char*>(s), s.GetLength()); }

struct SliceCase {
    const char* what;
    // Lambdas without captures convert to this plain pointer, which lets one table hold calls with
    // different arguments.
    CString (*slice)(const CString&);
    const char* expected;
};

TEST(CString, SlicesClampTheirIndexes)
{
    // A negative start becomes 0 without shortening the count, so Mid(-3, 2) is "AB". The INT_MAX
    // rows catch a start plus count that overflows an int, and INT_MIN has no positive
    // counterpart.
    const SliceCase cases[] = {
        {"Mid inside", [](const CString& s) { return s.Mid(1, 3); }, "BCD"},
        {"Mid to end", [](const CString& s) { return s.Mid(4); }, "EF"},
        {"Mid count past end", [](const CString& s) { return s.Mid(4, 100); }, "EF"},
        {"Mid huge count", [](const CString& s) { return s.Mid(2, INT_MAX); }, "CDEF"},
        {"Mid negative first", [](const CString& s) { return s.Mid(-3, 2); }, "AB"},
        {"Mid negative count", [](const CString& s) { return s.Mid(1, -1); }, ""},
        {"Mid first at end", [](const CString& s) { return s.Mid(6); }, ""},
        {"Mid first past end", [](const CString& s) { return s.Mid(9, 2); }, ""},
        {"Mid huge first", [](const CString& s) { return s.Mid(INT_MAX, INT_MAX); }, ""},
        {"Left inside", [](const CString& s) { return s.Left(2); }, "AB"},
        {"Left past end", [](const CString& s) { return s.Left(50); }, "ABCDEF"},
        {"Left negative", [](const CString& s) { return s.Left(-1); }, ""},
        {"Right inside", [](const CString& s) { return s.Right(2); }, "EF"},
        {"Right past end", [](const CString& s) { return s.Right(50); }, "ABCDEF"},
        {"Right negative", [](const CString& s) { return s.Right(-4); }, ""},
        {"Right INT_MIN", [](const CString& s) { return s.Right(INT_MIN); }, ""},
    };
    const CString text("ABCDEF");
    for (const auto& c : cases)
        EXPECT_EQ(S(c.slice(text)), c.expected) << c.what;
}

TEST(CString, FindAnswersMinusOneWhenAbsent)
{
    struct Case {
        const char* text;
        const char* sub;
        int start;
        int expected;
    };
    // An empty search text is found at the start index itself, up to and including the length: 6
    // is valid for "abcabc", 7 is not. A negative start searches from 0.
    const Case cases[] = {
        {"abcabc", "bc", 0, 1}, {"abcabc", "bc", 2, 4}, {"abcabc", "bc", 5, -1}, {"abcabc", "x", 0, -1},
        {"abcabc", "", 3, 3},   {"abcabc", "", 6, 6},   {"abcabc", "", 7, -1},   {"abcabc", "c", 99, -1},
        {"abcabc", "a", -5, 0}, {"", "", 0, 0},         {"", "a", 0, -1},        {"abc", "abcd", 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CString(c.text).Find(c.sub, c.start), c.expected) << c.text << " / " << c.sub << " @" << c.start;

    // The commas stand at 1, 3 and 4. A search from 2 finds the one at 3, and ReverseFind the one
    // at 4.
    const CString s("a,b,,c");
    EXPECT_EQ(s.Find(','), 1);
    EXPECT_EQ(s.Find(',', 2), 3);
    EXPECT_EQ(s.Find(',', 5), -1);
    EXPECT_EQ(s.Find(',', 100), -1);
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(s.Find(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(s.ReverseFind(','), 4);
    EXPECT_EQ(s.ReverseFind('z'), -1);
    EXPECT_EQ(CString().ReverseFind('a'), -1);
}

TEST(CString, FormatIsPrintfStyleAndMayReadItself)
{
    CString s;
    s.Format("%d-%03u-%s-0x%2x", -7, 5u, "ok", 0xB5);
    EXPECT_EQ(S(s), "-7-005-ok-0xb5");
    // The argument points into the string being formatted, so the old text must last until the new
    // one is complete.
    s.Format("[%s]", static_cast<const char*>(s));
    EXPECT_EQ(S(s), "[-7-005-ok-0xb5]");

    // Longer than any fixed scratch buffer.
    const std::string big(5000, 'q');
    s.Format("<%s>", big.c_str());
    EXPECT_EQ(S(s), "<" + big + ">");

    s.Format("%c", 0);  // a zero byte is part of the text
    EXPECT_EQ(s.GetLength(), 1);
    s.Format("%s", "");
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CString, Trimming)
{
    struct Case {
        const char* text;
        const char* left;
        const char* right;
    };
    const Case cases[] = {
        {"  \t\r\n ab c \v\f ", "ab c \v\f ", "  \t\r\n ab c"},
        {"abc", "abc", "abc"},
        {" \t ", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // Trimming changes the string in place, so each side gets its own copy.
        CString l(c.text), r(c.text);
        EXPECT_EQ(S(l.TrimLeft()), c.left) << '"' << c.text << '"';
        EXPECT_EQ(S(r.TrimRight()), c.right) << '"' << c.text << '"';
    }

    CString s("xxaxbxx");
    EXPECT_EQ(S(CString(s).TrimLeft('x')), "axbxx");
    EXPECT_EQ(S(CString(s).TrimRight('x')), "xxaxb");
    EXPECT_EQ(S(CString("xxxx").TrimRight('x')), "");
    // The argument is a set of characters, not a prefix: "-" and "+" both go, in whatever order
    // they stand.
    EXPECT_EQ(S(CString("-+a+-").TrimLeft("+-")), "a+-");
    EXPECT_EQ(S(CString("-+a+-").TrimRight("+-")), "-+a");
    // An empty set trims nothing and does not fall back to white space.
    EXPECT_EQ(S(CString(" a ").TrimLeft("")), " a ");
    // A zero byte is not white space of the default set.
    EXPECT_EQ(CString("a \0", 3).TrimRight().GetLength(), 3);
}

TEST(CString, CaseAndComparison)
{
    // The byte 0xB5 must pass through both conversions unchanged, while the letters around it
    // change case.
    CString s("aZ\xb5m1");
    EXPECT_EQ(S(CString(s).MakeUpper()), "AZ\xb5M1");
    EXPECT_EQ(S(CString(s).MakeLower()), "az\xb5m1");

    EXPECT_EQ(CString("abc").Compare("abd"), -1);
    EXPECT_EQ(CString("abc").Compare("abc"), 0);
    EXPECT_EQ(CString("abcd").Compare("abc"), 1);
    EXPECT_EQ(CString("\xb5").Compare("a"), 1);  // bytes compare unsigned
    EXPECT_EQ(CString("Y").CompareNoCase("y"), 0);
    EXPECT_EQ(CString("abC").CompareNoCase("ABD"), -1);
    // "[" is 0x5B, below "a" at 0x61 but above "A" at 0x41, so folding to upper case would reverse
    // this result.
    EXPECT_EQ(CString("[").CompareNoCase("a"), -1);  // folds to lower case, like the C library
    EXPECT_EQ(CString("a").Compare(static_cast<const char*>(nullptr)), 1);

    EXPECT_TRUE(CString("a") == "a");
    EXPECT_TRUE("a" == CString("a"));
    EXPECT_TRUE(CString("a") != CString("b"));
    EXPECT_TRUE(CString("a") < "b");
    EXPECT_TRUE("b" > CString("a"));
    EXPECT_TRUE(CString("a") <= CString("a"));
    EXPECT_TRUE("a" >= CString("a"));
    // Length, not the terminator, ends the text.
    EXPECT_TRUE(CString("a\0b", 3) != CString("a"));
    // When one text is the start of the other, the longer one is greater, even if it goes on with
    // a zero byte.
    EXPECT_TRUE(CString("a\0b", 3) > CString("a"));
}

TEST(CString, ConcatenationAndElements)
{
    CString s("ab");
    // Source and target are the same string, so its text must survive any growth of the buffer.
    s += s;
    EXPECT_EQ(S(s), "abab");
    s += 'c';
    s += static_cast<const char*>(nullptr);
    EXPECT_EQ(S(s), "ababc");
    EXPECT_EQ(S("<" + CString("x") + '>'), "<x>");
    EXPECT_EQ(S('(' + CString("y") + ")"), "(y)");

    EXPECT_EQ(s.GetAt(0), 'a');
    EXPECT_EQ(s[4], 'c');
    // Reading outside the text, here one past the last character, gives a zero character and does
    // not throw.
    EXPECT_EQ(s.GetAt(5), '\0');
    EXPECT_EQ(s.GetAt(-1), '\0');
    EXPECT_EQ(s[size_t{4}], 'c');
    EXPECT_EQ(s[size_t{5}], '\0');
    EXPECT_EQ(s[-1L], '\0');
    EXPECT_EQ(s[static_cast<long>(INT_MAX) + 4], '\0');  // not cut down to an int that wraps
    s.SetAt(1, 'X');
    // Writing outside the text is ignored: neither this call nor the next one changes or lengthens
    // the string.
    s.SetAt(5, 'Y');
    s.SetAt(-1, 'Y');
    EXPECT_EQ(S(s), "aXabc");

    EXPECT_EQ(S(CString('-', 3)), "---");
    // A negative count or length gives an empty string.
    EXPECT_TRUE(CString('-', -1).IsEmpty());
    EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_TRUE(CString("abc", -2).IsEmpty());
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(static_cast<const char*>(s), "");
}

TEST(CString, EditingOperations)
{
    CString s("a,b,,c");
    // Replace returns the number of replacements, not the new length.
    EXPECT_EQ(s.Replace(',', ';'), 3);
    EXPECT_EQ(S(s), "a;b;;c");
    EXPECT_EQ(s.Replace(";;", "<>"), 1);
    EXPECT_EQ(S(s), "a;b<>c");
    EXPECT_EQ(s.Replace("", "x"), 0);
    EXPECT_EQ(s.Replace("zz", "x"), 0);
    // A null replacement deletes the match, turning "a;b<>c" into "ab<>c".
    EXPECT_EQ(s.Replace(";", static_cast<const char*>(nullptr)), 1);
    EXPECT_EQ(S(s), "ab<>c");

    CString aaa("aaaa");
    // The result "aa" would match again, but the search goes on behind the inserted text and so
    // stops after two.
    EXPECT_EQ(aaa.Replace("aa", "a"), 2);  // no rescanning of replaced text
    EXPECT_EQ(S(aaa), "aa");

    CString r("x-y-z");
    EXPECT_EQ(r.Remove('-'), 2);
    EXPECT_EQ(S(r), "xyz");

    // Insert returns the new length. Positions out of range move to the nearest end, so -5 inserts
    // at the front and 99 at the back.
    EXPECT_EQ(r.Insert(1, '+'), 4);
    EXPECT_EQ(r.Insert(-5, "<"), 5);
    EXPECT_EQ(r.Insert(99, ">"), 6);
    EXPECT_EQ(S(r), "<x+yz>");
    // Inserting the string into itself: "<x+", then the whole old text of six characters, then
    // "yz>", which makes 12.
    EXPECT_EQ(r.Insert(3, static_cast<const char*>(r)), 12);
    EXPECT_EQ(S(r), "<x+<x+yz>yz>");

    CString d("012345");
    // Delete returns the length that remains. The text goes from "012345" to "02345" and then
    // "02".
    EXPECT_EQ(d.Delete(1), 5);
    EXPECT_EQ(d.Delete(2, 100), 2);  // count clamped to the rest
    // A start past the end or a negative count removes nothing.
    EXPECT_EQ(d.Delete(9, 1), 2);
    EXPECT_EQ(d.Delete(0, -1), 2);
    EXPECT_EQ(S(d), "02");
    // The negative start counts as 0, so the first character goes.
    EXPECT_EQ(d.Delete(-3, 1), 1);
    EXPECT_EQ(S(d), "2");
}

}  // namespace
