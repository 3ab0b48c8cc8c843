// Symbols read back by zxing-cpp, an independent decoder: every rendered symbol must
// give exactly the bytes that went in.

#include <gtest/gtest.h>

#include <random>

#include "tests/pdf417/SymbolReader.h"

using namespace pdf417test;

namespace {

struct EciGuard {
    explicit EciGuard(int eci) { SetPDF417_ECI(eci); }
    ~EciGuard() { SetPDF417_ECI(-1); }
};

void ExpectReadBack(const std::string& data, const EncodeOptions& o, bool eci = false)
{
    const auto symbol = Encode(data, o);
    ASSERT_TRUE(symbol) << "no symbol";
    const auto reading = Read(*symbol);
    ASSERT_TRUE(reading) << "zxing-cpp found no symbol";
    EXPECT_EQ(reading->bytes, data);
    EXPECT_EQ(reading->hasEci, eci);
}

std::string AllBytes()
{
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += static_cast<char>(i);
    return s;
}

}  // namespace

TEST(Pdf417Readback, KindsOfDataAtEveryLevel)
{
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"digits", "0123456789012345678901234567890123456789012345678901234567"},
        {"upper case", "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG"},
        {"mixed text", "Hello, World! e-mail: user@example.com; cost $12.50 (net) #7"},
        {"command", "KSLMSNTEST."},
        {"text, digits and bytes", std::string("ID 00123456789012 ") + "\x01\x02" + " name=Ab\xc3\xa9 ok\r\n"},
        {"high bytes", "\x80\x81\xfe\xff\xa0\xb0\xc0\xd0\xe0\xf0\x90"},
        {"all byte values", AllBytes()},
        {"zero bytes", std::string("A\0B\0\0C", 6)},
    };
    for (const auto& c : cases) {
        for (int level = 0; level <= 8; ++level) {
            SCOPED_TRACE(std::string(c.what) + ", level " + std::to_string(level));
            const bool big = level >= 7;  // 256 or 512 check codewords need more columns
            ExpectReadBack(c.data,
                           {.level = level, .columns = big ? 12 : PDF417_AUTO, .moduleWidth = 1, .rowHeight = 3});
        }
    }
}

TEST(Pdf417Readback, TruncatedSymbols)
{
    for (int level = 0; level <= 8; ++level) {
        SCOPED_TRACE(level);
        ExpectReadBack(
            "Truncated 0123456789 text",
            {.level = level, .columns = level >= 7 ? 12 : 4, .moduleWidth = 1, .rowHeight = 3, .truncated = true});
    }
}

TEST(Pdf417Readback, WorkbenchParameters)
{
    // Level 4, 4 columns, one pixel a module and a row: the program's own symbols.
    ExpectReadBack("KSLMSNTEST.", {.level = 4, .columns = 4});
    std::string store = "\x16T\r"
                        "KSLSMSFILE=TEST,WG=0,DEF=1,P=2:";
    for (int i = 0; i < 200; ++i)
        store += static_cast<char>(i * 7 + 3);
    ExpectReadBack(store, {.level = 4, .columns = 4});
}

TEST(Pdf417Readback, HighBytesWithAndWithoutEci)
{
    const std::string latin1 = "Caf\xe9 cr\xe8me br\xfbl\xe9"
                               "e \xa3 12,50 \xc4\xd6\xdc";
    ExpectReadBack(latin1, {.moduleWidth = 2, .rowHeight = 6}, false);
    {
        EciGuard eci(3);  // ISO 8859-1
        ExpectReadBack(latin1, {.moduleWidth = 2, .rowHeight = 6}, true);
    }
    {
        EciGuard eci(26);  // UTF-8
        ExpectReadBack("\xc3\xa9t\xc3\xa9 \xe2\x82\xac 5", {.level = 0, .columns = 3, .moduleWidth = 2, .rowHeight = 6},
                       true);
    }
}

TEST(Pdf417Readback, RenderingOptions)
{
    const std::string data = "Rendering options: 1234567890";
    ExpectReadBack(data, {.moduleWidth = 3, .rowHeight = PDF417_AUTO});
    ExpectReadBack(data, {.moduleWidth = 4, .rowHeight = 12, .barReduction = 1});
    ExpectReadBack(data, {.columns = 1, .moduleWidth = 2, .rowHeight = 6});
    ExpectReadBack(data, {.columns = 30, .moduleWidth = 2, .rowHeight = 6});
}

TEST(Pdf417Readback, InputsTheEstimateOrThePlanBufferGetWrong)
{
    // Digit runs that need one codeword more than the estimate.
    ExpectReadBack(std::string(1279, '5'), {.level = 2, .columns = 20, .rowHeight = 3});
    ExpectReadBack(std::string(1323, '9'), {.level = 1, .columns = 24, .rowHeight = 3});

    // A plan of more than 499 characters.
    std::string shifts;
    for (int i = 0; i < 300; ++i)
        shifts += "aB";
    ExpectReadBack(shifts, {.level = 3, .columns = 20, .rowHeight = 3});

    // A byte shift out of Punctuation with a half-filled codeword: the pad value 29
    // latches to Alpha there, so the text after the byte must latch back.
    ExpectReadBack(std::string("!!!\x01!!!", 7), {.moduleWidth = 2, .rowHeight = 6});
    ExpectReadBack(std::string("[[\x02]]]]\x03{}", 10), {.moduleWidth = 2, .rowHeight = 6});
}

TEST(Pdf417Readback, RandomisedInputs)
{
    std::mt19937 rng(20261215);
    const std::string alphabets[] = {
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ ",  "abcdefghijklmnopqrstuvwxyz ",        "0123456789",
        "0123456789&\r\t,:#-.$/+%*=^ ", ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'",
    };
    int read = 0;
    for (int i = 0; i < 400; ++i) {
        // Stretches of one kind of character, or single random bytes, in random order.
        std::string data;
        const int stretches = 1 + static_cast<int>(rng() % 8);
        for (int s = 0; s < stretches; ++s) {
            const int kind = static_cast<int>(rng() % 7);
            const int length = 1 + static_cast<int>(rng() % (kind == 2 ? 60 : 20));
            for (int k = 0; k < length; ++k)
                data += kind < 5 ? alphabets[kind][rng() % alphabets[kind].size()] : static_cast<char>(rng() % 256);
        }
        EncodeOptions o;
        o.level = rng() % 3 == 0 ? PDF417_AUTO : static_cast<int>(rng() % 7);
        o.columns = rng() % 2 ? PDF417_AUTO : 3 + static_cast<int>(rng() % 20);
        o.moduleWidth = 1;
        o.rowHeight = 3;
        o.truncated = rng() % 4 == 0;
        const int eci = rng() % 8 == 0 ? static_cast<int>(rng() % 900) : -1;
        EciGuard guard(eci);
        SCOPED_TRACE("case " + std::to_string(i) + ", level " + std::to_string(o.level) + ", columns " +
                     std::to_string(o.columns) + (o.truncated ? ", truncated" : "") + ", eci " + std::to_string(eci));
        const auto symbol = Encode(data, o);
        if (!symbol) continue;  // more rows than allowed for the columns drawn
        const auto reading = Read(*symbol);
        ASSERT_TRUE(reading) << "zxing-cpp found no symbol";
        ASSERT_EQ(reading->bytes, data);
        ++read;
    }
    EXPECT_GT(read, 350);
}
