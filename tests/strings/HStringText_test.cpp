/*
 * Tests the text functions of HSTRING: turning unprintable bytes into visible escapes and back,
 * trimming, and reading numbers out of the buffer. A typical test builds a string with Make, calls
 * a member that edits it in place, then compares the contents through Text and often the zero
 * behind them. The members ending in At take a cursor by pointer and move it past the escape they
 * wrote, so calls can follow one another along a string. A false result can mean a lack of room,
 * nothing to trim, malformed input or a read-only string, so the tests check the remaining
 * contents as well.
 */
#include "strings/HString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes Length bytes instead of stopping at a zero, so embedded NULs take part in the comparison.
std::string Text(const HSTRING& s) { return std::string(reinterpret_cast<const char*>(s.Buffer), s.Length); }

// Bytes go in by pointer and length, so the input may hold NULs. The last two flags make the
// string writable and give it its own copy. Without autoResize the capacity equals the input size,
// which leaves no room for an escape.
HSTRING Make(const std::string& bytes, bool autoResize = true)
{
    return HSTRING(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                   autoResize, false, false);
}

TEST(HStringEscapeAt, EachFormAndItsCursor)
{
    // The literal is split because a hexadecimal escape swallows every hex digit after it, and b
    // is one.
    HSTRING s = Make(std::string("a\x1b"
                                 "b",
                                 3));
    unsigned position = 1;
    EXPECT_TRUE(s.BracketControlNameAt(&position));
    EXPECT_EQ(Text(s), "a[ESC]b");
    // One byte at index 1 became the five characters [ESC], so the cursor now stands at 6, on the
    // b.
    EXPECT_EQ(position, 6u);
    EXPECT_FALSE(s.BracketControlNameAt(&position));  // 'b' has no name
    EXPECT_EQ(position, 6u);
    EXPECT_TRUE(s.BracketHexAt(&position));
    EXPECT_EQ(Text(s), "a[ESC][0x62]");
    // The bracketed hex form has six characters, which moves the cursor from 6 to 12.
    EXPECT_EQ(position, 12u);
    position = 0;
    EXPECT_TRUE(s.BackslashHexAt(&position));
    EXPECT_EQ(Text(s), "\\61[ESC][0x62]");
    EXPECT_EQ(position, 3u);
    // At the length there is no byte to escape; the terminator does not count as one.
    position = s.Length;
    EXPECT_FALSE(s.BackslashHexAt(&position));
    EXPECT_EQ(s.Buffer[s.Length], 0);
}

TEST(HStringEscapeAt, NoRoomChangesNothing)
{
    HSTRING s = Make("\r\rx", false);
    unsigned position = 0;
    // The string is full with 3 bytes, and the three forms would add 5, 4 and 2 bytes. Each must
    // notice this before it moves anything.
    EXPECT_FALSE(s.BracketHexAt(&position));
    EXPECT_FALSE(s.BracketControlNameAt(&position));
    EXPECT_FALSE(s.BackslashHexAt(&position));
    EXPECT_EQ(Text(s), "\r\rx");
    EXPECT_EQ(position, 0u);
}

TEST(HStringEscapeAt, AllControlNames)
{
    const char* names[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", " BS", " HT", " LF",
                             " VT", " FF", " CR", " SO", " SI", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                             "SYN", "ETB", "CAN", " EM", "SUB", "ESC", " FS", " GS", " RS", " US"};
    for (int b = 0; b < 32; ++b) {
        // The count of 1 makes a string of one byte even for NUL, which a plain literal could not
        // do.
        HSTRING s = Make(std::string(1, static_cast<char>(b)));
        unsigned position = 0;
        ASSERT_TRUE(s.BracketControlNameAt(&position));
        EXPECT_EQ(Text(s), "[" + std::string(names[b]) + "]");
    }
}

// One row of the MakePrintable table; its six flags stand in the order of the parameters.
struct PrintableCase {
    const char* what;
    std::string input;
    // controlsAsHex picks hexadecimal over names for control characters, and backslashStyle picks
    // \0D over [0x0D] wherever hexadecimal is written.
    bool controls, controlsAsHex, backslashStyle, printables, highBytes, breakAfterLineEnds;
    std::string output;
};

TEST(HStringMakePrintable, DisplayForms)
{
    // A line end is CR and LF side by side in either order, and each byte belongs to one pair at
    // most: in "\n\r\n" the first two close a pair, the break follows them, and the last LF stands
    // alone. In backslash style a literal backslash is doubled, or written as \5C when printables
    // are escaped too, so it cannot be mistaken for the start of an escape.
    const PrintableCase cases[] = {
        {"controls by name", "A\r\nB", true, false, false, false, false, false, "A[ CR][ LF]B"},
        {"line break after the pair", "A\r\nB", true, false, false, false, false, true, "A[ CR][ LF]\r\nB"},
        {"a closed pair opens no other", "\n\r\n", true, false, false, false, false, true, "[ LF][ CR]\r\n[ LF]"},
        {"two pairs", "\r\n\r\n", true, false, false, false, false, true, "[ CR][ LF]\r\n[ CR][ LF]\r\n"},
        {"pairs need neighbouring bytes", "\rx\n", true, false, false, false, false, true, "[ CR]x[ LF]"},
        {"pairs also as hex", "\r\n", true, true, true, false, false, true, "\\0D\\0A\r\n"},
        {"controls as backslash hex", "\x1b", true, true, true, false, false, false, "\\1B"},
        {"controls as bracket hex", "\x1b", true, true, false, false, false, false, "[0x1B]"},
        {"ESC by name", "\x1b", true, false, false, false, false, false, "[ESC]"},
        {"DEL never by name", "\x7f", true, false, false, false, false, false, "[0x7F]"},
        {"DEL left without controls", "\x7f", false, false, false, true, true, false, "\x7f"},
        {"high bytes", "a\xe9", false, false, false, false, true, false, "a[0xE9]"},
        {"high bytes left", "a\xe9", true, false, false, false, false, false, "a\xe9"},
        {"printables, backslash too", "a\\", false, false, true, true, false, false, "\\61\\5C"},
        {"backslash doubled", "a\\b", false, false, true, false, false, false, "a\\\\b"},
        {"backslash left in bracket style", "a\\b", true, false, false, false, false, false, "a\\b"},
        {"controls left", std::string("a\0\r", 3), false, false, false, false, true, true, std::string("a\0\r", 3)},
        {"NUL by name", std::string("\0", 1), true, false, false, false, false, false, "[NUL]"},
        {"empty", "", true, true, true, true, true, true, ""},
    };
    for (const PrintableCase& c : cases) {
        HSTRING s = Make(c.input);
        EXPECT_TRUE(s.MakePrintable(c.controls, c.controlsAsHex, c.backslashStyle, c.printables, c.highBytes,
                                    c.breakAfterLineEnds))
            << c.what;
        EXPECT_EQ(Text(s), c.output) << c.what;
        EXPECT_EQ(s.Buffer[s.Length], 0) << c.what;
    }
}

TEST(HStringMakePrintable, StopsAtTheFirstEscapeThatDoesNotFit)
{
    // 11 bytes of room: the first escape (4 -> 8 bytes) fits, the second does not.
    HSTRING s(11, false);
    ASSERT_TRUE(s.Copy("\r\nab"));
    EXPECT_FALSE(s.MakePrintable(true, false, false, false, false, false));
    // The second escape would take the string from 8 to 12 bytes. The first one stays, so after a
    // failure the text is partly converted.
    EXPECT_EQ(Text(s), "[ CR]\nab");
}

TEST(HStringBackslash, EscapeAndUnescapeRoundTrip)
{
    // The three bytes are a backslash, CR and A. They become a doubled backslash, \0D and an
    // unchanged A.
    HSTRING s = Make("\\\rA");
    EXPECT_TRUE(s.BackslashEscape());
    EXPECT_EQ(Text(s), "\\\\\\0DA");
    EXPECT_TRUE(s.BackslashUnescape());
    EXPECT_EQ(Text(s), "\\\rA");

    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    HSTRING every = Make(all);
    EXPECT_TRUE(every.BackslashEscape());
    // The escaped form must be printable ASCII throughout, whatever bytes went in.
    for (unsigned i = 0; i < every.Length; ++i)
        ASSERT_TRUE(every.Buffer[i] >= 0x20 && every.Buffer[i] <= 0x7E) << i;
    EXPECT_TRUE(every.BackslashUnescape());
    EXPECT_EQ(Text(every), all);
}

TEST(HStringBackslash, UnescapeForms)
{
    struct Case {
        std::string input;
        bool ok;
        std::string output;
    };
    // An escape is a backslash, an optional x or X and exactly two hex digits, so in "a\\4142"
    // only 41 is decoded and 42 stays as text. At a malformed escape the string is cut: what came
    // before is kept, and the rest is dropped even if a valid escape follows, as in "a\\zz\\41".
    const Case cases[] = {
        {"\\x0D", true, "\r"},      {"\\X0d", true, "\r"}, {"a\\4142", true, "aA42"},
        {"\\\\x41", true, "\\x41"}, {"", true, ""},        {"ab\\4", false, "ab"},
        {"ab\\", false, "ab"},      {"a\\x", false, "a"},  {"a\\zz\\41", false, "a"},
        {"\\41\\x4G", false, "A"},
    };
    for (const Case& c : cases) {
        HSTRING s = Make(c.input);
        EXPECT_EQ(s.BackslashUnescape(), c.ok) << c.input;
        EXPECT_EQ(Text(s), c.output) << c.input;
        EXPECT_EQ(s.Buffer[s.Length], 0) << c.input;
    }
}

TEST(HStringBackslash, EscapeWithoutRoomKeepsWhatIsDone)
{
    // The first escape brings 2 bytes to 4; the second would need 6 and the capacity is 5.
    HSTRING s(5, false);
    ASSERT_TRUE(s.Copy("\r\r"));
    EXPECT_FALSE(s.BackslashEscape());
    EXPECT_EQ(Text(s), "\\0D\r");
}

TEST(HStringTrim, TheTwoWhiteSpaceSets)
{
    // Trimming takes NUL but not form feed, while SkipWhiteSpace below does the reverse. On the
    // right CR and NUL go, and the form feed protects the blank before it.
    HSTRING s = Make(std::string(" \t\r\n\0x \f\0\r", 10));
    EXPECT_TRUE(s.TrimLeft());
    EXPECT_EQ(Text(s), std::string("x \f\0\r", 5));
    EXPECT_TRUE(s.TrimRight());  // NUL goes, FF stays
    EXPECT_EQ(Text(s), "x \f");
    EXPECT_FALSE(s.TrimLeft());
    EXPECT_FALSE(s.TrimRight());
    EXPECT_EQ(s.Buffer[s.Length], 0);

    HSTRING blank = Make("  \t");
    EXPECT_TRUE(blank.TrimRight());
    EXPECT_EQ(blank.Length, 0u);

    unsigned position = 99;
    HSTRING spaces = Make(std::string("\f \r\0a", 5));
    spaces.SkipWhiteSpace(0, &position);
    EXPECT_EQ(position, 3u);  // skips FF, stops at NUL
    spaces.SkipWhiteSpace(4, &position);
    EXPECT_EQ(position, 4u);
    HSTRING allSpace = Make(" \t");
    allSpace.SkipWhiteSpace(0, &position);
    EXPECT_EQ(position, 2u);
    // A start past the end yields the length, not the start that was given.
    allSpace.SkipWhiteSpace(7, &position);
    EXPECT_EQ(position, 2u);
}

TEST(HStringText, ConvertUnicodeToAscii)
{
    // Of each two-byte unit the low byte, which comes first, is kept; the odd byte C at the end is
    // dropped.
    HSTRING s = Make(std::string("A\0B\0C", 5));
    EXPECT_TRUE(s.ConvertUnicodeToAscii());
    EXPECT_EQ(Text(s), "AB");
    EXPECT_EQ(s.Buffer[s.Length], 0);
}

TEST(HStringText, AllCharactersInRanges)
{
    // Bounds come in pairs, a pair of -1 ends the list, and a string passes when each character
    // lies in one of the ranges.
    EXPECT_TRUE(Make("0123").AllCharactersInRanges('0', '9', -1, -1, -1, -1));
    EXPECT_FALSE(Make("12a").AllCharactersInRanges('0', '9', -1, -1));
    EXPECT_TRUE(Make("12a").AllCharactersInRanges('0', '9', 'z', 'a'));  // either order
    EXPECT_TRUE(Make("").AllCharactersInRanges(-1, -1));
    EXPECT_FALSE(Make("a").AllCharactersInRanges(-1, -1, 'a', 'a'));  // list already ended
    // Fifteen ranges without an end mark: the byte 0xFF matches only the last one, so the whole
    // list must be looked at.
    EXPECT_TRUE(Make("\xff").AllCharactersInRanges(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10,
                                                   11, 11, 12, 12, 13, 13, 0x80, 0xFF));
}

// used counts characters from position from onwards, including white space and sign: "  - 42x"
// gives 6. It is 0 when no digit was read.
struct NumberCase {
    std::string text;
    int from;
    // The end is inclusive, so 0 to 2 in "12345" reads 123.
    int to;  // -2: the overload without to
    int value;
    int used;
};

template <size_t N>
void ExpectNumbers(const NumberCase (&cases)[N], bool hex)
{
    for (const NumberCase& c : cases) {
        HSTRING s = Make(c.text);
        // -1 is no possible count, so a conversion that fails without storing its 0 is noticed.
        int used = -1;
        int value = 0;
        if (hex)
            value = c.to == -2 ? s.ConvertHexToNumber(c.from, &used) : s.ConvertHexToNumber(c.from, c.to, &used);
        else
            value =
                c.to == -2 ? s.ConvertDecimalToNumber(c.from, &used) : s.ConvertDecimalToNumber(c.from, c.to, &used);
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
}

TEST(HStringNumbers, Decimal)
{
    // The limit is on digits, not on the value, so ten digits may wrap: 9999999999 less 2 *
    // 4294967296 is 1410065407. The sign does not count towards the limit, hence 11 characters for
    // "-2147483648".
    const NumberCase cases[] = {
        {"  - 42x", 0, -2, -42, 6},
        {"abc", 0, -2, 0, 0},
        {"12345678901", 0, -2, 1234567890, 10},  // at most ten digits
        {"4294967295", 0, -2, -1, 10},           // wraps in 32 bits
        {"9999999999", 0, -2, 1410065407, 10},   // 9999999999 mod 2^32
        {"-2147483648", 0, -2, INT32_MIN, 11},
        {"+7", 0, -2, 7, 2},
        {"\f\r\n\t 5", 0, -2, 5, 6},
        {"x12", 1, -2, 12, 2},
        {"12345", 0, 2, 123, 3},
        {"12345", 1, 99, 2345, 4},  // to lowered to the end
        {"  ", 0, -2, 0, 0},
        {"- ", 0, -2, 0, 0},
        {"-x", 0, -2, 0, 0},
        {"12", 2, -2, 0, 0},
        {"12", -1, -2, 0, 0},
        {"  12", 0, 1, 0, 0},  // white space runs past to
    };
    ExpectNumbers(cases, false);
}

TEST(HStringNumbers, Hex)
{
    // Eight digits fill 32 bits, so "FFFFFFFF" comes back as -1 in the signed result, and a ninth
    // digit is left unread.
    const NumberCase cases[] = {
        {" 1fZ", 0, -2, 31, 3},
        {"FFFFFFFF", 0, -2, -1, 8},
        {"123456789", 0, -2, 0x12345678, 8},  // at most eight digits
        {"aBcD", 0, 1, 0xAB, 2},
        {"-1", 0, -2, 0, 0},  // no sign
        {"g", 0, -2, 0, 0},
    };
    ExpectNumbers(cases, true);
}

TEST(HStringNumbers, ExtractSigned)
{
    struct Case {
        std::string text;
        bool ok;
        int value;
        std::string rest;
    };
    // The number is removed together with one comma after it: "8,,9" leaves ",9", while a blank
    // after the number stays. A sign with nothing behind it succeeds with 0, but a sign before
    // another character fails. Failure still costs the leading blanks, as "  x1" shows.
    const Case cases[] = {
        {" -17,5", true, -17, "5"}, {"-x", false, 0, "-x"},
        {"+", true, 0, ""},         {"\t 42 abc", true, 42, " abc"},
        {"8,,9", true, 8, ",9"},    {"99999999999", true, 1215752191, ""},  // no digit limit, wraps in 32 bits
        {"  x1", false, 0, "x1"},                                           // left trimmed
        {"   ", false, 0, ""},
    };
    for (const Case& c : cases) {
        HSTRING s = Make(c.text);
        int value = 0;
        EXPECT_EQ(s.ExtractSignedNumber(&value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
        EXPECT_EQ(Text(s), c.rest) << c.text;
    }
}

TEST(HStringNumbers, ExtractUnsigned)
{
    HSTRING s = Make(" 4294967295,12");
    unsigned value = 0;
    EXPECT_TRUE(s.ExtractUnsignedNumber(&value));
    EXPECT_EQ(value, 4294967295u);
    EXPECT_EQ(Text(s), "12");
    EXPECT_TRUE(s.ExtractUnsignedNumber(&value));
    EXPECT_EQ(value, 12u);
    EXPECT_EQ(s.Length, 0u);
    // The unsigned form accepts no sign, not even a plus, and leaves the string as it was.
    HSTRING sign = Make("+3");
    EXPECT_FALSE(sign.ExtractUnsignedNumber(&value));
    EXPECT_EQ(Text(sign), "+3");
}

TEST(HStringText, ReadOnlyRefusesEveryChange)
{
    // The contents give the members something to change: blanks at both ends, a backslash, a
    // control character and a digit.
    HSTRING s(reinterpret_cast<const unsigned char*>(" \\\r7 "), 5, true, true, false);
    unsigned position = 2;
    int number = 0;
    unsigned unsignedNumber = 0;
    EXPECT_FALSE(s.BracketHexAt(&position));
    EXPECT_FALSE(s.BracketControlNameAt(&position));
    EXPECT_FALSE(s.BackslashHexAt(&position));
    EXPECT_FALSE(s.MakePrintable(true, true, true, true, true, true));
    EXPECT_FALSE(s.BackslashEscape());
    EXPECT_FALSE(s.BackslashUnescape());
    EXPECT_FALSE(s.TrimLeft());
    EXPECT_FALSE(s.TrimRight());
    EXPECT_FALSE(s.ConvertUnicodeToAscii());
    EXPECT_FALSE(s.ExtractSignedNumber(&number));
    EXPECT_FALSE(s.ExtractUnsignedNumber(&unsignedNumber));
    EXPECT_EQ(Text(s), " \\\r7 ");
    EXPECT_EQ(position, 2u);
    // Readers still read.
    int used = 0;
    EXPECT_EQ(s.ConvertDecimalToNumber(3, &used), 7);
    EXPECT_TRUE(s.AllCharactersInRanges(0, 0x7F));
}

TEST(HStringText, IsDecimalDigit)
{
    EXPECT_TRUE(IsDecimalDigit('0'));
    EXPECT_TRUE(IsDecimalDigit('9'));
    EXPECT_FALSE(IsDecimalDigit('/'));
    EXPECT_FALSE(IsDecimalDigit(':'));
    // 304 has the same low byte as '0', so it would pass if the argument were narrowed to a byte
    // before the test.
    EXPECT_FALSE(IsDecimalDigit('0' + 256));
}

}  // namespace
