#include "devcomm/Group4Encoder.h"

#include <gtest/gtest.h>

#include <string>

#include "devcomm/ImageCodecs.h"
#include "devcomm/TiffImage.h"
#include "ImageTestSupport.h"

using namespace imagetest;

namespace {

std::string BitText(const HSTRING& s)
{
    std::string bits;
    for (uint32_t i = 0; i < s.Length; ++i)
        for (int b = 7; b >= 0; --b)
            bits += ((s.Buffer[i] >> b) & 1) ? '1' : '0';
    return bits;
}

const std::string kEofb = "000000000001000000000001";

// Codes a picture of 0x00/0xFF pixels (width a multiple of 8) and reads it back
// through libtiff's fax decoder; the result must be the same picture.
void ExpectLibtiffReadsBack(const Bytes& picture, int width, int height, const char* name)
{
    HSTRING pixels(0, true);
    Fill(&pixels, picture);
    HSTRING file(0, true);
    ASSERT_TRUE(EncodeTiff(&file, &pixels, width, height, false, true, "", false, 128)) << name;
    HSTRING out(0, true);
    int w, h, bits, compression;
    ASSERT_TRUE(ReadTiffImage(&file, &out, &w, &h, &bits, &compression, nullptr)) << name;
    EXPECT_EQ(compression, 4) << name;
    EXPECT_EQ(w, width) << name;
    EXPECT_EQ(h, height) << name;
    EXPECT_TRUE(Contents(out) == picture) << name;
}

}  // namespace

TEST(Group4Encoder, AllWhiteLinesAreOneVerticalCodeEach)
{
    const Bytes rows(2, 0x00);  // 8 x 2, white
    HSTRING out(0, true);
    ASSERT_TRUE(G4Encode(rows.data(), 2, 8, 2, &out));
    EXPECT_EQ(Contents(out), (Bytes{0xC0, 0x04, 0x00, 0x40}));
    EXPECT_EQ(BitText(out).substr(0, 26), "11" + kEofb);
}

TEST(Group4Encoder, RepeatedLineIsVerticalCodesOnly)
{
    // 16 wide, changes at 3, 5 and 12 on both lines.
    const Bytes rows = {0x18, 0x0F, 0x18, 0x0F};
    HSTRING out(0, true);
    ASSERT_TRUE(G4Encode(rows.data(), 4, 16, 2, &out));
    const std::string bits = BitText(out);
    // Line 1 is coded against white; line 2 repeats it: four V0 codes (three
    // changes and the end).
    const size_t eofb = bits.rfind(kEofb);
    ASSERT_NE(eofb, std::string::npos);
    EXPECT_EQ(bits.substr(eofb - 4, 4), "1111");
    EXPECT_EQ(bits.find_first_not_of('0', eofb + kEofb.size()), std::string::npos);
}

TEST(Group4Encoder, LongBlackRunUsesBothMakeUpCodes)
{
    // 3008 wide: 3000 black then 8 white.
    Bytes rows(376, 0xFF);
    rows[375] = 0x00;
    HSTRING out(0, true);
    ASSERT_TRUE(G4Encode(rows.data(), unsigned(rows.size()), 3008, 1, &out));
    const std::string expected = std::string("001") + "00110101"  // horizontal, white 0
                                 + "000000011111"                 // make-up 2560
                                 + "000000110100"                 // black make-up 384
                                 + "000000101000"                 // black terminating 56
                                 + "1"                            // V0 at the end of the line
                                 + kEofb;
    EXPECT_EQ(BitText(out).substr(0, expected.size()), expected);
}

TEST(Group4Encoder, RefusesWidthsAndShortInput)
{
    const Bytes rows(16, 0);
    HSTRING out(0, true);
    EXPECT_FALSE(G4Encode(rows.data(), 16, 12, 1, &out));
    EXPECT_FALSE(G4Encode(rows.data(), 16, 0, 1, &out));
    EXPECT_FALSE(G4Encode(rows.data(), 15, 16, 8, &out));
    EXPECT_TRUE(G4Encode(rows.data(), 16, 16, 8, &out));
}

TEST(Group4Encoder, WorstCasePicturesGrowTheOutputAndDecodeBack)
{
    // A checkerboard of single pixels and noise code to more bytes than the
    // rows themselves: the output must grow, never overrun.
    struct Case {
        const char* name;
        Bytes picture;
        int width, height;
    } cases[] = {
        {"checkerboard 1", Checkerboard(640, 480, 1), 640, 480},
        {"checkerboard 3", Checkerboard(256, 64, 3), 256, 64},
        {"noise 50%", BinaryNoise(640, 200, 11, 50), 640, 200},
        {"noise 5%", BinaryNoise(1600, 100, 12, 5), 1600, 100},
        {"noise 95%", BinaryNoise(96, 300, 13, 95), 96, 300},
        {"document", Document(1600, 400), 1600, 400},
        {"all black", Bytes(64 * 8, 0x00), 64, 8},
        {"one column",
         [] {
             Bytes p(8 * 40, 0xFF);
             for (int y = 0; y < 40; ++y)
                 p[size_t(y) * 8 + 7] = 0;
             return p;
         }(),
         8, 40},
    };
    for (const Case& c : cases) {
        HSTRING rows(0, true), pixels(0, true);
        Fill(&pixels, c.picture);
        ASSERT_TRUE(imgcodec::PackBits(&pixels, c.width, c.height, 128, false, &rows));
        HSTRING out(16, true);
        ASSERT_TRUE(G4Encode(rows.Buffer, rows.Length, uint16_t(c.width), uint16_t(c.height), &out)) << c.name;
        if (std::string(c.name) == "checkerboard 1") {
            EXPECT_GT(out.Length, rows.Length) << c.name;
        }
        ExpectLibtiffReadsBack(c.picture, c.width, c.height, c.name);
    }
}

TEST(Group4Encoder, EveryRunLengthOfBothColours)
{
    // Each content row holds a white run and a black run of the same length r,
    // after a white row, so it is coded in horizontal mode: every terminating
    // and make-up code of both colours, and the 2560 code repeated.
    std::vector<int> lengths;
    for (int r = 0; r < 200; ++r)
        lengths.push_back(r);
    for (int r = 200; r <= 5200; r += 37)
        lengths.push_back(r);
    const int width = 2 * 5200 + 16;
    const int height = int(lengths.size()) * 2;
    Bytes picture(size_t(width) * height, 0xFF);
    for (size_t i = 0; i < lengths.size(); ++i) {
        const int r = lengths[i];
        uint8_t* row = picture.data() + (2 * i + 1) * size_t(width);
        for (int x = r; x < 2 * r; ++x)
            row[x] = 0x00;
    }
    ExpectLibtiffReadsBack(picture, width, height, "run lengths");
}
