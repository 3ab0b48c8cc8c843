/*
 * Tests a bit string that writes and reads fields of 0 to 32 bits at one cursor, made up of
 * ByteIndex, BitsUsed and BitMask. AppendBits moves the cursor as it writes, so ResetBitPointer
 * has to come before GetBits can read the fields back from the start. A read past the end returns
 * all ones, which is also a valid 32-bit value, so Overrun is what tells the two apart.
 */
#include "strings/HBitString.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const HSTRING& s) { return std::vector<uint8_t>(s.Buffer, s.Buffer + s.Length); }

TEST(HBitString, FieldsPackMostSignificantBitFirst)
{
    HBITSTRING bits(10, true);
    // 101 followed by 101010 gives 10110101 0, thus 0xB5 and one bit of a second byte. The next
    // free bit is the second highest, hence the mask 0x40.
    ASSERT_TRUE(bits.AppendBits(5, 3));
    ASSERT_TRUE(bits.AppendBits(0x2A, 6));
    EXPECT_EQ(Bytes(bits), (std::vector<uint8_t>{0xB5, 0x00}));
    EXPECT_EQ(bits.Length, 2u);
    EXPECT_EQ(bits.BitsUsed, 1u);
    EXPECT_EQ(bits.BitMask, 0x40u);
    EXPECT_EQ(bits.Buffer[bits.Length], 0);

    bits.ResetBitPointer();
    EXPECT_EQ(bits.GetBits(3), 5u);
    EXPECT_EQ(bits.GetBits(6), 0x2Au);
    EXPECT_FALSE(bits.Overrun);
}

TEST(HBitString, ReadingPastTheEndSetsOverrunAndKeepsTheCursor)
{
    HBITSTRING bits(4, true);
    ASSERT_TRUE(bits.AppendBits(0xC3, 8));
    bits.ResetBitPointer();
    EXPECT_EQ(bits.GetBits(9), 0xFFFFFFFFu);
    EXPECT_TRUE(bits.Overrun);
    EXPECT_EQ(bits.ByteIndex, 0u);
    // The refused 9-bit read consumed nothing, so all 8 bits are still ahead.
    EXPECT_EQ(bits.GetBits(8), 0xC3u);
    EXPECT_TRUE(bits.Overrun) << "the flag stays until the cursor is reset";
    bits.ResetBitPointer();
    EXPECT_FALSE(bits.Overrun);
    EXPECT_EQ(bits.GetBits(0), 0u);
}

TEST(HBitString, FillToByteBoundaryCompletesTheByte)
{
    HBITSTRING ones(4, true);
    // Three zero bits and five filled ones make 00011111, or 0x1F.
    ASSERT_TRUE(ones.AppendBits(0, 3));
    ones.FillToByteBoundary(true);
    EXPECT_EQ(Bytes(ones), (std::vector<uint8_t>{0x1F}));
    EXPECT_EQ(ones.BitMask, 0x80u);

    HBITSTRING zeros(4, true);
    ASSERT_TRUE(zeros.AppendBits(0x7, 3));
    zeros.FillToByteBoundary(false);
    zeros.FillToByteBoundary(true);  // at a boundary: nothing more is written
    EXPECT_EQ(Bytes(zeros), (std::vector<uint8_t>{0xE0}));
}

TEST(HBitString, FixedStringHoldsOneByteLessThanItsCapacity)
{
    HBITSTRING bits(2);
    EXPECT_TRUE(bits.AppendBits(0xFF, 8));
    EXPECT_FALSE(bits.AppendBits(1, 1));
    EXPECT_EQ(Bytes(bits), (std::vector<uint8_t>{0xFF}));
    EXPECT_EQ(bits.ByteIndex, 1u) << "a refused write leaves the cursor";
    EXPECT_EQ(bits.BitsUsed, 0u);
}

TEST(HBitString, AtEndOnlyOnceTheLastByteIsPassed)
{
    HBITSTRING bits(4, true);
    ASSERT_TRUE(bits.AppendBits(0xABC, 12));
    bits.ResetBitPointer();
    EXPECT_FALSE(bits.AtEnd());
    // The 12 bits occupy 0xAB and the upper half of 0xC0; reading 10 and then 2 leaves four
    // padding bits.
    bits.GetBits(10);
    EXPECT_FALSE(bits.AtEnd());
    bits.GetBits(2);
    EXPECT_FALSE(bits.AtEnd()) << "the unwritten low bits of the last byte remain";
    bits.SkipToByteBoundary();
    EXPECT_TRUE(bits.AtEnd());
    bits.SkipToByteBoundary();  // at a boundary it stays
    EXPECT_EQ(bits.ByteIndex, 2u);
}

TEST(HBitString, ThirtyTwoBitFieldsAcrossByteBoundariesRoundTrip)
{
    std::mt19937 rng(7);
    std::vector<std::pair<uint32_t, unsigned>> fields;
    HBITSTRING bits(8, true);
    for (int i = 0; i < 2000; ++i) {
        const unsigned count = rng() % 33;
        const uint32_t value = count == 32 ? rng() : rng() & ((1u << count) - 1);
        fields.emplace_back(value, count);
        // The bits above count are set on purpose: 101 in 3 bits is passed as 0xFFFFFFFD. Width 32
        // is kept apart because shifting by 32 is undefined.
        ASSERT_TRUE(bits.AppendBits(value | (count < 32 ? ~0u << count : 0), count)) << "bits above count are ignored";
    }
    bits.ResetBitPointer();
    for (const auto& [value, count] : fields)
        ASSERT_EQ(bits.GetBits(count), value);
    EXPECT_FALSE(bits.Overrun);
    // At most 7 padding bits can follow the last field, so an 8-bit read fails whatever the total.
    EXPECT_EQ(bits.GetBits(8), 0xFFFFFFFFu);
}

TEST(HBitString, ClearEmptiesTheStringAndFieldsAreAtMost32Bits)
{
    HBITSTRING bits(4, true);
    ASSERT_TRUE(bits.AppendBits(0x3FF, 10));
    EXPECT_TRUE(bits.Clear());
    EXPECT_EQ(bits.Length, 0u);
    EXPECT_EQ(bits.ByteIndex, 0u);
    EXPECT_TRUE(bits.AppendBits(1, 1));
    // The first byte held 0xFF before Clear; 0x80 shows that no old bit shines through.
    EXPECT_EQ(Bytes(bits), (std::vector<uint8_t>{0x80}));

    HBITSTRING copy(bits);  // a bit string is a value, like its base
    EXPECT_EQ(Bytes(copy), Bytes(bits));
    EXPECT_FALSE(bits.AppendBits(5, 40)) << "fields are at most 32 bits";
}

}  // namespace
