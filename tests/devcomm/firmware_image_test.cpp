// Firmware image inspection on images built here: the marker, the keyword
// table, the kinds and their masks, and tables that are cut short or hostile.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devcomm/FirmwareImage.h"

namespace {

using Bytes = std::vector<unsigned char>;

void PutWord(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void PutWordAt(Bytes& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

struct ImageLayout {
    std::size_t lead = 16;  // bytes before the marker
    std::uint32_t gap = 8;  // bytes between N and the table
    std::uint32_t guard = 0xFFFFFFFF;
    bool countFromEntries = true;
    std::uint32_t count = 0;
};

// Marker at layout.lead, N, the gap, the table's unused word, guard, count and
// one entry per keyword (its text, a NUL and two bytes of payload).
Bytes BuildImage(const std::vector<std::string>& keywords, const ImageLayout& layout = {})
{
    Bytes out(layout.lead, 0x5A);
    out.insert(out.end(), ApplicationMarkerBlock, ApplicationMarkerBlock + FirmwareMarkerSize);
    PutWord(out, layout.gap);
    out.insert(out.end(), layout.gap - 4, 0xEE);  // N counts from e, so its own word is in it
    PutWord(out, 0x12345678);
    PutWord(out, layout.guard);
    PutWord(out, layout.countFromEntries ? static_cast<std::uint32_t>(keywords.size()) : layout.count);
    for (const std::string& keyword : keywords) {
        PutWord(out, static_cast<std::uint32_t>(keyword.size() + 3));
        out.insert(out.end(), keyword.begin(), keyword.end());
        out.push_back(0);
        out.push_back(0xAB);
        out.push_back(0xCD);
    }
    return out;
}

int Size(const Bytes& image) { return static_cast<int>(image.size()); }

TEST(FirmwareMarker, FoundAnywhereButInTheLastTwentyFourBytes)
{
    Bytes atStart(ApplicationMarkerBlock, ApplicationMarkerBlock + FirmwareMarkerSize);
    atStart.push_back(0);
    EXPECT_EQ(FindBinaryMarker(atStart.data(), Size(atStart)), 24);

    Bytes exactlyMarker(ApplicationMarkerBlock, ApplicationMarkerBlock + FirmwareMarkerSize);
    EXPECT_EQ(FindBinaryMarker(exactlyMarker.data(), Size(exactlyMarker)), -1);

    Bytes later(100, 0);
    std::copy(ApplicationMarkerBlock, ApplicationMarkerBlock + FirmwareMarkerSize, later.begin() + 40);
    EXPECT_EQ(FindBinaryMarker(later.data(), Size(later)), 64);
    // Ending flush with the image: not looked at.
    Bytes atEnd(40, 0);
    atEnd.insert(atEnd.end(), ApplicationMarkerBlock, ApplicationMarkerBlock + FirmwareMarkerSize);
    EXPECT_EQ(FindBinaryMarker(atEnd.data(), Size(atEnd)), -1);

    Bytes boot(BootMarkerBlock, BootMarkerBlock + FirmwareMarkerSize);
    boot.resize(64, 0);
    EXPECT_EQ(FindBinaryMarker(boot.data(), Size(boot)), -1);
    EXPECT_EQ(FindBinaryMarker(nullptr, 100), -1);
}

TEST(FirmwareKeyword, MatchesWholeKeywordWithLettersFoldedAndGivesItsOffset)
{
    const Bytes image = BuildImage({"CORDED", "ramonly", "BOOTACKX"});
    unsigned int position = 0;
    ASSERT_TRUE(FindFirmwareKeyword(image.data(), Size(image), "RAMONLY", &position));
    // lead 16 + marker 24 + gap 8 + unused, guard, count 12, first entry 4 + 9, length 4
    EXPECT_EQ(position, 16u + 24 + 8 + 12 + 13 + 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data() + position)), "ramonly");
    EXPECT_TRUE(HasRamOnlyKeyword(image.data(), Size(image)));
    // One character more is another keyword.
    EXPECT_FALSE(HasBootAckKeyword(image.data(), Size(image)));
    EXPECT_FALSE(FindFirmwareKeyword(image.data(), Size(image), "RAMONL", &position));
    EXPECT_FALSE(FindFirmwareKeyword(image.data(), Size(image), "CORDEDX", &position));

    const Bytes bootAck = BuildImage({"BootAck"});
    EXPECT_TRUE(HasBootAckKeyword(bootAck.data(), Size(bootAck)));
    EXPECT_FALSE(HasRamOnlyKeyword(bootAck.data(), Size(bootAck)));
}

TEST(FirmwareKeyword, MalformedTablesHoldNoKeyword)
{
    ImageLayout badGuard;
    badGuard.guard = 0xFFFFFFFE;
    ImageLayout zeroCount;
    zeroCount.countFromEntries = false;
    zeroCount.count = 0;
    const Bytes noMarker = [] {
        Bytes image = BuildImage({"RAMONLY"});
        image[20] ^= 1;
        return image;
    }();
    for (const Bytes& image : {BuildImage({"RAMONLY"}, badGuard), BuildImage({"RAMONLY"}, zeroCount), noMarker}) {
        EXPECT_FALSE(HasRamOnlyKeyword(image.data(), Size(image)));
    }
}

// Every way a table can reach past the end: the keyword is absent, and the
// sanitizers see no read outside the image (each image is its own allocation,
// cut to exactly its size).
TEST(FirmwareKeyword, TablesReachingPastTheEndAreAbsent)
{
    const Bytes whole = BuildImage({"CORDED", "RAMONLY"});
    const std::size_t e = 16 + 24;
    struct Case {
        const char* what;
        Bytes image;
    };
    std::vector<Case> cases;
    // Every cut of the image short of its last entry's end.
    for (std::size_t cut = e; cut < whole.size(); ++cut)
        cases.push_back({"cut", Bytes(whole.begin(), whole.begin() + cut)});
    {
        Bytes image = whole;
        PutWordAt(image, e, 0xFFFFFFF0);  // N that wraps a 32-bit sum
        cases.push_back({"huge N", image});
    }
    {
        Bytes image = whole;
        PutWordAt(image, e + 8 + 8, 0xFFFFFFFF);  // count far above the entries
        image.resize(image.size() - 11);          // and the RAMONLY entry cut
        cases.push_back({"huge count", image});
    }
    {
        Bytes image = whole;
        PutWordAt(image, e + 8 + 12, 0xFFFFFFFC);  // first entry's length wraps the offset
        cases.push_back({"huge L", image});
    }
    {
        Bytes image = whole;
        // RAMONLY's entry of length 7: no NUL inside it, the image ends right after.
        const std::size_t second = e + 8 + 12 + 4 + 9;
        image.resize(second);
        PutWord(image, 7);
        image.insert(image.end(), {'R', 'A', 'M', 'O', 'N', 'L', 'Y'});
        cases.push_back({"unterminated text", image});
    }
    for (const Case& c : cases) {
        auto* copy = new unsigned char[c.image.size()];
        std::copy(c.image.begin(), c.image.end(), copy);
        unsigned int position = 0;
        EXPECT_FALSE(FindFirmwareKeyword(copy, Size(c.image), "RAMONLY", &position))
            << c.what << " size " << c.image.size();
        delete[] copy;
    }
    // The whole image still has it.
    EXPECT_TRUE(HasRamOnlyKeyword(whole.data(), Size(whole)));
}

TEST(FirmwareKind, FirstKindInTableOrderWithItsMasks)
{
    struct Case {
        std::vector<std::string> keywords;
        int kind;
        unsigned int typeMask;
        unsigned int secondMask;
    };
    const Case cases[] = {
        {{"CORDED"}, 1, 0x11, 0x11},
        {{"RFBASE"}, 2, 0x22, 0x66},
        {{"rfscan"}, 3, 0x44, 0x44},
        {{"PRODCFG"}, 4, 0xFFFFFFFF, 0xFFFFFFFF},
        {{"AFCORDED"}, 5, 0x11, 0x11},
        {{"AFRFBASE"}, 6, 0x22, 0x66},
        {{"AFRFSCAN"}, 7, 0x44, 0x44},
        {{"RFBASE", "CORDED"}, 1, 0x11, 0x11},  // table order, not entry order
        {{"AFRFSCAN", "RFSCAN", "RAMONLY"}, 3, 0x44, 0x44},
        {{"RAMONLY", "BOOTACK"}, 0, 0xFFFFFFFF, 0xFFFFFFFF},
        {{}, 0, 0xFFFFFFFF, 0xFFFFFFFF},  // count 0: no table at all
    };
    for (const Case& c : cases) {
        const Bytes image = BuildImage(c.keywords);
        int kind = -1;
        unsigned int typeMask = 0;
        unsigned int secondMask = 0;
        ASSERT_TRUE(GetFirmwareKind(image.data(), Size(image), &kind, &typeMask, &secondMask));
        EXPECT_EQ(kind, c.kind) << (c.keywords.empty() ? "" : c.keywords[0]);
        EXPECT_EQ(typeMask, c.typeMask);
        EXPECT_EQ(secondMask, c.secondMask);
    }
}

TEST(FirmwareKind, NoMarkerLeavesOutputsUntouched)
{
    Bytes boot(BootMarkerBlock, BootMarkerBlock + FirmwareMarkerSize);
    PutWord(boot, 7);
    boot.resize(80, 0);
    int kind = 42;
    unsigned int typeMask = 42;
    unsigned int secondMask = 42;
    EXPECT_FALSE(GetFirmwareKind(boot.data(), Size(boot), &kind, &typeMask, &secondMask));
    EXPECT_EQ(kind, 42);
    EXPECT_EQ(typeMask, 42u);
    EXPECT_EQ(secondMask, 42u);
}

}  // namespace
