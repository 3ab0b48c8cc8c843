/*
 * Checks the TDX codec, which stores a gray picture as a run of four-bit codes, against fixed
 * bytes and by coding and decoding in turn. Small helpers build an image from rows of numbers,
 * encode it into a byte vector and read its pixels back, so the tests compare plain vectors.
 * Decoding starts from the data constructor or from Read, encoding from Encode, Compress or Write.
 * Bad input is judged by the exception together with the message box recorded on the way. The file
 * tests also cover the coded body that an image keeps from its source.
 */
#include "imaging/Tdx.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstring>
#include <algorithm>
#include <memory>
#include <random>

#include "framework/CFile.h"
#include "framework/Exceptions.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/WaitCursor.h"
#include "services/MessagePump.h"
#include "tests/imaging/ImagingTestFiles.h"
#include "tests/services/qt/ShellTestMain.h"

namespace {

using Bytes = std::vector<unsigned char>;

COLORREF Gray(int v) { return RGB(BYTE(v), BYTE(v), BYTE(v)); }

// A gray image of the given rows.
std::unique_ptr<CTdx> GrayImage(const std::vector<std::vector<int>>& rows)
{
    auto tdx = std::make_unique<CTdx>();
    // The first row sets the width, so there must be a first row and the others must not be
    // longer. ASSERT_TRUE cannot be used in a function that returns a value.
    EXPECT_TRUE(tdx->CreateGray(CSize(int(rows[0].size()), int(rows.size()))));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            tdx->SetPixel(CPoint(int(x), int(y)), Gray(rows[y][x]));
    return tdx;
}

Bytes Coded(CTdx& tdx)
{
    const CSize size = tdx.GetSize();
    // Two bytes a pixel is room enough: an escaped pixel takes three nibbles, and a lone one is
    // filled up to two bytes. Encode returns the count it wrote, and the vector is cut to that.
    Bytes out(size_t(2) * size.cx * size.cy);
    out.resize(tdx.Encode(out.data(), CRect(0, 0, size.cx, size.cy), 1, nullptr));
    return out;
}

// The pixels row by row from y = 0. The three channels of a gray pixel are equal, so the blue one
// serves as its value.
std::vector<int> Values(const CTdx& tdx)
{
    std::vector<int> v;
    const CSize size = tdx.GetSize();
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            v.push_back(GetBValue(tdx.GetPixel(CPoint(x, y))));
    return v;
}

Bytes FileBytes(const char* header, Bytes body)
{
    // Takes exactly eight characters, four digits of width and four of height, and leaves out the
    // literal's terminating null.
    Bytes b(header, header + 8);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// A nibble from 1 to 7 adds that much to the pixel before, 9 to F subtracts 7 to 1, and 0 repeats
// it. Nibble 8 is the escape: the next two nibbles are the value itself, high one first. The first
// pixel is escaped, and an odd count of nibbles is filled up with an 8. So 10 12 5 becomes 8 0 A,
// then 2 for +2, 9 for -7 and the filler: 80 A2 98.
TEST(Tdx, CodesOfTheWorkedExamples)
{
    struct Case {
        const char* name;
        std::vector<std::vector<int>> rows;
        Bytes body;
    } cases[] = {
        {"one pixel of 200", {{200}}, {0x8C, 0x88}},
        {"10 12 5", {{10, 12, 5}}, {0x80, 0xA2, 0x98}},
        {"+7 and -7 are differences", {{100, 107, 100}}, {0x86, 0x47, 0x98}},
        {"+8 and -8 are escaped", {{100, 108, 100}}, {0x86, 0x48, 0x6C, 0x86, 0x48}},
        {"rows run on", {{50, 51}, {52, 45}}, {0x83, 0x21, 0x19}},
    };
    for (Case& c : cases) {
        auto tdx = GrayImage(c.rows);
        // With a width and height given the data is a bare body; passing 0, 0 makes the
        // constructor take the size from the eight-digit header.
        EXPECT_EQ(Coded(*tdx), c.body) << c.name;
        // And back through the data constructor, body alone.
        CTdx back(c.body.data(), UINT(c.body.size()), int(c.rows[0].size()), int(c.rows.size()), FALSE);
        EXPECT_EQ(Values(back), Values(*tdx)) << c.name;
    }
}

TEST(Tdx, FileHeaderAndDifferencesWrapModulo256)
{
    // 0 then -1 wraps to 255, then +1 back to 0.
    const Bytes file = FileBytes("00030001", {0x80, 0x0F, 0x18});
    CTdx tdx(file.data(), UINT(file.size()), 0, 0, FALSE);
    EXPECT_EQ(tdx.GetSize(), CSize(3, 1));
    EXPECT_EQ(Values(tdx), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(tdx.Body(), (Bytes{0x80, 0x0F, 0x18}));
    EXPECT_TRUE(tdx.IsKindOf(ORV_RUNTIME_CLASS(CTdx)));
    EXPECT_TRUE(tdx.IsKindOf(ORV_RUNTIME_CLASS(CDib)));
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CTdx"));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsKindOf(ORV_RUNTIME_CLASS(CTdx)));
}

TEST(Tdx, CorruptDataIsReportedAndStops)
{
    // The slash is the character just below '0', so it probes the edge of the digit check. In the
    // body case 80 0F yields the pixels 0 and 255 and then runs out with the third still to come.
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    } cases[] = {
        {"width 4097", FileBytes("40970001", {0x80, 0x08}), "Corrupt TDX file header"},
        {"width 0", FileBytes("00000001", {0x80, 0x08}), "Corrupt TDX file header"},
        {"height 4097", FileBytes("00014097", {0x80, 0x08}), "Corrupt TDX file header"},
        {"not digits", FileBytes("00/10001", {0x80, 0x08}), "Corrupt TDX file header"},
        {"shorter than the header", Bytes{'0', '0', '0', '1'}, "Corrupt TDX file header"},
        {"body ends before a pixel", FileBytes("00030001", {0x80, 0x0F}), "Corrupt TDX file"},
        {"no body", FileBytes("00010001", {}), "Corrupt TDX file"},
    };
    for (Case& c : cases) {
        MessageBoxRecorder boxes;
        EXPECT_THROW(CTdx(c.file.data(), UINT(c.file.size()), 0, 0, FALSE), CUserException) << c.name;
        EXPECT_EQ(boxes.Texts(), std::vector<CString>{CString(c.message)}) << c.name;
    }
}

TEST(Tdx, DecodingShowsTheWaitCursorUntilItEndsEitherWay)
{
    // Seen from the pump the progress window calls as its gauge moves, one row a percent.
    std::vector<int> counts;
    const auto previous = SetMessagePump([&] { counts.push_back(GetWaitCursorCount()); });
    Bytes whole(51, 0x00);  // 1 x 100: an escape to 0, then 99 codes of no change
    whole[0] = 0x80;
    // 26 bytes are 52 nibbles: three for the first pixel and 49 differences, so 50 rows are
    // decoded before the data runs out.
    Bytes cut(whole.begin(), whole.begin() + 26);  // ends before the 51st pixel
    struct Case {
        const char* name;
        Bytes file;
        bool fails;
    } cases[] = {{"whole", FileBytes("00010100", whole), false}, {"cut", FileBytes("00010100", cut), true}};
    for (Case& c : cases) {
        counts.clear();
        MessageBoxRecorder boxes;
        if (c.fails)
            EXPECT_THROW(CTdx(c.file.data(), UINT(c.file.size()), 0, 0, TRUE), CUserException) << c.name;
        else
            CTdx(c.file.data(), UINT(c.file.size()), 0, 0, TRUE);
        // Without this lower bound the all_of below would pass on an empty list.
        ASSERT_GE(counts.size(), 50u) << c.name;
        EXPECT_TRUE(std::all_of(counts.begin(), counts.end(), [](int n) { return n == 1; })) << c.name;
        EXPECT_EQ(GetWaitCursorCount(), 0) << c.name;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.name;
    }
    // The pump installed above refers to the local counts, so it must not outlive this function.
    SetMessagePump(previous);
}

TEST(Tdx, BodyEndingInsideAnEscapeLeavesTheRestBlack)
{
    MessageBoxRecorder boxes;
    // In nibbles 8 6 4, 1, 8 F: the last escape has its high half and no low half. Unlike data
    // that ends between two pixels, this ends the decoding quietly and leaves the remaining pixels
    // 0.
    const Bytes body{0x86, 0x41, 0x8F};  // 100, 101, then an escape cut short
    CTdx tdx(body.data(), UINT(body.size()), 4, 1, FALSE);
    EXPECT_EQ(Values(tdx), (std::vector<int>{100, 101, 0, 0}));
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST(Tdx, CompressSamplesARegionAtAStep)
{
    std::vector<std::vector<int>> rows(5, std::vector<int>(5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            rows[y][x] = y * 50 + x * 3;
    auto tdx = GrayImage(rows);
    Bytes out(2 * 5 * 5);
    // Step 2 over five columns takes 0, 2 and 4, and likewise for the rows, so the result must
    // equal the code of a 3 x 3 image.
    out.resize(tdx->Compress(out.data(), CRect(0, 0, 5, 5), 2, nullptr));
    std::vector<std::vector<int>> sampled(3, std::vector<int>(3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            sampled[y][x] = rows[2 * y][2 * x];
    EXPECT_EQ(out, Coded(*GrayImage(sampled)));
    EXPECT_TRUE(tdx->Body().empty()) << "a part image is not cached";

    // A region away from the origin.
    Bytes part(2 * 3 * 2);
    // The right and bottom edges lie outside the region: columns 1 to 3 and rows 2 to 3.
    part.resize(tdx->Compress(part.data(), CRect(1, 2, 4, 4), 1, nullptr));
    EXPECT_EQ(part, Coded(*GrayImage({{rows[2][1], rows[2][2], rows[2][3]}, {rows[3][1], rows[3][2], rows[3][3]}})));
}

std::unique_ptr<CTdx> RandomImage(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::vector<int>> rows(height, std::vector<int>(width));
    int v = 128;
    // Steps of -7 to 7 fit one nibble, while a jump beyond that needs an escape, so the images
    // exercise both forms.
    for (auto& row : rows)
        for (int& p : row) {
            // Mostly small steps, sometimes a jump, as in a real picture.
            v = random() % 8 == 0 ? int(random() % 256) : std::clamp(v + int(random() % 15) - 7, 0, 255);
            p = v;
        }
    return GrayImage(rows);
}

void WriteTdx(CTdx& tdx, const std::string& path)
{
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    ASSERT_TRUE(tdx.Write(&file));
    file.Close();
}

void ReadTdx(CTdx& tdx, const std::string& path)
{
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    tdx.Read(&file);
}

TEST(Tdx, FileRoundTripAndTheCachedBody)
{
    MessageBoxRecorder boxes;
    auto image = RandomImage(37, 23, 7);
    const std::string path = TestPath("round.tdx"), again = TestPath("again.tdx");
    WriteTdx(*image, path);
    const Bytes file = ReadBytes(path);
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "00370023");

    CTdx read;
    ReadTdx(read, path);
    EXPECT_EQ(Values(read), Values(*image));

    // Compress of the whole image gives the file's body.
    Bytes out(2 * 37 * 23);
    out.resize(read.Compress(out.data(), CRect(0, 0, 37, 23), 1, nullptr));
    EXPECT_EQ(out, Bytes(file.begin() + 8, file.end()));
    // The resize above cut the vector to the coded length; it needs its full size again before
    // Compress writes through data().
    out.assign(2 * 37 * 23, 0);
    out.resize(image->Compress(out.data(), CRect(0, 0, 37, 23), 1, nullptr));
    EXPECT_EQ(out, Bytes(file.begin() + 8, file.end()));

    // Opened, shown (the view clears the change flag) and saved: the same bytes.
    read.m_bBitsChanged = FALSE;
    WriteTdx(read, again);
    EXPECT_EQ(ReadBytes(again), file);
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST(Tdx, TrailingBytesOfAFileStayOutOfTheCallersBlock)
{
    const Bytes file = FileBytes("00020002", {0x8C, 0x81, 0x11, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
    CTdx tdx(file.data(), UINT(file.size()), 0, 0, FALSE);
    EXPECT_EQ(Values(tdx), (std::vector<int>{200, 201, 202, 203}));
    // A block for four pixels is 8 bytes, while the file's body has 10, of which the first three
    // code the image. The 4 extra bytes keep an overrun inside the vector, where the 0x55 fill
    // would show it.
    Bytes out(2 * 2 * 2 + 4, 0x55);
    const UINT n = tdx.Compress(out.data(), CRect(0, 0, 2, 2), 1, nullptr);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(out[3], 0x55);
}

TEST(Tdx, ConversionOfAnyImage)
{
    // A colour image not taken as gray converts through the gray formula.
    std::vector<BYTE> header(40, 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
    h->biSize = 40, h->biWidth = 3, h->biHeight = 1, h->biPlanes = 1, h->biBitCount = 24;
    CDib colour;
    ASSERT_TRUE(colour.Create(h, nullptr));
    colour.SetPixel(CPoint(0, 0), RGB(0, 255, 0));
    colour.SetPixel(CPoint(1, 0), RGB(255, 0, 0));
    colour.SetPixel(CPoint(2, 0), RGB(9, 9, 9));
    colour.m_bGray = FALSE;
    CTdx gray(&colour);
    // The channels weigh differently: a plain average would give 85 for both the green and the red
    // pixel. Equal channels such as 9, 9, 9 keep their value.
    EXPECT_EQ(Values(gray), (std::vector<int>{207, 45, 9}));
    EXPECT_EQ(Coded(gray), Coded(*GrayImage({{207, 45, 9}})));
}

TEST(Tdx, TheSlotNothingCallsAnswers1024)
{
    CTdx tdx;
    for (int argument : {0, -1, 4096})
        EXPECT_EQ(tdx.ReservedSlot(argument), 1024u);
}

TEST(Tdx, EncodeIsBoundedAndDecodesBack)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        auto image = RandomImage(int(seed * 17), int(seed * 5 + 1), seed);
        const Bytes body = Coded(*image);
        const CSize size = image->GetSize();
        // At worst each pixel is an escape of three nibbles, rounded up to a whole byte: 17 x 6 =
        // 102 pixels in the first image allow 153 bytes.
        EXPECT_LE(body.size(), (3u * size.cx * size.cy + 1) / 2);
        CTdx back(body.data(), UINT(body.size()), size.cx, size.cy, FALSE);
        EXPECT_EQ(Values(back), Values(*image));
    }
}

}  // namespace
