#include "devcomm/Group4Encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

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
        ASSERT_TRUE(image_codec::PackBits(&pixels, c.width, c.height, 128, false, &rows));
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

namespace {

// Packed rows (1 for black) of a picture given pixel by pixel.
template <typename Black>
Bytes PackedRows(int width, int height, Black black)
{
    Bytes rows(size_t(width / 8) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (black(x, y)) rows[size_t(y) * (width / 8) + x / 8] |= uint8_t(0x80 >> (x % 8));
    return rows;
}

// Runs of random lengths and colours across byte and word boundaries; lines that
// repeat the one above, shifted by up to four pixels, or start anew.
Bytes RandomRuns(int width, int height, unsigned seed, unsigned longest)
{
    std::mt19937 rng(seed);
    std::vector<std::vector<bool>> lines;
    for (int y = 0; y < height; ++y) {
        std::vector<bool> line(size_t(width), false);
        const unsigned how = rng() % 4;
        if (y > 0 && how < 3) {
            const int shift = int(rng() % 9) - 4;
            for (int x = 0; x < width; ++x)
                line[size_t(x)] = lines.back()[size_t(std::clamp(x + shift, 0, width - 1))];
        } else {
            bool colour = rng() % 2;
            for (int x = 0; x < width;) {
                const int run = 1 + int(rng() % longest);
                for (int k = 0; k < run && x < width; ++k)
                    line[size_t(x++)] = colour;
                colour = !colour;
            }
        }
        lines.push_back(line);
    }
    return PackedRows(width, height, [&](int x, int y) { return bool(lines[size_t(y)][size_t(x)]); });
}

}  // namespace

TEST(Group4Encoder, StreamsStayAsRecorded)
{
    // The codes the encoder wrote when these digests were taken: a faster search
    // for changing elements must find the same ones and write the same bits.
    struct Case {
        const char* name;
        int width, height;
        Bytes rows;
    };
    std::mt19937 rng(17);
    auto bytes = [&](size_t n, unsigned blackPercent) {
        Bytes b(n);
        for (auto& c : b)
            for (int bit = 0; bit < 8; ++bit)
                c = uint8_t(c << 1 | (rng() % 100 < blackPercent));
        return b;
    };
    auto rawBytes = [&](size_t n) {
        Bytes b(n);
        for (auto& c : b)
            c = uint8_t(rng());
        return b;
    };
    auto packed = [](const Bytes& picture, int width, int height) {
        HSTRING pixels(0, true), rows(0, true);
        Fill(&pixels, picture);
        EXPECT_TRUE(image_codec::PackBits(&pixels, width, height, 128, false, &rows));
        return Contents(rows);
    };
    const Case cases[] = {
        {"white 8 x 1", 8, 1, Bytes(1, 0x00)},
        {"black 8 x 3", 8, 3, Bytes(3, 0xFF)},
        {"white 1600 x 20", 1600, 20, Bytes(200 * 20, 0x00)},
        {"black 3008 x 4", 3008, 4, Bytes(376 * 4, 0xFF)},
        {"random bytes 16 x 50", 16, 50, rawBytes(2 * 50)},
        {"random bytes 24 x 40", 24, 40, rawBytes(3 * 40)},
        {"random bytes 72 x 30", 72, 30, rawBytes(9 * 30)},
        {"random bytes 640 x 60", 640, 60, rawBytes(80 * 60)},
        {"sparse 1608 x 40", 1608, 40, bytes(201 * 40, 3)},
        {"dense 1600 x 40", 1600, 40, bytes(200 * 40, 97)},
        {"runs up to 20, 56 x 80", 56, 80, RandomRuns(56, 80, 1, 20)},
        {"runs up to 100, 640 x 120", 640, 120, RandomRuns(640, 120, 2, 100)},
        {"runs up to 3000, 5216 x 40", 5216, 40, RandomRuns(5216, 40, 3, 3000)},
        {"runs up to 70, 1600 x 100", 1600, 100, RandomRuns(1600, 100, 4, 70)},
        {"checkerboard 1", 64, 16, packed(Checkerboard(64, 16, 1), 64, 16)},
        {"checkerboard 5", 200, 50, packed(Checkerboard(200, 50, 5), 200, 50)},
        {"stripes", 128, 8, PackedRows(128, 8, [](int x, int) { return x % 5 < 2; })},
        {"edge columns", 64, 8, PackedRows(64, 8, [](int x, int) { return x == 0 || x == 63; })},
        {"document 1600 x 200", 1600, 200, packed(Document(1600, 200), 1600, 200)},
    };
    const uint64_t recorded[] = {
        0x052f22aa916b8d9dull, 0x971f12ac10a7e561ull, 0x8079ba5bac959ac8ull, 0x6db31eb74a75b6a9ull,
        0xc23fbc2f927fc231ull, 0x491d9f9a4fdf5d5dull, 0xdfdb856d6c232531ull, 0x1cacce0e45aec963ull,
        0x2b84c5a15fdabd84ull, 0x75af9aaf0f4657dcull, 0x1b4e9576106b8d46ull, 0x299b01300158832dull,
        0xdc99253b78af95bbull, 0x32b2a0348b83fb24ull, 0xd9e0d7b102b3decbull, 0x211c93874db0ccedull,
        0xcb6a4bb07fd8f8faull, 0xd61d53df81573f4bull, 0x442cde9ed9c6c147ull,
    };
    ASSERT_EQ(std::size(recorded), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        HSTRING out(16, true);
        ASSERT_TRUE(G4Encode(c.rows.data(), unsigned(c.rows.size()), uint16_t(c.width), uint16_t(c.height), &out))
            << c.name;
        uint64_t h = 14695981039346656037ull;
        for (uint8_t b : Contents(out))
            h = (h ^ b) * 1099511628211ull;
        EXPECT_EQ(h, recorded[i]) << c.name;
    }
}
