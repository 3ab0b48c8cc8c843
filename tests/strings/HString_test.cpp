/*
 * Tests HSTRING as a container of bytes: who owns the memory, how it grows, and how it is edited,
 * compared, searched and used for little-endian integers. The contents are the first Length bytes
 * of Buffer and may include zeros; a zero follows them, except in a borrowed block filled to its
 * last byte. Flags given at construction decide whether a string may grow, is read-only or works
 * in the caller's memory. Failing edits return false where they have a result, and some of them
 * still change the contents, so the tests check what is left.
 */
#include "strings/HString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Text(const HSTRING& s) { return std::string(reinterpret_cast<const char*>(s.Buffer), s.Length); }

std::vector<unsigned char> Bytes(const HSTRING& s) { return std::vector<unsigned char>(s.Buffer, s.Buffer + s.Length); }

const unsigned char* U(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

// Every member that succeeds leaves a zero after the contents.
void ExpectTerminated(const HSTRING& s)
{
    EXPECT_EQ(s.Buffer[s.Length], 0) << "no terminator after " << s.Length << " bytes";
}

TEST(HStringConstruction, StartValues)
{
    HSTRING plain;
    EXPECT_EQ(plain.MaximumSize(), 200u);
    EXPECT_EQ(plain.Length, 0u);
    ExpectTerminated(plain);

    HSTRING text("abc", false, false);
    EXPECT_EQ(Text(text), "abc");
    // The capacity counts contents only. An owned buffer has one more byte, so even a full string
    // of 3 can be terminated.
    EXPECT_EQ(text.MaximumSize(), 3u);
    ExpectTerminated(text);

    const unsigned char block[] = {1, 0, 2};
    HSTRING bytes(block, 3, false, false, false);
    EXPECT_EQ(Bytes(bytes), (std::vector<unsigned char>{1, 0, 2}));
    EXPECT_NE(bytes.Buffer, block);

    HSTRING copy(bytes);
    EXPECT_EQ(Bytes(copy), Bytes(bytes));
    EXPECT_NE(copy.Buffer, bytes.Buffer);
    EXPECT_EQ(copy.MaximumSize(), 3u);
    // This form takes its own flags: text cannot grow, but the copy made from it can.
    HSTRING fromPointer(&text, true, false);
    EXPECT_EQ(Text(fromPointer), "abc");
    EXPECT_TRUE(fromPointer.Append("d"));
}

TEST(HStringConstruction, CopyConstructorTakesFlagsFromSource)
{
    HSTRING locked("abc", false, true);
    HSTRING copy(locked);
    EXPECT_FALSE(copy.Append("d"));
    EXPECT_EQ(Text(copy), "abc");

    HSTRING growing("abc", true, false);
    HSTRING grown(growing);
    EXPECT_TRUE(grown.Append("defgh"));
    EXPECT_EQ(Text(grown), "abcdefgh");
}

TEST(HStringConstruction, BorrowedBlockIsAViewAndNeverWritten)
{
    unsigned char block[4] = {'w', 'x', 'y', 'z'};
    {
        // The last flag makes Buffer point at the block itself, and the one before it makes the
        // string read-only.
        HSTRING view(block, 4, false, true, true);
        EXPECT_EQ(view.Buffer, block);
        EXPECT_EQ(view.Length, 4u);
        EXPECT_EQ(view.MaximumSize(), 4u);
        EXPECT_FALSE(view.Append("a"));
        EXPECT_FALSE(view.Copy("a"));
    }
    // Destruction left the caller's memory alone (ASan would report a bad free).
    EXPECT_EQ(block[0], 'w');
}

TEST(HStringConstruction, BorrowedBufferFilledWithinItsCapacityOnly)
{
    // A fixed borrowed block of 4 bytes inside a guarded array: refilling it to its
    // capacity must not write a terminator into the guard.
    unsigned char memory[6] = {0xEE, 'a', 'b', 'c', 'd', 0xEE};
    HSTRING view(memory + 1, 4, false, false, true);
    EXPECT_TRUE(view.Copy("wxyz"));
    EXPECT_EQ(view.Buffer, memory + 1);
    EXPECT_EQ(memory[5], 0xEE);
    EXPECT_EQ(Text(view), "wxyz");
    EXPECT_TRUE(view.Copy("ab"));
    // "ab" fills memory[1] and memory[2], so the terminator lands in memory[3], over the old y.
    EXPECT_EQ(memory[3], 0);  // room left: terminated as usual
}

TEST(HStringConstruction, ReallocatingABorrowedStringMovesItIntoItsOwnBuffer)
{
    char text[] = "abc";
    HSTRING view(text, true, false, true);
    EXPECT_EQ(view.Buffer, reinterpret_cast<unsigned char*>(text));
    // The view is full with 3 characters. Growing copies them into a buffer of its own, and from
    // then on the caller's array is no longer tied to the string.
    EXPECT_TRUE(view.Append("def"));
    EXPECT_NE(view.Buffer, reinterpret_cast<unsigned char*>(text));
    EXPECT_EQ(Text(view), "abcdef");
    EXPECT_STREQ(text, "abc");
}

TEST(HStringGrowth, FixedCapacityTakesExactlyItsCapacity)
{
    HSTRING s(10, false);
    EXPECT_TRUE(s.Append("0123456789"));
    EXPECT_FALSE(s.AppendChar('x'));
    EXPECT_EQ(Text(s), "0123456789");
    EXPECT_EQ(s.MaximumSize(), 10u);
    ExpectTerminated(s);
}

TEST(HStringGrowth, QuantumAdaptsToTheRateOfRequests)
{
    HSTRING s(10, true);
    // First growth: exactly the needed size.
    EXPECT_TRUE(s.AutoResize(50));
    EXPECT_EQ(s.MaximumSize(), 50u);
    // Next growth at the very next request: quantum 200 * 100 / 1.
    EXPECT_TRUE(s.AutoResize(60));
    // The 1 counts the requests since the last growth. The new quantum is added to the size asked
    // for, so growth in quick succession buys much spare room.
    EXPECT_EQ(s.MaximumSize(), 60u + 20000u);
    // Third at once: the quantum would be 2,000,000 and is capped.
    EXPECT_TRUE(s.AutoResize(90000));
    EXPECT_EQ(s.MaximumSize(), 90000u + 64000u);
}

TEST(HStringGrowth, SlowRequestsKeepTheQuantum)
{
    HSTRING s(10, true);
    ASSERT_TRUE(s.AutoResize(10));  // exact first growth (a request for the capacity grows)
    // The size looks unchanged, but the exact first growth is now used up and later ones add the
    // quantum.
    EXPECT_EQ(s.MaximumSize(), 10u);
    for (int i = 0; i < 199; ++i)
        ASSERT_TRUE(s.AutoResize(5));  // below the capacity: counted, nothing changes
    EXPECT_EQ(s.MaximumSize(), 10u);
    // The 200th request grows: 200 * 100 / 200 = 100 is below the quantum of 200.
    EXPECT_TRUE(s.AutoResize(11));
    // The quantum is not lowered to the computed 100, so the 200 it started with is added.
    EXPECT_EQ(s.MaximumSize(), 11u + 200u);
}

TEST(HStringGrowth, ShrinkRestartsTheGrowthRule)
{
    HSTRING s(10, true);
    // Uses up the exact first growth; the request for 30 right after it raises the quantum to
    // 20000.
    s.AutoResize(20);
    s.AutoResize(30);
    ASSERT_EQ(s.MaximumSize(), 30u + 20000u);
    ASSERT_TRUE(s.Copy("abc"));
    EXPECT_TRUE(s.Reallocate(5, false));
    EXPECT_EQ(s.MaximumSize(), 30u + 20000u);  // no shrink without allowShrink
    EXPECT_TRUE(s.Reallocate(2, true));
    EXPECT_EQ(s.MaximumSize(), 30u + 20000u);  // never below the length
    EXPECT_TRUE(s.Reallocate(5, true));
    EXPECT_EQ(s.MaximumSize(), 5u);
    EXPECT_EQ(Text(s), "abc");
    // Had the rule not restarted, the quantum would be added and the capacity would end above 40.
    EXPECT_TRUE(s.AutoResize(40));
    EXPECT_EQ(s.MaximumSize(), 40u);  // exact again
}

// The growth of a writer that fills the room itself: the characters held and
// their terminator move over, nothing shrinks, a borrowed buffer is left alone.
TEST(HStringGrowth, UnclearedGrowthKeepsWhatIsHeld)
{
    HSTRING s("abc", true, false);
    ASSERT_TRUE(s.ReallocateUncleared(1000));
    EXPECT_EQ(s.MaximumSize(), 1000u);
    EXPECT_EQ(Text(s), "abc");
    ExpectTerminated(s);
    EXPECT_TRUE(s.ReallocateUncleared(10));
    EXPECT_EQ(s.MaximumSize(), 1000u);
    // The 3 characters held and 997 more fill the capacity of 1000. The terminator written at
    // index 1000 uses the extra byte of the buffer.
    std::memset(s.Buffer + s.Length, 'x', 997);
    s.Length = 1000;
    s.Buffer[s.Length] = 0;
    ASSERT_TRUE(s.ReallocateUncleared(2000));
    EXPECT_EQ(Text(s), "abc" + std::string(997, 'x'));

    unsigned char mine[4] = {'d', 'e', 'f', 'g'};
    HSTRING borrowed(mine, 4, true, false, true);
    ASSERT_TRUE(borrowed.ReallocateUncleared(8));
    EXPECT_NE(borrowed.Buffer, mine);
    EXPECT_EQ(Text(borrowed), "defg");
    // The block of 4 was full and had no terminator, so the move has to add one.
    ExpectTerminated(borrowed);
    EXPECT_EQ(mine[3], 'g');

    // Read-only wins over the permission to grow.
    HSTRING fixed("abc", true, true);
    EXPECT_FALSE(fixed.ReallocateUncleared(100));
    EXPECT_EQ(Text(fixed), "abc");
}

TEST(HStringGrowth, HugeLengthsDoNotWrapTheRoomTest)
{
    HSTRING s("abc", true, false);
    // In 32 bits 3 + UINT_MAX is 2, which would seem to fit. The test for room must not rely on
    // that sum, or the copy would run far past the one-character source.
    EXPECT_FALSE(s.Append(U("x"), UINT_MAX));
    EXPECT_FALSE(s.AppendChar('x', UINT_MAX - 1));
    EXPECT_FALSE(s.WriteLongAt(INT_MAX, 1, UINT_MAX));
    EXPECT_EQ(Text(s), "abc");
    ExpectTerminated(s);
}

TEST(HStringReadOnly, EveryChangeIsRefused)
{
    HSTRING s("abc:d", true, true);
    EXPECT_FALSE(s.Copy("x"));
    EXPECT_FALSE(s.CopyChar('x'));
    EXPECT_FALSE(s.CopyRange(U("xyz"), 3, 0, 2));
    EXPECT_FALSE(s.Append("x"));
    EXPECT_FALSE(s.AppendChar('x', 2));
    // Insert returns nothing, so its refusal shows only in the contents checked at the end.
    s.Insert("x", 0);
    EXPECT_FALSE(s.Remove(0, 1));
    EXPECT_FALSE(s.RemoveThroughCharacter(':'));
    EXPECT_FALSE(s.WriteShortAt(0, 1, 2));
    EXPECT_FALSE(s.AppendLong(1, 4));
    EXPECT_FALSE(s.AutoResize(100));
    EXPECT_FALSE(s.Reallocate(100, false));
    EXPECT_TRUE(s.Reallocate(5, false));  // would change nothing
    EXPECT_EQ(Text(s), "abc:d");
    EXPECT_EQ(s.MaximumSize(), 5u);
}

TEST(HStringCopy, FullStringWithoutGrowthIsLeftEmpty)
{
    HSTRING s(4, false);
    ASSERT_TRUE(s.Copy("abcd"));
    EXPECT_FALSE(s.Copy("abcde"));
    // Here a refused Copy loses the old contents, unlike an Append without room, which keeps them.
    EXPECT_EQ(s.Length, 0u);
    ExpectTerminated(s);
}

TEST(HStringCopy, Ranges)
{
    HSTRING s;
    HSTRING source("abcdefg", false, false);
    // Both bounds are inclusive, and a first index above the second copies backwards: 5 down to 2
    // gives f, e, d, c.
    EXPECT_TRUE(s.CopyRange(&source, 5, 2));
    EXPECT_EQ(Text(s), "fedc");
    EXPECT_TRUE(s.CopyRange(&source, 1, 3));
    EXPECT_EQ(Text(s), "bcd");
    EXPECT_TRUE(s.CopyRange(&source, 6, 6));
    EXPECT_EQ(Text(s), "g");
    // Index 7 equals the length and is outside. A bad range is rejected before the target is
    // touched, so the g remains.
    EXPECT_FALSE(s.CopyRange(&source, 2, 7));
    EXPECT_FALSE(s.CopyRange(&source, 7, 2));
    EXPECT_EQ(Text(s), "g");
}

TEST(HStringCopy, FromPositionIntoAString)
{
    HSTRING s("abcdef", false, false);
    HSTRING out;
    EXPECT_TRUE(s.CopyFromPosition(2, 3, &out));
    EXPECT_EQ(Text(out), "cde");
    // A count past the end is cut and still succeeds here, whereas the overload for caller memory
    // reports the same case as false.
    EXPECT_TRUE(s.CopyFromPosition(4, 100, &out));
    EXPECT_EQ(Text(out), "ef");
    EXPECT_TRUE(s.CopyFromPosition(6, 1, &out));
    EXPECT_EQ(out.Length, 0u);
}

TEST(HStringCopy, FromPositionIntoCallerMemory)
{
    HSTRING s("abcdef", false, false);
    unsigned char out[8];
    // The dots show that nothing is written behind the copied bytes, not even a terminator.
    std::memset(out, '.', sizeof out);
    EXPECT_TRUE(s.CopyFromPosition(1, 3, out));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "bcd.");
    std::memset(out, '.', sizeof out);
    EXPECT_TRUE(s.CopyFromPosition(0, 5, out, 2));  // cut to the destination
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "ab.");
    std::memset(out, '.', sizeof out);
    EXPECT_FALSE(s.CopyFromPosition(4, 4, out));  // only the bytes inside are copied
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "ef..");
    EXPECT_FALSE(s.CopyFromPosition(9, 1, out));
}

TEST(HStringCopy, ItselfKeepsItsData)
{
    HSTRING s("abc", true, false);
    EXPECT_TRUE(s.Copy(&s));
    EXPECT_EQ(Text(s), "abc");
    EXPECT_TRUE(s.Append(&s));
    EXPECT_EQ(Text(s), "abcabc");
    EXPECT_TRUE(s.Append(&s));  // grows while the source is its own buffer
    EXPECT_EQ(Text(s), "abcabcabcabc");
    // All 12 characters are inserted after the third, so the source is split by the gap that opens
    // for it. The result has 24.
    s.Insert(&s, 3);
    EXPECT_EQ(Text(s), "abcabcabcabcabcabcabcabc");
    // The source starts inside the string's own buffer, so the string must not be cleared before
    // the bytes are taken.
    EXPECT_TRUE(s.Copy(s.Buffer + 2, 3));
    EXPECT_EQ(Text(s), "cab");
    EXPECT_TRUE(s.CopyFromPosition(1, 2, &s));
    EXPECT_EQ(Text(s), "ab");
    ExpectTerminated(s);
}

TEST(HStringEdit, AppendForms)
{
    // With a capacity of 2 the string has to grow during these calls.
    HSTRING s(2, true);
    const unsigned char raw[] = {0, 0xFF};
    EXPECT_TRUE(s.Append("ab"));
    EXPECT_TRUE(s.Append("cdx", 2));
    EXPECT_TRUE(s.Append(raw, 2));
    EXPECT_TRUE(s.AppendChar('z', 3));
    EXPECT_TRUE(s.AppendChar('!'));
    EXPECT_TRUE(s.AppendChar('q', 0));
    // The length of 10 is given because the text holds a zero, at which a plain literal would end.
    EXPECT_EQ(Text(s), std::string("abcd\0\xFFzzz!", 10));
    ExpectTerminated(s);
}

TEST(HStringEdit, Insert)
{
    HSTRING s("abc", true, false);
    s.Insert("XY", 1);
    EXPECT_EQ(Text(s), "aXYbc");
    s.Insert("!", s.Length);
    EXPECT_EQ(Text(s), "aXYbc!");
    s.Insert("zz", s.Length + 1);                                // past the length: nothing
    s.Insert("zz", 0u, 0);                                       // no bytes: nothing
    s.Insert(static_cast<const unsigned char*>(nullptr), 3, 0);  // no data: nothing, as in the wide string
    EXPECT_EQ(Text(s), "aXYbc!");
    ExpectTerminated(s);

    HSTRING fixed("ab", false, false);
    fixed.Insert("c", 0);  // no room: nothing
    EXPECT_EQ(Text(fixed), "ab");
}

TEST(HStringEdit, RemoveAndRemoveThroughCharacter)
{
    HSTRING s("ab:cd:ef", true, false);
    EXPECT_TRUE(s.RemoveThroughCharacter(':'));
    EXPECT_EQ(Text(s), "cd:ef");
    EXPECT_FALSE(s.RemoveThroughCharacter('#'));
    EXPECT_EQ(Text(s), "cd:ef");
    // Three bytes from index 3 would end at 6, past the length of 5. The removal is refused as a
    // whole, not shortened.
    EXPECT_FALSE(s.Remove(3, 3));
    EXPECT_FALSE(s.Remove(1, UINT_MAX));  // would wrap
    EXPECT_TRUE(s.Remove(1, 2));
    EXPECT_EQ(Text(s), "cef");
    // Removing nothing at the very end is allowed, because position plus count does not exceed the
    // length.
    EXPECT_TRUE(s.Remove(3, 0));
    ExpectTerminated(s);
}

TEST(HStringLittleEndian, WidthsOfAppend)
{
    struct Case {
        bool isLong;
        uint32_t value;
        unsigned width;
        std::vector<unsigned char> bytes;
    };
    // The low byte goes first. A width below the size of the value drops high bytes, and a larger
    // one pads with zeros: 0x1234 in 3 bytes is 34 12 00.
    const Case cases[] = {
        {true, 258, 4, {0x02, 0x01, 0x00, 0x00}},
        {true, 0x1234, 1, {0x34}},
        {true, 0x12345678, 2, {0x78, 0x56}},
        {true, 0x12345678, 3, {0x78, 0x56, 0x34}},
        {true, 0xA1B2C3D4, 6, {0xD4, 0xC3, 0xB2, 0xA1, 0, 0}},
        {true, 0xFF, 0, {}},
        {false, 0x1234, 3, {0x34, 0x12, 0x00}},
        {false, 0x1234, 2, {0x34, 0x12}},
        {false, 0xABCD, 1, {0xCD}},
    };
    for (const Case& c : cases) {
        // Starting from capacity 0, each write that stores a byte must also grow the buffer.
        HSTRING s(0, true);
        const bool ok =
            c.isLong ? s.AppendLong(c.value, c.width) : s.AppendShort(static_cast<unsigned short>(c.value), c.width);
        EXPECT_TRUE(ok);
        EXPECT_EQ(Bytes(s), c.bytes) << std::hex << c.value << " width " << c.width;
        ExpectTerminated(s);
    }
}

TEST(HStringLittleEndian, WriteAtOverwritesAndExtends)
{
    HSTRING s("abcdef", true, false);
    EXPECT_TRUE(s.WriteShortAt(1, 0x5958, 2));  // 'X' 'Y'
    EXPECT_EQ(Text(s), "aXYdef");
    // Three bytes from index 5 overwrite the f and extend the length from 6 to 8.
    EXPECT_TRUE(s.WriteLongAt(5, 0x5A5A5A5A, 3));
    EXPECT_EQ(Text(s), "aXYdeZZZ");
    EXPECT_FALSE(s.WriteLongAt(-1, 1, 1));
    HSTRING fixed(4, false);
    EXPECT_TRUE(fixed.WriteLongAt(0, 0x04030201, 4));
    // Index 1 plus 4 bytes ends at 5, one more than the capacity.
    EXPECT_FALSE(fixed.WriteLongAt(1, 1, 4));
    EXPECT_TRUE(fixed.WriteLongAt(4, 1, 0));  // width 0 at the capacity
    EXPECT_FALSE(fixed.WriteLongAt(5, 1, 0));
}

TEST(HStringLittleEndian, WritePastTheLengthZeroesTheGap)
{
    HSTRING s(0, true);
    // Fill the buffer with garbage first, then empty it as the codecs do.
    ASSERT_TRUE(s.AppendChar(0xAA, 16));
    // Lowering Length leaves the old 0xAA bytes in the buffer. The write at 8 must zero indexes 2
    // to 7, or they would turn up again as contents.
    s.Length = 2;
    EXPECT_TRUE(s.WriteShortAt(8, 0x0102, 2));
    EXPECT_EQ(Bytes(s), (std::vector<unsigned char>{0xAA, 0xAA, 0, 0, 0, 0, 0, 0, 2, 1}));
    ExpectTerminated(s);
    s.Length = 1;
    EXPECT_TRUE(s.WriteLongAt(4, 0, 0));  // width 0 still extends the length
    EXPECT_EQ(Bytes(s), (std::vector<unsigned char>{0xAA, 0, 0, 0}));
    ExpectTerminated(s);
}

TEST(HStringLittleEndian, ReadsStayInsideTheLength)
{
    const unsigned char raw[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    HSTRING s(raw, 6, false, false, false);
    uint32_t value = 0;
    unsigned short shortValue = 0;
    EXPECT_TRUE(s.ReadLongAt(0, 4, &value));
    EXPECT_EQ(value, 0x44332211u);
    // The width is capped before the range check: 1 + 4 stays within the 6 bytes, though 1 + 8
    // would not.
    EXPECT_TRUE(s.ReadLongAt(1, 8, &value));  // at most 4 value bytes
    EXPECT_EQ(value, 0x55443322u);
    EXPECT_TRUE(s.ReadLongAt(3, 3, &value));
    EXPECT_EQ(value, 0x665544u);
    EXPECT_FALSE(s.ReadLongAt(4, 4, &value));  // two bytes before the end
    EXPECT_EQ(value, 0x6655u);                 // only the bytes inside count
    EXPECT_TRUE(s.ReadLongAt(2, 0, &value));
    EXPECT_EQ(value, 0u);
    // UINT_MAX + 4 wraps to 3, which looks like a position inside the string; the read must fail
    // and store 0.
    EXPECT_FALSE(s.ReadLongAt(UINT_MAX, 4, &value));
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(s.ReadShortAt(4, 2, &shortValue));
    EXPECT_EQ(shortValue, 0x6655);
    EXPECT_TRUE(s.ReadShortAt(0, 4, &shortValue));
    EXPECT_EQ(shortValue, 0x2211);
    EXPECT_TRUE(s.ReadShortAt(5, 1, &shortValue));
    EXPECT_EQ(shortValue, 0x66);
    EXPECT_FALSE(s.ReadShortAt(5, 2, &shortValue));
}

TEST(HStringCompare, ReversedSign)
{
    HSTRING abc("abc", false, false);
    HSTRING abd("abd", false, false);
    HSTRING upper("ABC", false, false);
    HSTRING ab("ab", false, false);
    // The sign is reversed: 1 means that the string itself sorts before the argument.
    EXPECT_EQ(abc.Compare(&abd, true), 1);
    EXPECT_EQ(abd.Compare(&abc, true), -1);
    EXPECT_EQ(upper.Compare(&abc, false), 0);
    EXPECT_EQ(upper.Compare(&abc, true), 1);
    // Compare looks only at the length both share, so callers that need equality must use
    // CompareWhole.
    EXPECT_EQ(abc.Compare(&ab, true), 0);  // a prefix counts as equal
    EXPECT_EQ(abc.CompareWhole(&ab, true), -1);
    EXPECT_EQ(ab.CompareWhole(&abc, true), 1);
    EXPECT_EQ(upper.CompareWhole("abc", false), 0);
    EXPECT_EQ(abc.Compare(1, U("bc"), 2, true), 0);
    // Bytes compare unsigned; only a to z fold.
    HSTRING high("\xE0", false, false);
    // As a signed char 0xE0 would be -32 and sort below 0x10; as an unsigned byte it is 224 and
    // sorts above.
    EXPECT_EQ(high.Compare(U("\x10"), 1, true), -1);
    // [ and { differ by 0x20, just as upper and lower case letters do, so folding beyond a to z
    // would make them equal.
    EXPECT_EQ(HSTRING("[", false, false).Compare(U("{"), 1, false), 1);
}

TEST(HStringCompare, EmptyAndPositionRules)
{
    HSTRING empty(0, false);
    HSTRING abc("abc", false, false);
    // Empty operands are exempt from the prefix rule: two empty ones are equal, and an empty one
    // sorts before any other.
    EXPECT_EQ(empty.Compare(U(""), 0, true), 0);
    EXPECT_EQ(empty.CompareWhole("", true), 0);
    EXPECT_EQ(empty.Compare(U("a"), 1, true), 1);
    EXPECT_EQ(empty.CompareWhole("a", true), 1);
    EXPECT_EQ(abc.Compare(3, U(""), 0, true), 1);  // at the length, even against empty
    EXPECT_EQ(abc.Compare(U(""), 0, true), -1);
    EXPECT_EQ(abc.CompareWhole("", true), -1);
}

TEST(HStringCompare, FreeFunctionUsesTheUsualSign)
{
    // The last argument decides whether length counts. With false, "abc" equals "ABCD" because the
    // shared part matches.
    EXPECT_EQ(CompareStringsIgnoringCase("abc", "ABCD", true), -1);
    EXPECT_EQ(CompareStringsIgnoringCase("abc", "ABCD", false), 0);
    EXPECT_EQ(CompareStringsIgnoringCase("abcd", "ABC", true), 1);
    EXPECT_EQ(CompareStringsIgnoringCase("abd", "ABC", false), 1);
    EXPECT_EQ(CompareStringsIgnoringCase("ABC", "abd", false), -1);
    EXPECT_EQ(CompareStringsIgnoringCase("Abc", "aBC", true), 0);
}

TEST(HStringFind, Occurrences)
{
    HSTRING s("aaaa", false, false);
    struct Case {
        const char* pattern;
        int occurrence;
        bool found;
        unsigned position;
    };
    // Matches do not overlap, so "aa" occurs in "aaaa" twice, at 0 and 2. Negative numbers count
    // from the last match backwards, and occurrence 0 is never found.
    const Case cases[] = {
        {"aa", 1, true, 0},  {"aa", 2, true, 2},   {"aa", 3, false, 0}, {"aa", -1, true, 2},
        {"aa", -2, true, 0}, {"aa", -3, false, 0}, {"aa", 0, false, 0}, {"aaaaa", 1, false, 0},
        {"a", -4, true, 0},  {"a", -5, false, 0},  {"A", 4, false, 0},
    };
    for (const Case& c : cases) {
        unsigned position = 99;
        EXPECT_EQ(s.Find(U(c.pattern), static_cast<unsigned>(std::strlen(c.pattern)), true, c.occurrence, &position),
                  c.found)
            << c.pattern << " " << c.occurrence;
        if (c.found) {
            EXPECT_EQ(position, c.position) << c.pattern << " " << c.occurrence;
        }
    }
    unsigned position = 99;
    HSTRING mixed("xAbyaBz", false, false);
    HSTRING pattern("ab", false, false);
    // Ignoring case, "Ab" at 1 and "aB" at 4 both match, and the second is asked for. With case
    // observed neither does.
    EXPECT_TRUE(mixed.Find(&pattern, false, 2, &position));
    EXPECT_EQ(position, 4u);
    EXPECT_FALSE(mixed.Find(&pattern, true, 1, &position));
}

TEST(HStringFind, FindInText)
{
    HSTRING needle("cd", false, false);
    unsigned position = 99;
    // The roles are swapped compared with Find: the string is the pattern and the argument is the
    // text. Here "cd" stands at 2, 4 and 6, so the third match is at 6 and the third from the end
    // at 2.
    EXPECT_TRUE(needle.FindInText(U("abcdcdcd"), 8, true, 3, &position));
    EXPECT_EQ(position, 6u);
    EXPECT_TRUE(needle.FindInText(U("abcdcdcd"), 8, true, -3, &position));
    EXPECT_EQ(position, 2u);
    EXPECT_FALSE(needle.FindInText(U("c"), 1, true, 1, &position));
    EXPECT_TRUE(needle.FindInText(U("xCD"), 3, false, -1, &position));
    EXPECT_EQ(position, 1u);
}

TEST(HStringFind, EmptyPatterns)
{
    HSTRING empty(0, false);
    HSTRING abc("abc", false, false);
    unsigned position = 99;
    // An empty string is found at the end of a text, for every occurrence number.
    EXPECT_TRUE(empty.FindInText(U("abc"), 3, true, 2, &position));
    EXPECT_EQ(position, 3u);
    EXPECT_TRUE(empty.FindInText(U("abc"), 3, true, -1, &position));
    EXPECT_EQ(position, 3u);
    // An empty pattern is found only in an empty string.
    EXPECT_FALSE(abc.Find(U(""), 0, true, 1, &position));
    // Resetting to 99 shows that the 0 checked below was really stored by the call.
    position = 99;
    EXPECT_TRUE(empty.Find(U(""), 0, true, -3, &position));
    EXPECT_EQ(position, 0u);
}

}  // namespace
