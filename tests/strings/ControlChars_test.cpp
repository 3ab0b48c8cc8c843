/*
 * Checks the conversion between raw bytes and display text, in which control characters appear as
 * delimited names and other unprintable bytes as delimited hexadecimal, and the hexadecimal reader
 * HexTextToInt. ToText and ToBytes wrap the two converters with the delimiters [ and ], so a test
 * can compare whole values, and ToBytes adds capacity checks to the calls made through it. The
 * round trip feeds the result of one direction into the other. The tables pin text that must stay
 * undecoded, the cut at the capacity and the digits that count.
 */
#include "strings/ControlChars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

std::string ToText(const Bytes& bytes)
{
    const CString text = ControlCharsToText(bytes.data(), static_cast<UINT>(bytes.size()), "[", "]");
    // Passing the length keeps an embedded NUL in the result, where a comparison can notice it.
    return std::string(text, text.GetLength());
}

// The capacity must not be negative here: -5 would wrap to a buffer of 3 bytes and the guard loop
// would check nothing, so that case calls TextToControlChars directly.
Bytes ToBytes(const std::string& text, int capacity = 500)
{
    Bytes out(static_cast<size_t>(capacity) + 8, 0xEE);  // guard bytes past the capacity
    const int n =
        TextToControlChars(CString(text.data(), static_cast<int>(text.size())), "[", "]", out.data(), capacity);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, capacity);
    for (size_t i = static_cast<size_t>(capacity); i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE) << "written past capacity";
    out.resize(static_cast<size_t>(n));
    return out;
}

Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(ControlChars, NamesTable)
{
    const char* const expected[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", " BS", " HT", " LF",
                                      " VT", " FF", " CR", " SO", " SI", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                      "SYN", "ETB", "CAN", " EM", "SUB", "ESC", " FS", " GS", " RS", " US"};
    for (int code = 0; code < 32; ++code) {
        EXPECT_STREQ(g_ControlCharNames[code], expected[code]);
        EXPECT_EQ(ControlNameToCode(expected[code]), code);
    }
    EXPECT_EQ(ControlNameToCode("ack"), 6);
    EXPECT_EQ(ControlNameToCode(" cr"), 13);
    EXPECT_EQ(ControlNameToCode("ESCAPE"), 27);  // only the first three characters count
    EXPECT_EQ(ControlNameToCode("CR"), -1);      // the blank belongs to the name
    EXPECT_EQ(ControlNameToCode("XYZ"), -1);
    EXPECT_EQ(ControlNameToCode(""), -1);
}

TEST(ControlChars, DisplayForm)
{
    EXPECT_EQ(ToText({0x41, 0x0D, 0x0A}), "A[ CR][ LF]");
    EXPECT_EQ(ToText({0x06}), "[ACK]");
    EXPECT_EQ(ToText({0x7F}), "[0x7f]");
    EXPECT_EQ(ToText({0xB5, 0xFF}), "[0xb5][0xff]");
    EXPECT_EQ(ToText({0x20, 0x7E, '[', ']'}), " ~[]");
    EXPECT_EQ(ToText({0x00}), "[NUL]");
    EXPECT_EQ(ToText({}), "");
    const BYTE cr = 0x0D;
    EXPECT_TRUE(ControlCharsToText(&cr, 1, "<", ">>") == "< CR>>");
}

TEST(ControlChars, EveryByteRoundTrips)
{
    Bytes all(256);
    for (int b = 0; b < 256; ++b)
        all[static_cast<size_t>(b)] = static_cast<BYTE>(b);
    const std::string text = ToText(all);
    // The bytes 0x5B, 0x5C and 0x5D stand in the text as a backslash between the two delimiters.
    // One character is no escape, so they decode to themselves.
    EXPECT_EQ(ToBytes(text, 4096), all);

    // Alone, each byte is converted without neighbours, and a failure names the byte.
    for (int b = 0; b < 256; ++b) {
        const Bytes one = {static_cast<BYTE>(b)};
        EXPECT_EQ(ToBytes(ToText(one)), one) << "byte " << b;
    }
}

TEST(ControlChars, TextThatIsNoEscapeStaysText)
{
    struct Case {
        const char* text;
        Bytes bytes;
    };
    // A failed match uses up only the opening character: in "[[ACK]]" the first [ is kept as text,
    // the name after it is still found, and the last ] is left over, which makes 3 bytes.
    const Case cases[] = {
        {"[ack][ cr][ lF]", {0x06, 0x0D, 0x0A}},
        {"[0x1b][0xB5]", {0x1B, 0xB5}},
        {"[0X1B]", BytesOf("[0X1B]")},  // capital X is no hexadecimal escape
        {"[ABC]", BytesOf("[ABC]")},    // three letters that are no name
        {"[ACK", BytesOf("[ACK")},      // no closing delimiter
        {"[ACK]x[", {0x06, 'x', '['}},
        {"[AC]", BytesOf("[AC]")},  // another length
        {"[12345]", BytesOf("[12345]")},
        {"[[ACK]]", {'[', 0x06, ']'}},
        {"[ACK]", {0x06}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToBytes(c.text), c.bytes) << c.text;

    // Multi-character delimiters work the same way.
    BYTE out[16];
    ASSERT_EQ(TextToControlChars("<<ESC>>A<<0x41>>", "<<", ">>", out, 16), 3);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x1B, 'A', 'A'}));
    // Without an opening delimiter there is nothing to look for.
    ASSERT_EQ(TextToControlChars("ACK]", "", "]", out, 16), 4);
    EXPECT_EQ(Bytes(out, out + 4), BytesOf("ACK]"));
}

TEST(ControlChars, TextToBytesStopsAtItsCapacity)
{
    struct Case {
        const char* text;
        int capacity;
        Bytes bytes;
    };
    // The capacity counts decoded bytes, not characters: "AB[ CR][ LF]" has 12 characters, yet
    // with room for 3 bytes the whole [ CR] still fits as the third.
    const Case cases[] = {
        {"ABCDEF", 4, BytesOf("ABCD")},
        {"AB[ CR][ LF]", 3, {'A', 'B', 0x0D}},
        {"[XYZ]", 1, {'['}},
        {"anything", 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToBytes(c.text, c.capacity), c.bytes) << c.text;
    BYTE untouched = 0xEE;
    EXPECT_EQ(TextToControlChars("abc", "[", "]", &untouched, -5), 0);
    EXPECT_EQ(untouched, 0xEE);
    EXPECT_EQ(TextToControlChars("abc", "[", "]", nullptr, 10), 0);

    // A reply far longer than the callers' room.
    const std::string flood(5000, 'z');
    EXPECT_EQ(ToBytes(flood, 200).size(), 200u);
}

TEST(HexTextToInt, ReadsHexDigitsUpToTheFirstOtherCharacter)
{
    struct Case {
        const char* text;
        UINT value;
    };
    // In "9x10" everything through the x is dropped and 10 reads as 16. Each further digit moves
    // the value up by 4 bits, so the leading 1 of "100000000" leaves the 32-bit result and 0
    // remains.
    const Case cases[] = {
        {"0x1f", 0x1F},
        {"0X1F", 0x1F},
        {"0x1B", 27},
        {"1b", 27},
        {"0D", 13},
        {"1G", 1},
        {"12G4", 18},
        {"9x10", 16},
        {"", 0},
        {"X", 0},
        {"G1", 0},
        {"x", 0},
        {"abcdef", 0xABCDEF},
        {"FFFFFFFF", 0xFFFFFFFF},
        {"1FFFFFFFF", 0xFFFFFFFF},  // wraps at 32 bits
        {"123456789", 0x23456789},
        {"100000000", 0},
        {"0x0x5", 0},  // only up to the first X is dropped; the second stops the digits
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexTextToInt(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
