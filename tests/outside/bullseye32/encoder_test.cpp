// The Aztec encoder's export: the bitmap layout it promises, symbols that zxing-cpp
// reads back to exactly the bytes given, and the requests it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "outside/bullseye32/Bullseye32.h"
#include "tests/outside/bullseye32/AztecReadBack.h"

namespace {

// One encoder result, copied out of its memory block, with width and height in pixels.
struct Symbol {
    int width = 0, height = 0;
    std::string bits;
    size_t blockSize = 0;
    // Rows are padded to whole 16-bit words: 16 pixels take 2 bytes, 17 take 4.
    int RowBytes() const { return 2 * ((width + 15) / 16); }
    bool Dark(int x, int y) const
    {
        // A clear bit is dark, and the leftmost pixel is the highest bit: x = 9 is tested in the
        // row's second byte with mask 0x40.
        return !(static_cast<unsigned char>(bits[static_cast<size_t>(y) * RowBytes() + x / 8]) & (0x80 >> (x % 8)));
    }
};

AztecSymbolParams Params(const std::string& data, int elementSize)
{
    AztecSymbolParams p;
    std::memset(&p, 0, sizeof p);
    // Borrowed, not copied: the string has to live for as long as the encoder is to read it.
    p.data = reinterpret_cast<const unsigned char*>(data.data());
    p.dataLength = static_cast<int32_t>(data.size());
    p.elementSize = elementSize;
    p.fixed20 = 1;
    p.fixed24 = 1;
    return p;
}

// Encodes and copies the bits out, then unlocks and frees as the program does.
bool Encode(AztecSymbolParams p, Symbol& s)
{
    void* bits = nullptr;
    HGLOBAL block = AztecEncode(&p, &s.height, &s.width, &bits);
    if (!block) return false;
    // GlobalUnlock returns zero once the lock count has dropped to zero, so one unlock must be
    // enough.
    EXPECT_EQ(GlobalUnlock(block), false) << "the block comes locked once";
    s.blockSize = GlobalSize(block);
    // Copied before GlobalFree, after which the pointer is no longer valid.
    s.bits.assign(static_cast<char*>(bits), s.blockSize);
    GlobalFree(block);
    return true;
}

// Each setting adds ten characters, the first being ;SUFCA2000 and the second ;PRECA2101. With 60
// settings the text is 6 + 600 + 1 = 607 bytes long.
std::string CloneCommand(int settings)
{
    std::string text = "DEFALT";
    for (int i = 0; i < settings; ++i)
        text += ";" + std::string(i % 2 ? "PRECA2" : "SUFCA2") + std::to_string(i % 10) + "0" + std::to_string(i % 3);
    return text + ".";
}

TEST(Bullseye32, SymbolsReadBackToExactlyTheBytes)
{
    std::string binary;
    // The first byte is a null, so the encoder must go by dataLength and not stop at a terminator.
    for (int i = 0; i < 256; ++i)
        binary += static_cast<char>(i);
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"program active", "KSLMSNTEST."},
        {"one byte", "."},
        {"clone command of many settings", CloneCommand(60)},
        {"every byte value", binary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Symbol s;
        ASSERT_TRUE(Encode(Params(c.data, 1), s));
        EXPECT_EQ(s.width, s.height) << "an Aztec symbol is square";
        EXPECT_EQ(s.blockSize, static_cast<size_t>(s.RowBytes()) * s.height);
        // Scaled up for the reader; one pixel per module is too small to find the bull's eye.
        const auto read =
            aztectest::ReadAztec(s.width * 3, s.height * 3, [&](int x, int y) { return s.Dark(x / 3, y / 3); });
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, c.data);
    }
}

TEST(Bullseye32, ElementSizeIsPixelsPerModuleAndPaddingIsLight)
{
    const std::string data = "KSLESNABC.";
    Symbol one, three;
    ASSERT_TRUE(Encode(Params(data, 1), one));
    ASSERT_TRUE(Encode(Params(data, 3), three));
    ASSERT_EQ(three.width, one.width * 3);
    ASSERT_EQ(three.height, one.height * 3);
    for (int y = 0; y < three.height; ++y)
        for (int x = 0; x < three.width; ++x)
            ASSERT_EQ(three.Dark(x, y), one.Dark(x / 3, y / 3)) << x << "," << y;
    // The bits past the width in each row's last word are 1 (light).
    for (int y = 0; y < three.height; ++y)
        for (int x = three.width; x < three.RowBytes() * 8; ++x)
            ASSERT_FALSE(three.Dark(x, y)) << x << "," << y;
    const auto read = aztectest::ReadAztec(three.width, three.height, [&](int x, int y) { return three.Dark(x, y); });
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, data);
}

TEST(Bullseye32, RefusedRequestsGiveNoBlock)
{
    const std::string data = "KSLMSNTEST.";
    // Upper-case letters take five bits each in Aztec's text mode, so these need 20000, more than
    // the 19968 bits of the largest symbol even before error correction.
    const std::string tooLong(4000, 'A');
    const struct {
        const char* name;
        AztecSymbolParams params;
    } cases[] = {
        {"length 0", Params(std::string(), 3)},
        {"negative length",
         [&] {
             auto p = Params(data, 3);
             p.dataLength = -1;
             return p;
         }()},
        {"no data",
         [&] {
             auto p = Params(data, 3);
             p.data = nullptr;
             return p;
         }()},
        {"element size 0", Params(data, 0)},
        {"element size too large", Params(data, AZTEC_MAX_ELEMENT_SIZE + 1)},
        {"more than the largest symbol holds", Params(tooLong, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Symbol s;
        EXPECT_FALSE(Encode(c.params, s));
    }
    int h = 0, w = 0;
    void* bits = nullptr;
    // Called directly, since the Encode helper takes its parameters by value and cannot pass a
    // null pointer.
    EXPECT_EQ(AztecEncode(nullptr, &h, &w, &bits), nullptr);
}

}  // namespace
