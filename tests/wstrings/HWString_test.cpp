// HWSTRING construction, growth, editing, copying out and ranges.
#include "wstrings/HWString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Length decides how much is taken, so zeros inside the text are compared as well. OverwriteRange
// below depends on that.
std::u16string Text(const HWSTRING& s) { return std::u16string(s.Buffer, s.Length); }

// The invariant every successful member keeps on an owned buffer.
void ExpectTerminated(const HWSTRING& s)
{
    // MaximumSize does not count the terminator. A string filled to its capacity still has its 0
    // one place further, so an owned buffer needs room for one character more than it reports.
    EXPECT_EQ(s.Buffer[s.Length], 0) << "no terminator after " << s.Length << " characters";
}

// The capacity of a copy is its length plus two, so "abc" gets 5 and takes two more characters
// with growth off. A string made from a size alone gets exactly that size, without the spare two.
TEST(HWStringConstruction, CopiesGetTwoCharactersOfSpareCapacity)
{
    HWSTRING fromText(u"abc", false, false);
    EXPECT_EQ(fromText.MaximumSize(), 5u);
    EXPECT_TRUE(fromText.AppendChar(u'd'));
    EXPECT_TRUE(fromText.AppendChar(u'e'));
    EXPECT_FALSE(fromText.AppendChar(u'f')) << "growth is off: the sixth character must fail";
    EXPECT_EQ(Text(fromText), u"abcde");
    ExpectTerminated(fromText);

    const char16_t data[] = {u'x', 0, u'y'};
    // The explicit length keeps the 0 in the middle as an ordinary character.
    HWSTRING fromData(data, 3u, false, false);
    EXPECT_EQ(Text(fromData), std::u16string(data, 3));
    EXPECT_EQ(fromData.MaximumSize(), 5u);

    HWSTRING fromSource(&fromText, true, false);
    EXPECT_EQ(Text(fromSource), u"abcde");
    EXPECT_EQ(fromSource.MaximumSize(), 7u);

    HWSTRING readOnly(u"ro", true, true);
    HWSTRING copied(readOnly);
    EXPECT_EQ(copied.MaximumSize(), 4u);
    // Growth is on in the source and two places are free, so only the read-only flag can refuse
    // this.
    EXPECT_FALSE(copied.AppendChar(u'x')) << "the copy constructor takes read-only over";

    HWSTRING sized(10, false);
    EXPECT_EQ(sized.Length, 0u);
    EXPECT_EQ(sized.MaximumSize(), 10u);
    ExpectTerminated(sized);
}

TEST(HWStringConstruction, BorrowedTextIsAViewUntilItMustGrow)
{
    char16_t memory[] = u"hello";
    // The last argument makes the string use the caller's memory instead of a copy. Its capacity
    // is then the length, 5, with no spare room, so the first added character already needs
    // growth. The memory must outlive the view until that happens.
    HWSTRING view(memory, true, false, true);
    EXPECT_EQ(view.Buffer, memory);
    EXPECT_EQ(view.MaximumSize(), 5u);
    view.UpperCase();
    EXPECT_EQ(std::u16string(memory), u"HELLO") << "changes in place go to the caller's memory";

    EXPECT_TRUE(view.AppendChar(u'!'));
    EXPECT_NE(view.Buffer, memory) << "growing moves the text into an owned buffer";
    EXPECT_EQ(Text(view), u"HELLO!");
    EXPECT_EQ(std::u16string(memory), u"HELLO") << "the borrowed memory is left alone";
}

// Capacity grows to the requested size plus a quantum that depends on how often AutoResize has
// been called. Few calls give a large step, many calls a small one. ASSERT is used because each
// later capacity builds on the step before.
TEST(HWStringGrowth, FirstGrowthExactThenAnAdaptiveQuantum)
{
    HWSTRING s(4, true);
    ASSERT_TRUE(s.AutoResize(10));
    EXPECT_EQ(s.MaximumSize(), 10u) << "the first growth is exact";
    ASSERT_TRUE(s.AutoResize(12));
    EXPECT_EQ(s.MaximumSize(), 12u + 4000) << "growth at the next request: 40 x 100 / 1";
    ASSERT_TRUE(s.AutoResize(5000));
    EXPECT_EQ(s.MaximumSize(), 5000u + 64000) << "the quantum is capped at 64000";

    HWSTRING slow(4, true);
    ASSERT_TRUE(slow.AutoResize(10));
    // These calls need no growth but still count as requests. The call with 20 is then number 200,
    // where 4000 / 200 gives only 20, so the quantum stays at 40 and the capacity becomes 60.
    for (int i = 0; i < 199; ++i)
        slow.AutoResize(1);
    ASSERT_TRUE(slow.AutoResize(20));
    EXPECT_EQ(slow.MaximumSize(), 20u + 40) << "after 200 requests 40 x 100 / 200 is smaller";
}

// Reallocate returns true when there is nothing to do, so true does not prove that the capacity
// changed. Callers that need the new size must read MaximumSize.
TEST(HWStringGrowth, ReallocateKeepsContentsAndRefusesToCut)
{
    HWSTRING s(u"abcdef", false, false);
    EXPECT_TRUE(s.Reallocate(3, true)) << "below the length: true and nothing happens";
    EXPECT_EQ(s.MaximumSize(), 8u);
    EXPECT_TRUE(s.Reallocate(6, false)) << "a shrink without allowShrink is a no-op";
    EXPECT_EQ(s.MaximumSize(), 8u);
    EXPECT_TRUE(s.Reallocate(6, true));
    EXPECT_EQ(s.MaximumSize(), 6u);
    // Growth is off for this string, yet an explicit Reallocate still enlarges it. The flag limits
    // only the growth that editing members ask for.
    EXPECT_TRUE(s.Reallocate(100, false));
    EXPECT_EQ(Text(s), u"abcdef");
    ExpectTerminated(s);

    HWSTRING ro(u"x", false, true);
    EXPECT_FALSE(ro.Reallocate(50, false));
    EXPECT_TRUE(ro.Reallocate(ro.MaximumSize(), false)) << "no change needed is still true";
}

// The string has growth on, so lack of room cannot be what makes these calls fail. Prepending zero
// characters is refused too, although it would change nothing.
TEST(HWStringEditing, ReadOnlyRefusesEveryChange)
{
    HWSTRING s(u"keep", true, true);
    const char16_t x[] = u"x";
    EXPECT_FALSE(s.Copy(x));
    EXPECT_FALSE(s.CopyChar(u'x'));
    EXPECT_FALSE(s.CopyRange(x, 1, 0, 0));
    EXPECT_FALSE(s.Append(x));
    EXPECT_FALSE(s.AppendChar(u'x', 2));
    EXPECT_FALSE(s.PrependChar(u'x', 0));
    EXPECT_FALSE(s.PrependChar(u'x', 1));
    // No result is checked for Insert, UpperCase and LowerCase. The comparison of the text at the
    // end covers them.
    s.Insert(x, 0);
    EXPECT_FALSE(s.Remove(0, 1));
    EXPECT_FALSE(s.OverwriteRange(0, 0, x, 1));
    EXPECT_FALSE(s.AutoResize(100));
    EXPECT_FALSE(s.ReplaceAll(u"e", u"E"));
    EXPECT_FALSE(s.BackslashUnescape());
    s.UpperCase();
    s.LowerCase();
    EXPECT_EQ(Text(s), u"keep");
}

// The two kinds of failure differ. Text that does not fit empties the string, while an invalid
// range is rejected before the content is touched.
TEST(HWStringEditing, WholeContentAssignment)
{
    HWSTRING s(4, false);
    EXPECT_TRUE(s.Copy(u"abcd"));
    EXPECT_EQ(Text(s), u"abcd");
    EXPECT_FALSE(s.Copy(u"abcde")) << "does not fit without growth";
    EXPECT_EQ(s.Length, 0u) << "a failed whole-content assignment leaves the string empty";
    ExpectTerminated(s);

    const char16_t letters[] = u"abcdefg";
    HWSTRING r(10, false);
    // The arguments are the source length, then the first and last index, both included. Going
    // from 5 down to 2 copies backward and gives "fedc".
    EXPECT_TRUE(r.CopyRange(letters, 7, 5, 2));
    EXPECT_EQ(Text(r), u"fedc");
    EXPECT_TRUE(r.CopyRange(letters, 7, 1, 3));
    EXPECT_EQ(Text(r), u"bcd");
    EXPECT_FALSE(r.CopyRange(letters, 7, 7, 0));
    EXPECT_EQ(Text(r), u"bcd") << "an invalid range leaves the string unchanged";

    HWSTRING source(u"xyz", false, false);
    EXPECT_TRUE(r.CopyRange(&source, 2, 2));
    EXPECT_EQ(Text(r), u"z");
    EXPECT_TRUE(r.CopyChar(0x20AC));
    EXPECT_EQ(Text(r), std::u16string(1, 0x20AC));
}

// Growth is off for the first string and on for the second, which starts with room for one
// character and so has to grow during the edits.
TEST(HWStringEditing, AppendPrependInsertRemove)
{
    HWSTRING s(3, false);
    EXPECT_TRUE(s.Append(u"ab"));
    EXPECT_TRUE(s.AppendChar(u'c'));
    EXPECT_FALSE(s.AppendChar(u'd')) << "full without growth";
    EXPECT_EQ(Text(s), u"abc");

    HWSTRING g(1, true);
    EXPECT_TRUE(g.Append(u"42"));
    EXPECT_TRUE(g.PrependChar(u'0', 3));
    EXPECT_EQ(Text(g), u"00042");
    // A count of 0 succeeds and leaves the text alone when the string is writable.
    EXPECT_TRUE(g.PrependChar(u'0', 0));
    EXPECT_TRUE(g.AppendChar(u'!', 2));
    EXPECT_EQ(Text(g), u"00042!!");

    g.Insert(u"<>", 0);
    g.Insert(u"|", g.Length);
    g.Insert(u"never", g.Length + 1);
    EXPECT_EQ(Text(g), u"<>00042!!|") << "a position past the length does nothing";
    g.Insert(u"", 2);
    EXPECT_EQ(Text(g), u"<>00042!!|");

    EXPECT_TRUE(g.Remove(0, 2));
    EXPECT_TRUE(g.Remove(g.Length, 0));
    // The text has 8 characters now, and 5 + 6 is 11. The call fails as a whole instead of
    // removing the part that exists.
    EXPECT_FALSE(g.Remove(5, 6)) << "the range passes the length";
    EXPECT_EQ(Text(g), u"00042!!|");
    ExpectTerminated(g);
}

// The source lies inside the buffer being changed, so it must be read before it is moved or
// overwritten. Each step works on the result of the one before.
TEST(HWStringEditing, OperationsOnItsOwnText)
{
    HWSTRING s(u"ab", true, false);
    EXPECT_TRUE(s.Append(&s)) << "the growth step may move the buffer under the source";
    EXPECT_EQ(Text(s), u"abab");
    s.Insert(s.Buffer + 1, 2, 0);
    EXPECT_EQ(Text(s), u"baabab");
    // Copying backward in place would go wrong at index 3, which needs the 'a' from index 2 after
    // that place has already received 'b'.
    EXPECT_TRUE(s.CopyRange(&s, 5, 0));
    EXPECT_EQ(Text(s), u"babaab");
    EXPECT_TRUE(s.Copy(s.Buffer + 2, 3));
    EXPECT_EQ(Text(s), u"baa");
}

struct OverwriteCase {
    const char16_t* before;
    unsigned from, to;
    const char16_t* data;
    // A std::u16string with an explicit length, because expected texts contain zeros that would
    // end a plain literal.
    std::u16string after;
};

// Data is written from the first index towards the second, so 3 to 1 with "xy" puts x at 3 and y
// at 2. Old characters that the data does not reach stay, as the 'd' in the first row. The length
// grows to cover the higher index, and new places without data become 0.
TEST(HWStringEditing, OverwriteRange)
{
    const std::vector<OverwriteCase> cases = {
        {u"abcde", 1, 3, u"xy", u"axyde"},
        {u"abcde", 3, 1, u"xy", u"abyxe"},
        {u"abcde", 0, 4, u"123456", u"12345"},  // at most the range
        {u"ab", 1, 3, u"xyz", u"axyz"},         // extends the length
        {u"ab", 4, 4, u"q", std::u16string(u"ab\0\0q", 5)},
        {u"ab", 5, 3, u"", std::u16string(u"ab\0\0\0\0", 6)},  // nothing written, all 0
        {u"ab", 3, 5, u"x", std::u16string(u"ab\0x\0\0", 6)},
    };
    for (const auto& c : cases) {
        HWSTRING s(c.before, true, false);
        // Dirty the spare room, so a skipped character would show what it held.
        s.Reallocate(16, false);
        // Starts behind the terminator, so the string stays valid while the rest of its 16 places
        // is filled.
        for (unsigned i = s.Length + 1; i < 16; ++i)
            s.Buffer[i] = u'#';
        HWSTRING data(c.data, false, false);
        EXPECT_TRUE(s.OverwriteRange(c.from, c.to, &data));
        EXPECT_EQ(Text(s), c.after) << "from " << c.from << " to " << c.to;
        ExpectTerminated(s);
    }

    HWSTRING fixed(u"abc", false, false);  // capacity 5
    // Index 4 is the last that fits in a capacity of 5. The text becomes five characters long, and
    // the gap at 3 is filled with 0.
    EXPECT_TRUE(fixed.OverwriteRange(4, 4, u"z", 1));
    EXPECT_FALSE(fixed.OverwriteRange(5, 0, u"z", 1)) << "index 5 does not fit";
    EXPECT_EQ(Text(fixed), std::u16string(u"abc\0z", 5));
}

TEST(HWStringCopyOut, CharacterArrays)
{
    HWSTRING s(u"abc", false, false);
    char16_t wide[6];
    std::fill(std::begin(wide), std::end(wide), u'#');
    EXPECT_EQ(s.CopyToWideCharArray(wide, 2), 2u);
    EXPECT_EQ(std::u16string(wide, 3), u"ab#") << "no room: no terminator";
    EXPECT_EQ(s.CopyToWideCharArray(wide, 6), 3u);
    EXPECT_EQ(std::u16string(wide, 5), std::u16string(u"abc\0#", 5));

    char bytes[10];
    std::fill(std::begin(bytes), std::end(bytes), '#');
    // The size counts characters, not bytes: 2 writes four bytes, low byte first. With 4, the
    // three characters and a two-byte terminator take eight bytes, so the ninth keeps its '#'.
    s.CopyToByteArray(bytes, 2);
    EXPECT_EQ(std::string(bytes, 5), std::string("a\0b\0#", 5));
    std::fill(std::begin(bytes), std::end(bytes), '#');
    s.CopyToByteArray(bytes, 4);
    EXPECT_EQ(std::string(bytes, 9), std::string("a\0b\0c\0\0\0#", 9));

    HWSTRING euro(u"\u20AC", false, false);
    euro.CopyToByteArray(bytes, 1);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xAC);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x20);
}

// No terminator is written, as the remaining '#' shows. A destination that is too small still
// gives true, but a request past the text gives false even though "ef" has been copied, so false
// does not mean the output is untouched.
TEST(HWStringCopyOut, FromPositionReadsOnlyInsideTheLength)
{
    HWSTRING s(u"abcdef", false, false);
    char16_t out[8];
    std::fill(std::begin(out), std::end(out), u'#');
    EXPECT_TRUE(s.CopyFromPosition(2, 3, out));
    EXPECT_EQ(std::u16string(out, 4), u"cde#");
    std::fill(std::begin(out), std::end(out), u'#');
    EXPECT_TRUE(s.CopyFromPosition(1, 5, out, 2)) << "cut to the destination's size";
    EXPECT_EQ(std::u16string(out, 3), u"bc#");
    std::fill(std::begin(out), std::end(out), u'#');
    EXPECT_FALSE(s.CopyFromPosition(4, 4, out));
    EXPECT_EQ(std::u16string(out, 3), u"ef#") << "what lies inside is still copied";
    EXPECT_FALSE(s.CopyFromPosition(7, 1, out));
    // A position equal to the length is accepted when no characters are asked for.
    EXPECT_TRUE(s.CopyFromPosition(6, 0, out));
}

// Both indexes must be below the size, and both ends count: 5 to 2 covers 4 characters. An invalid
// range has length 0 and direction 0, and a single character counts as forward.
TEST(HWStringRanges, ValidityLengthDirection)
{
    struct Case {
        unsigned from, to, size;
        bool valid;
        unsigned length;
        int direction;
    };
    const Case cases[] = {
        {5, 2, 6, true, 4, -1}, {5, 2, 5, false, 0, 0}, {2, 5, 6, true, 4, 1},
        {3, 3, 4, true, 1, 1},  {0, 0, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HWSTRING::RangeIsValid(c.from, c.to, c.size), c.valid);
        EXPECT_EQ(HWSTRING::RangeLength(c.from, c.to, c.size), c.length);
        EXPECT_EQ(HWSTRING::RangeDirection(c.from, c.to, c.size), c.direction);
    }
    HWSTRING s(u"abcdef", false, false);
    // The member forms take the string's own length, 6, as the size, so index 6 is already
    // outside.
    EXPECT_EQ(s.RangeLength(5, 2), 4u);
    EXPECT_EQ(s.RangeDirection(5, 2), -1);
    EXPECT_FALSE(s.RangeIsValid(6, 0));
}

}  // namespace
