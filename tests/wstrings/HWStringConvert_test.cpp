// HWSTRING conversions to and from HSTRING: narrowing, widening and UTF-16LE bytes.
// The byte forms are checked against glibc's iconv as an independent encoder.
#include "wstrings/HWString.h"

#include "strings/HString.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Reads by length and not up to a terminator, so a zero unit inside the text would still be
// compared.
std::u16string Text(const HWSTRING& s) { return std::u16string(s.Buffer, s.Length); }

std::vector<unsigned char> Bytes(const HSTRING& s) { return std::vector<unsigned char>(s.Buffer, s.Buffer + s.Length); }

// Converts with iconv; the test fails when iconv cannot.
std::string Iconv(const char* to, const char* from, const std::string& input)
{
    // iconv_open takes the target encoding first and the source second, the same order as this
    // function's parameters.
    iconv_t cd = iconv_open(to, from);
    // EXPECT is used because ASSERT needs a function that returns void; the early return below
    // does the stopping.
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " -> " << to;
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string in = input;
    // Ample for the conversions here: UTF-16LE needs at most two bytes for each byte of Latin-1 or
    // UTF-8 input.
    std::string out(input.size() * 4 + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // Closed before the result is checked, so the descriptor is released on failure as well.
    iconv_close(cd);
    EXPECT_NE(result, size_t(-1)) << "iconv refused the input";
    // iconv counts outLeft down as it writes, so the difference is the number of bytes produced.
    out.resize(out.size() - outLeft);
    return out;
}

TEST(HWStringConvert, NarrowingKeepsTheLowByteAndPairsAreLowByteFirst)
{
    HWSTRING ab(u"AB", false, false);
    HSTRING pairs(0u, false);
    EXPECT_TRUE(ab.AppendBytesToHSTRING(&pairs));
    EXPECT_EQ(Bytes(pairs), (std::vector<unsigned char>{0x41, 0x00, 0x42, 0x00}));

    HSTRING narrow(0u, false);
    EXPECT_TRUE(ab.AppendToHSTRING(&narrow));
    EXPECT_EQ(Bytes(narrow), (std::vector<unsigned char>{0x41, 0x42}));

    // The euro sign is 0x20AC. Narrowing drops the 0x20 and keeps 0xAC, with no substitute
    // character and no failure.
    HWSTRING euro(u"x\u20ACy", false, false);
    EXPECT_TRUE(euro.CopyToHSTRING(&narrow));
    EXPECT_EQ(Bytes(narrow), (std::vector<unsigned char>{'x', 0xAC, 'y'}));
    EXPECT_EQ(narrow.Buffer[narrow.Length], 0);

    // Both ends of a range are included, so 2 to 0 takes all three units, last one first.
    EXPECT_TRUE(euro.CopyToHSTRING(&narrow, 2, 0)) << "a downward range is reversed";
    EXPECT_EQ(Bytes(narrow), (std::vector<unsigned char>{'y', 0xAC, 'x'}));
    // The range 1 to 1 is one unit, and it adds two bytes, 0xAC and then 0x20.
    EXPECT_TRUE(euro.AppendBytesToHSTRING(&narrow, 1, 1));
    EXPECT_EQ(Bytes(narrow), (std::vector<unsigned char>{'y', 0xAC, 'x', 0xAC, 0x20}));
    // The last valid index is 2, so a range ending at 3 is refused as a whole and not cut short.
    EXPECT_FALSE(euro.AppendToHSTRING(&narrow, 0, 3));
    EXPECT_EQ(narrow.Length, 5u) << "an invalid range appends nothing";
}

TEST(HWStringConvert, EmptySourcesAndTargets)
{
    HWSTRING empty(0u, false);
    HSTRING target("old", false, false);
    // Appending nothing counts as success and leaves "old" as it was, while copying nothing,
    // further down, clears the target.
    EXPECT_TRUE(empty.AppendToHSTRING(&target));
    EXPECT_TRUE(empty.AppendBytesToHSTRING(&target));
    EXPECT_EQ(target.Length, 3u);
    EXPECT_TRUE(empty.CopyToHSTRING(&target));
    EXPECT_EQ(target.Length, 0u);
    EXPECT_EQ(target.Buffer[0], 0);

    HWSTRING w(u"keep", false, false);
    HSTRING none(0u, false);
    EXPECT_TRUE(w.CopyFromHSTRING(&none));
    EXPECT_EQ(w.Length, 0u);
    // Refilled so that the next copy has something to clear.
    EXPECT_TRUE(w.Copy(u"keep"));
    EXPECT_TRUE(w.CopyFromBytes(&none));
    EXPECT_EQ(w.Length, 0u);
    // A null pointer is accepted together with a size of zero.
    EXPECT_TRUE(w.CopyFromBytes(nullptr, 0));
}

TEST(HWStringConvert, UTF16LEByteRanges)
{
    const unsigned char ab[] = {0x41, 0x00, 0x42, 0x00};
    const unsigned char odd[] = {0x41, 0x00, 0x42};
    struct Case {
        const unsigned char* data;
        unsigned size, from, to;
        bool ok;
        std::u16string text;
    };
    // The indexes count bytes and include both ends. With three bytes read from 2 down to 0, the
    // pair is bytes 1 and 2, so 0x00 is the low half and 0x42 the high half, giving 0x4200; byte 0
    // is left over. A range of one byte holds no pair and succeeds with an empty text, while index
    // 4 in four bytes is out of range.
    const Case cases[] = {
        {ab, 4, 0, 3, true, u"AB"},
        {ab, 4, 3, 0, true, u"BA"},  // pairs from the end, each low byte first
        {odd, 3, 0, 2, true, u"A"},  // the odd last byte is dropped
        {odd, 3, 2, 0, true, std::u16string(1, char16_t(0x4200))},
        {ab, 4, 1, 2, true, std::u16string(1, char16_t(0x4200))},
        {ab, 4, 0, 0, true, u""},
        {ab, 4, 0, 4, false, u"old"},
    };
    for (const auto& c : cases) {
        // Each case starts from "old", so a refused range can be seen to leave the text unchanged.
        HWSTRING w(u"old", false, false);
        EXPECT_EQ(w.CopyFromBytes(c.data, c.size, c.from, c.to), c.ok);
        EXPECT_EQ(Text(w), c.text) << "from " << c.from << " to " << c.to;
        EXPECT_EQ(w.Buffer[w.Length], 0);
    }

    HWSTRING appended(u">", false, false);
    EXPECT_TRUE(appended.AppendFromBytes(ab, 4, 0, 3));
    EXPECT_TRUE(appended.AppendFromBytes(ab, 4, 3, 0));
    // The forward range adds AB and the downward one BA, both behind the text already there.
    EXPECT_EQ(Text(appended), u">ABBA");
}

TEST(HWStringConvert, TargetsGrowExactlyEvenWithGrowthOff)
{
    HWSTRING w(u"abcdef", false, false);
    // Room for two bytes with growth off; the six letters still fit because the conversion
    // enlarges the target itself.
    HSTRING fixed(2u, false);
    EXPECT_TRUE(w.AppendToHSTRING(&fixed));
    EXPECT_EQ(fixed.MaximumSize(), 6u) << "exact size, never by the growth rule";
    EXPECT_TRUE(w.AppendBytesToHSTRING(&fixed, 0, 0));
    // One wide unit is two bytes, so six becomes exactly eight.
    EXPECT_EQ(fixed.MaximumSize(), 8u);

    HSTRING bytes("xyz", false, false);
    HWSTRING small(1, false);
    EXPECT_TRUE(small.CopyFromHSTRING(&bytes));
    EXPECT_EQ(Text(small), u"xyz");
    EXPECT_EQ(small.MaximumSize(), 3u);
    // Units 2 down to 1 of "xyz" are z and y, which makes "xyzzy" and a size of exactly five.
    EXPECT_TRUE(small.AppendFromHSTRING(&bytes, 2, 1));
    EXPECT_EQ(Text(small), u"xyzzy");
    EXPECT_EQ(small.MaximumSize(), 5u);
    // Index 3 lies past the end of "xyz". The range is checked before the target is cleared, so
    // even a copy leaves the old text in place.
    EXPECT_FALSE(small.CopyFromHSTRING(&bytes, 0, 3));
    EXPECT_EQ(Text(small), u"xyzzy");
}

TEST(HWStringConvert, ReadOnlyTargetsRefuse)
{
    HWSTRING w(u"abc", false, false);
    HSTRING ro("keep", true, true);
    EXPECT_FALSE(w.AppendToHSTRING(&ro));
    EXPECT_FALSE(w.CopyToHSTRING(&ro));
    EXPECT_FALSE(w.AppendBytesToHSTRING(&ro));
    // All three calls are refused before anything is written, so the content is the same to the
    // byte.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ro.Buffer), ro.Length), "keep");

    HWSTRING wro(u"keep", true, true);
    HSTRING src("xy", false, false);
    EXPECT_FALSE(wro.CopyFromHSTRING(&src));
    EXPECT_FALSE(wro.AppendFromHSTRING(&src, 0, 1));
    EXPECT_FALSE(wro.CopyFromBytes(&src));
    // The same holds in the other direction, for copies, for appends and for the byte form.
    EXPECT_EQ(Text(wro), u"keep");
}

TEST(HWStringConvert, EveryByteRoundTripsThroughAWideString)
{
    std::vector<unsigned char> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<unsigned char>(i);
    // The size is given explicitly because the first byte is zero and would end a terminated
    // string at once.
    HSTRING bytes(all.data(), 256, false, false, false);

    HWSTRING wide(0u, false);
    ASSERT_TRUE(wide.CopyFromHSTRING(&bytes));
    ASSERT_EQ(wide.Length, 256u);
    // Widening is Latin-1: every byte is the code unit of the same value.
    const std::string latin1(all.begin(), all.end());
    // The encoder outside this code supplies the expected bytes, so an error made the same way in
    // widening and narrowing cannot hide in the round trip.
    const std::string utf16 = Iconv("UTF-16LE", "ISO-8859-1", latin1);
    HSTRING pairs(0u, false);
    ASSERT_TRUE(wide.AppendBytesToHSTRING(&pairs));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pairs.Buffer), pairs.Length), utf16);

    HSTRING back(0u, false);
    ASSERT_TRUE(wide.CopyToHSTRING(&back));
    EXPECT_EQ(Bytes(back), all);
}

TEST(HWStringConvert, RandomTextsRoundTripAsUTF16LEAgainstIconv)
{
    // A fixed seed repeats the same texts on each run with the same library, so a failure can be
    // reproduced.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> length(0, 40);
    // Starts at 1, so no text contains a zero unit.
    std::uniform_int_distribution<int> unit(1, 0xFFFF);
    for (int round = 0; round < 300; ++round) {
        std::u16string text;
        const int n = length(random);
        // Loops on the size and not on a counter, because rejected surrogates must not shorten the
        // text.
        while (int(text.size()) < n) {
            const int c = unit(random);
            if (c >= 0xD800 && c <= 0xDFFF) continue;  // iconv needs whole code points; ours takes units one by one
            text.push_back(static_cast<char16_t>(c));
        }
        HWSTRING wide(text.data(), unsigned(text.size()), false, false);
        HSTRING pairs(0u, false);
        ASSERT_TRUE(wide.AppendBytesToHSTRING(&pairs));

        // UTF-8 is built by hand as input for iconv. Three bytes are enough because each unit is
        // at most 0xFFFF and surrogates were left out: 0x20AC becomes E2 82 AC.
        std::string utf8;
        for (char16_t c : text) {
            if (c < 0x80) {
                utf8 += char(c);
            } else if (c < 0x800) {
                utf8 += char(0xC0 | (c >> 6));
                utf8 += char(0x80 | (c & 0x3F));
            } else {
                utf8 += char(0xE0 | (c >> 12));
                utf8 += char(0x80 | ((c >> 6) & 0x3F));
                utf8 += char(0x80 | (c & 0x3F));
            }
        }
        const std::string reference = Iconv("UTF-16LE", "UTF-8", utf8);
        // A fatal check, so the test stops at the first text that differs and does not report the
        // rest of the 300 rounds.
        ASSERT_EQ(std::string(reinterpret_cast<char*>(pairs.Buffer), pairs.Length), reference);

        HWSTRING back(0u, false);
        // Without a range the whole byte string is taken, so the text must come back unit for
        // unit, the empty text included.
        ASSERT_TRUE(back.CopyFromBytes(&pairs));
        ASSERT_EQ(Text(back), text);
    }
}

}  // namespace
