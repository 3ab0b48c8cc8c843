/*
 * Checks the DIB class by building BMP files in memory, writing them to a temporary folder,
 * reading them back and comparing pixels against a formula or against what Qt, ImageMagick and
 * Pillow see in the same file. The builders and the expected-colour helpers share one pattern, so
 * a change to the pattern or the colour table moves both sides together. Reading and writing go
 * through two small helpers, and a message box recorder is set up before a read or save whose
 * messages matter. Later tests work on headers in memory, for single pixels, channel masks, copies
 * and device pixels, then on archives and a full disk.
 */
#include "imaging/Dib.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMimeData>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/Exceptions.h"
#include "framework/qt/MessageBox.h"
#include "tests/imaging/BmpLayouts.h"
#include "tests/imaging/ImagingTestFiles.h"
#include "tests/services/qt/ShellTestMain.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Appends the bytes of v as they lie in memory, so the little-endian fields of a BMP come out
// right on a little-endian host. Naming the type at the call, as in Put<WORD>(b, 1), fixes how
// many bytes a field takes.
template <typename T>
void Put(Bytes& b, T v)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    b.insert(b.end(), p, p + sizeof v);
}

// The colour of pixel (x, y) in the hand-built fixtures: a palette index for
// paletted depths, else a colour.
unsigned PatternIndex(int x, int y, int bits) { return unsigned(x * 3 + y * 5) % (1u << bits); }
// The casts wrap at 256, so larger pictures stay in range: x = 7 gives red 280, stored as 24.
COLORREF PatternColour(int x, int y) { return RGB(BYTE(x * 40), BYTE(y * 60), BYTE(x * 7 + y * 11)); }
// RGBQUAD starts with blue, so entry 1 is blue 242, green 37, red 17. Since 37 is odd, i * 37
// takes a different value modulo 256 for each i below 256; a wrong index therefore shows up as a
// wrong colour.
RGBQUAD TableEntry(unsigned i) { return RGBQUAD{BYTE(255 - i * 13), BYTE(i * 37), BYTE(i * 17), 0}; }

// A BMP file written byte by byte, the way other programs lay it out.
Bytes BuildBmp(int width, int height, int bits, bool topDown, DWORD clrUsed = 0)
{
    // Zero in the header's colours-used field means a full table, hence 256 entries at 8 bits with
    // clrUsed 0 but 16 with clrUsed 16. At 24 bits there is no table.
    const unsigned entries = bits <= 8 ? (clrUsed ? clrUsed : 1u << bits) : 0;
    // Rows are padded: 33 pixels at 1 bit fill 5 bytes and take 8.
    const UINT rowBytes = DibRowBytes(width, bits);
    Bytes pixels(size_t(rowBytes) * height, 0);
    for (int y = 0; y < height; ++y) {
        // Bottom-up files store picture row 0 last, so with height 7 it lands at stored row 6.
        BYTE* row = pixels.data() + size_t(topDown ? y : height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            if (bits == 24) {
                const COLORREF c = PatternColour(x, y);
                // 24-bit pixels are stored blue first.
                row[3 * x] = GetBValue(c), row[3 * x + 1] = GetGValue(c), row[3 * x + 2] = GetRValue(c);
            } else {
                // Keeps the index inside a shortened table; with a full table the modulo changes
                // nothing.
                const unsigned i = PatternIndex(x, y, bits) % entries;
                const int perByte = 8 / bits;
                // The leftmost pixel takes the highest bits. At 4 bits x = 0 shifts by 4 and x = 1
                // by 0; at 1 bit x = 0 shifts by 7. The OR works because the buffer starts as
                // zeros.
                row[x / perByte] |= BYTE(i << (bits * (perByte - 1 - x % perByte)));
            }
        }
    }
    Bytes b;
    // File header, info header and table come before the pixels: 54 bytes at 24 bits, 1078 with
    // 256 entries, 118 with 16.
    const UINT offset = 14 + 40 + entries * 4;
    Put<WORD>(b, 0x4D42);
    Put<DWORD>(b, offset + UINT(pixels.size()));
    Put<DWORD>(b, 0);
    Put<DWORD>(b, offset);
    Put<DWORD>(b, 40);
    Put<int32_t>(b, width);
    // A negative height is how the header marks top-down rows.
    Put<int32_t>(b, topDown ? -height : height);
    Put<WORD>(b, 1);
    Put<WORD>(b, WORD(bits));
    Put<DWORD>(b, BI_RGB);
    Put<DWORD>(b, UINT(pixels.size()));
    Put<int32_t>(b, 2835);
    Put<int32_t>(b, 2835);
    Put<DWORD>(b, clrUsed);
    Put<DWORD>(b, 0);
    for (unsigned i = 0; i < entries; ++i)
        Put(b, TableEntry(i));
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// The colour a reader should report for a pixel of BuildBmp. The entries argument has to match the
// table the file was built with, as it takes part in the modulo; at 24 bits it is not used, so 0
// is fine there.
COLORREF Expected(int x, int y, int bits, unsigned entries)
{
    if (bits == 24) return PatternColour(x, y);
    const RGBQUAD q = TableEntry(PatternIndex(x, y, bits) % entries);
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Repacks Qt's pixel, which has red in the higher bits, as a COLORREF, which has red in the lowest
// byte, so the two can be compared directly.
COLORREF FromQt(const QImage& image, int x, int y)
{
    const QRgb c = image.pixel(x, y);
    return RGB(BYTE(qRed(c)), BYTE(qGreen(c)), BYTE(qBlue(c)));
}

// A failed ASSERT here returns from this helper only, so the calling test carries on with the
// image as it was. Exceptions from Read pass through, which the tests of refused files depend on.
void ReadDib(CDib& dib, const std::string& path)
{
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    dib.Read(&file);
}

void WriteDib(CDib& dib, const std::string& path)
{
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    ASSERT_TRUE(dib.Write(&file));
    // Closed before returning because callers hand the path straight to other readers.
    file.Close();
}

// Returns what the command prints on standard output, as raw bytes that may include zeros. The
// exit status is dropped and a pipe that won't open gives an empty string, so callers notice a
// failed tool by checking the length or content.
std::string Shell(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// One parameter set for BmpShapes: picture size, bits per pixel and row order.
struct Shape {
    int width, height, bits;
    bool topDown;
};

class BmpShapes : public ::testing::TestWithParam<Shape> {};

// Every depth, both row orders, widths that need row padding: our reader, Qt's
// reader and the pattern agree on every pixel, and what we write back is read
// the same by Qt and ImageMagick.
TEST_P(BmpShapes, ReadByUsAndQtAndWrittenBackForOutsideReaders)
{
    const Shape s = GetParam();
    // Depth, row order and width go into the name, as in 1bu33, so the shapes listed below don't
    // overwrite each other's files.
    const std::string name = std::to_string(s.bits) + (s.topDown ? "td" : "bu") + std::to_string(s.width);
    const std::string in = TestPath(name + ".bmp"), out = TestPath(name + "_out.bmp");
    WriteBytes(in, BuildBmp(s.width, s.height, s.bits, s.topDown));

    // Lives until the end of the test, so the check on the last line covers both reads and the
    // write.
    MessageBoxRecorder boxes;
    CDib dib;
    ReadDib(dib, in);
    ASSERT_EQ(dib.GetSize(), CSize(s.width, s.height));
    QImage qt(QString::fromStdString(in));
    ASSERT_FALSE(qt.isNull());
    // Same table length as BuildBmp uses when clrUsed is 0.
    const unsigned entries = s.bits <= 8 ? 1u << s.bits : 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            ASSERT_EQ(dib.GetPixel(CPoint(x, y)), Expected(x, y, s.bits, entries)) << x << "," << y;
            ASSERT_EQ(FromQt(qt, x, y), Expected(x, y, s.bits, entries)) << x << "," << y;
        }

    WriteDib(dib, out);
    const Bytes written = ReadBytes(out);
    DWORD sizeField;
    // The size field follows the two signature bytes, so it sits at an unaligned offset and is
    // copied out rather than read through a cast pointer.
    std::memcpy(&sizeField, written.data() + 2, 4);
    EXPECT_EQ(sizeField, written.size());
    QImage back(QString::fromStdString(out));
    ASSERT_FALSE(back.isNull());
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            ASSERT_EQ(FromQt(back, x, y), Expected(x, y, s.bits, entries)) << x << "," << y;
    // Standard error is merged in, so even a warning from ImageMagick about the written file makes
    // this comparison fail.
    EXPECT_EQ(Shell("identify -format '%w %h' '" + out + "' 2>&1"),
              std::to_string(s.width) + " " + std::to_string(s.height));
    // Here standard error is discarded instead, since text mixed into the raw pixels would spoil
    // them. The dump has three bytes a pixel, top row first and without padding: 33 by 7 gives 693
    // bytes.
    const std::string rgb = Shell("convert '" + out + "' -depth 8 rgb:- 2>/dev/null");
    ASSERT_EQ(rgb.size(), size_t(s.width) * s.height * 3);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const auto* p = reinterpret_cast<const BYTE*>(rgb.data()) + (size_t(y) * s.width + x) * 3;
            ASSERT_EQ(RGB(p[0], p[1], p[2]), Expected(x, y, s.bits, entries)) << x << "," << y;
        }
    CDib again;
    ReadDib(again, out);
    EXPECT_EQ(again.ImageBytes(), dib.ImageBytes());
    // Compares the stored bytes, not just the colours, so table indices and row padding have to
    // survive the round trip too.
    EXPECT_EQ(std::memcmp(again.Bits(), dib.Bits(), dib.ImageBytes()), 0);
    EXPECT_TRUE(boxes.Calls().empty());
}

// None of these widths fills its row exactly: 13 pixels at 4 bits need 7 bytes of 8, 10 at 8 bits
// need 10 of 12, and 7 at 24 bits need 21 of 24.
INSTANTIATE_TEST_SUITE_P(Depths, BmpShapes,
                         ::testing::Values(Shape{33, 7, 1, false}, Shape{33, 7, 1, true}, Shape{13, 5, 4, false},
                                           Shape{13, 5, 4, true}, Shape{10, 6, 8, false}, Shape{10, 6, 8, true},
                                           Shape{7, 4, 24, false}, Shape{7, 4, 24, true}));

// Files that ImageMagick writes are read as ImageMagick itself reads them.
TEST(Dib, ReadsImageMagickFiles)
{
    // The options steer ImageMagick towards a kind of pixel storage; the name is the file to write
    // and the label in failures.
    struct Case {
        const char* options;
        const char* name;
    } cases[] = {
        {"-type TrueColor", "im24.bmp"},
        {"-colorspace Gray -type Grayscale", "im8.bmp"},
        {"-colors 16 -type Palette", "im_pal.bmp"},
        {"-monochrome", "im1.bmp"},
    };
    for (const Case& c : cases) {
        const std::string path = TestPath(c.name);
        // The BMP3: prefix asks for the older header form without channel masks, whatever the file
        // is called.
        Shell(std::string("convert -size 37x11 gradient:red-blue ") + c.options + " 'BMP3:" + path + "' 2>&1");
        const std::string rgb = Shell("convert '" + path + "' -depth 8 rgb:- 2>/dev/null");
        // Also catches a convert that failed or isn't installed, since the dump would then be
        // empty. It has to come before the pixel loop, which indexes the dump unchecked.
        ASSERT_EQ(rgb.size(), 37u * 11 * 3) << c.name;
        MessageBoxRecorder boxes;
        CDib dib;
        ReadDib(dib, path);
        ASSERT_EQ(dib.GetSize(), CSize(37, 11)) << c.name;
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 37; ++x) {
                const auto* p = reinterpret_cast<const BYTE*>(rgb.data()) + (size_t(y) * 37 + x) * 3;
                ASSERT_EQ(dib.GetPixel(CPoint(x, y)), RGB(p[0], p[1], p[2])) << c.name << " " << x << "," << y;
            }
    }
}

// A 16- or 32-bit BMP with every pixel value different: with masks, the three
// follow a plain header (or lie inside a V5 header of 124 bytes).
Bytes BuildDirectBmp(int width, int height, int bits, const DWORD* masks, bool topDown, bool v5 = false)
{
    const UINT rowBytes = DibRowBytes(width, bits);
    Bytes pixels(size_t(rowBytes) * height, 0);
    for (int y = 0; y < height; ++y) {
        BYTE* row = pixels.data() + size_t(topDown ? y : height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps, and the copy below keeps only the low bytes the depth
            // needs. Pixel (0, 0) at 32 bits is 977 >> 3 = 122, stored as 7A 00 00 00, which is
            // blue 122 without masks. Other pixels put non-zero bits in the byte that holds no
            // colour, so a reader has to ignore it.
            const uint32_t v = uint32_t(x * 2654435761u + y * 40503u + 977u) >> (bits == 16 ? 11 : 3);
            std::memcpy(row + x * (bits / 8), &v, size_t(bits / 8));
        }
    }
    const UINT headerSize = v5 ? 124 : 40;
    // Only the 40-byte header has its masks after it, moving the pixels to 66. In a V5 header they
    // are fields of the header itself, at the same file position 54, and the pixels start at 138.
    const UINT extra = masks && !v5 ? 12 : 0;
    const UINT offset = 14 + headerSize + extra;
    Bytes b;
    Put<WORD>(b, 0x4D42);
    Put<DWORD>(b, offset + UINT(pixels.size()));
    Put<DWORD>(b, 0);
    Put<DWORD>(b, offset);
    Put<DWORD>(b, headerSize);
    Put<int32_t>(b, width);
    Put<int32_t>(b, topDown ? -height : height);
    Put<WORD>(b, 1);
    Put<WORD>(b, WORD(bits));
    Put<DWORD>(b, masks ? BI_BITFIELDS : BI_RGB);
    Put<DWORD>(b, UINT(pixels.size()));
    Put<int32_t>(b, 2835);
    Put<int32_t>(b, 2835);
    Put<DWORD>(b, 0);
    Put<DWORD>(b, 0);
    if (masks)
        for (int i = 0; i < 3; ++i)
            Put<DWORD>(b, masks[i]);
    // Counts on the three masks having just been written, so that the alpha mask falls at header
    // offset 52; v5 is therefore to be used with masks. The resize fills the rest of the 124 bytes
    // with zeros.
    if (v5) {
        Put<DWORD>(b, 0);           // alpha mask
        Put<DWORD>(b, 0x73524742);  // sRGB
        b.resize(14 + headerSize, 0);
    }
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// Pixel (x, y) of ImageMagick's reading, as a colour.
COLORREF FromImageMagick(const std::string& rgb, int width, int x, int y)
{
    const auto* p = reinterpret_cast<const BYTE*>(rgb.data()) + (size_t(y) * width + x) * 3;
    return RGB(p[0], p[1], p[2]);
}

// 16- and 32-bit files, plain and with channel masks, in both row orders: our
// reading of every pixel equals ImageMagick's (and Qt's where its 8-bit channels
// leave no rounding to choose); what we write back ImageMagick reads the same.
TEST(Dib, ReadsSixteenAndThirtyTwoBitFiles)
{
    // Masks are listed red, green, blue, the order in which the file stores them.
    const DWORD rgb565[] = {0xF800, 0x07E0, 0x001F};
    // Blue is the highest byte and the lowest byte is unused, so a reader that assumes the plain
    // 32-bit layout gets wrong colours.
    const DWORD bgrx[] = {0x0000FF00, 0x00FF0000, 0xFF000000};
    // A finished file with its label; qtToo says whether Qt's pixels are compared as well.
    struct Case {
        const char* name;
        Bytes bytes;
        bool qtToo;
    } cases[] = {
        {"555", BuildDirectBmp(13, 5, 16, nullptr, false), false},
        {"555 top-down", BuildDirectBmp(13, 5, 16, nullptr, true), false},
        {"565 masks", BuildDirectBmp(9, 4, 16, rgb565, false), false},
        {"565 masks top-down", BuildDirectBmp(9, 4, 16, rgb565, true), false},
        {"565 in a V5 header", BuildDirectBmp(7, 3, 16, rgb565, false, true), false},
        {"32 plain", BuildDirectBmp(11, 6, 32, nullptr, false), true},
        {"32 plain top-down", BuildDirectBmp(11, 6, 32, nullptr, true), true},
        {"32 masks BGRX", BuildDirectBmp(5, 7, 32, bgrx, false), true},
    };
    for (const Case& c : cases) {
        const std::string in = TestPath("direct.bmp"), out = TestPath("direct_out.bmp");
        WriteBytes(in, c.bytes);
        int width = 0, height = 0;
        // Width and height are taken from the file itself, at 14 + 4 and 14 + 8, so the table of
        // cases needn't repeat them. Top-down files hold a negative height, hence the abs.
        std::memcpy(&width, c.bytes.data() + 18, 4);
        std::memcpy(&height, c.bytes.data() + 22, 4);
        height = std::abs(height);
        const std::string theirs = Shell("convert '" + in + "' -depth 8 rgb:- 2>/dev/null");
        ASSERT_EQ(theirs.size(), size_t(width) * height * 3) << c.name;

        MessageBoxRecorder boxes;
        CDib dib;
        ReadDib(dib, in);
        ASSERT_EQ(dib.GetSize(), CSize(width, height)) << c.name;
        // Whatever the source depth, the image in memory has 24 bits a pixel, so the file written
        // below is a 24-bit one.
        EXPECT_EQ(dib.BitCount(), 24) << c.name;
        QImage qt(QString::fromStdString(in));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(dib.GetPixel(CPoint(x, y)), FromImageMagick(theirs, width, x, y))
                    << c.name << " " << x << "," << y;
                if (c.qtToo) {
                    ASSERT_EQ(dib.GetPixel(CPoint(x, y)), FromQt(qt, x, y)) << c.name << " " << x << "," << y;
                }
            }
        WriteDib(dib, out);
        // The whole dump is compared at once, so size and pixels must both match the first
        // reading.
        EXPECT_EQ(Shell("convert '" + out + "' -depth 8 rgb:- 2>/dev/null"), theirs) << c.name;
        EXPECT_TRUE(boxes.Calls().empty()) << c.name;
    }
}

// Files that ImageMagick writes at 16 and 32 bits (V5 headers with masks).
TEST(Dib, ReadsImageMagickSixteenAndThirtyTwoBitFiles)
{
    // The last option makes a half-transparent picture. The rgb: dump leaves alpha out, so our
    // reader has to return the colours without blending them.
    for (const char* options : {"-define bmp:subtype=RGB565", "-define bmp:subtype=RGB555",
                                "-alpha set -channel A -evaluate set 50% +channel"}) {
        const std::string path = TestPath("im_direct.bmp");
        // The path is reused on each pass. Without this, a failed convert would leave the previous
        // picture in place and the pass would test that one again.
        std::remove(path.c_str());
        Shell(std::string("convert -size 37x11 gradient:red-blue ") + options + " 'BMP:" + path + "' 2>&1");
        const Bytes bytes = ReadBytes(path);
        ASSERT_GT(bytes.size(), 30u) << options;
        WORD bits;
        // The bit count is at 14 + 14. Checking it makes sure ImageMagick really wrote a
        // direct-colour depth, as otherwise the pass would prove nothing about 16 or 32 bits.
        std::memcpy(&bits, bytes.data() + 28, 2);
        EXPECT_TRUE(bits == 16 || bits == 32) << options;
        const std::string theirs = Shell("convert '" + path + "' -depth 8 rgb:- 2>/dev/null");
        ASSERT_EQ(theirs.size(), 37u * 11 * 3) << options;
        MessageBoxRecorder boxes;
        CDib dib;
        ReadDib(dib, path);
        ASSERT_EQ(dib.GetSize(), CSize(37, 11)) << options;
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 37; ++x)
                ASSERT_EQ(dib.GetPixel(CPoint(x, y)), FromImageMagick(theirs, 37, x, y))
                    << options << " " << x << "," << y;
    }
}

TEST(Dib, ChannelsWidenByRepeatingTheirBits)
{
    // One 555 pixel of red 31, green 1, blue 16, and the masks' checks.
    std::vector<BYTE> header(52, 0);
    // The buffer holds the 40-byte header plus 12 bytes for the three masks, which are filled in
    // further down.
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(header.data());
    h->biSize = 40, h->biWidth = 1, h->biHeight = 1, h->biPlanes = 1, h->biBitCount = 16, h->biCompression = BI_RGB;
    // Low byte first, the value is 0x7C30; the last two bytes pad the row to four. Widening puts
    // the top bits of a channel again below it: 31 gives 248 + 7 = 255, 1 gives 8 + 0 = 8, and 16
    // gives 128 + 4 = 132.
    const BYTE pixel[4] = {BYTE((1 << 5) | 16), BYTE(31 << 2), 0, 0};
    CDib dib;
    ASSERT_TRUE(dib.Create(h, pixel));
    EXPECT_EQ(dib.GetPixel(CPoint(0, 0)), RGB(255, 8, 132));
    // Four-bit channels the same way: 0xF is 255 and 0x6 is 0x66 (outside
    // readers that only shift leave white at 0xF0).
    {
        std::vector<BYTE> h444(52, 0);
        std::memcpy(h444.data(), header.data(), 40);
        auto* hh = reinterpret_cast<BITMAPINFOHEADER*>(h444.data());
        hh->biCompression = BI_BITFIELDS;
        const DWORD masks444[] = {0x0F00, 0x00F0, 0x000F};
        std::memcpy(h444.data() + 40, masks444, 12);
        const BYTE p444[4] = {0x6F, 0x0F, 0, 0};  // red 0xF, green 0x6, blue 0xF
        CDib d;
        ASSERT_TRUE(d.Create(hh, p444));
        EXPECT_EQ(d.GetPixel(CPoint(0, 0)), RGB(255, 0x66, 255));
    }

    // From here the same header is reused, and each case overwrites the masks behind it.
    h->biCompression = BI_BITFIELDS;
    // Three masks in red, green, blue order and whether they should be accepted. Each refused set
    // breaks one rule: 0x0FE0 shares bit 11 with 0xF800, 0x05E0 lacks bit 9, and 0x1F800 reaches
    // bit 16.
    struct MaskCase {
        DWORD masks[3];
        bool valid;
    } masks[] = {
        {{0xF800, 0x07E0, 0x001F}, true},   {{0xF800, 0x0000, 0x001F}, false},  // an empty channel
        {{0xF800, 0x0FE0, 0x001F}, false},                                      // overlapping
        {{0xF000, 0x05E0, 0x001F}, false},                                      // a mask with a hole
        {{0x1F800, 0x07E0, 0x001F}, false},                                     // outside 16 bits
    };
    for (const MaskCase& m : masks) {
        std::memcpy(header.data() + 40, m.masks, 12);
        DibChannelMasks out{};
        EXPECT_EQ(DibChannelMasksOf(h, &out), m.valid) << std::hex << m.masks[0] << " " << m.masks[1];
        MessageBoxRecorder boxes;
        CDib d;
        // Create has to agree with the mask check, so bad masks are refused there as well and not
        // only by the function that reads them.
        EXPECT_EQ(bool(d.Create(h, pixel)), m.valid);
    }
}

// Takes the bytes by value, so the caller's good file stays intact for the next case. The low
// width bytes of value are written with no bounds check; a width of 2 changes the bit count
// without touching the compression field after it.
Bytes WithField(Bytes b, size_t offset, DWORD value, size_t width = 4)
{
    std::memcpy(b.data() + offset, &value, width);
    return b;
}

// Damaged files are refused with the reader's own messages and leave the image empty.
TEST(Dib, CorruptFilesAreRejected)
{
    // 1150 bytes: pixels start at 1078 and take 6 rows of 12. Each damaged copy below departs from
    // this file or from one of the direct-colour files.
    const Bytes good = BuildBmp(10, 6, 8, false);
    Bytes shortBody = good;
    // The size field still says 1150 while only 1130 bytes are left.
    shortBody.resize(good.size() - 20);
    // The size field is lowered with the file so that the file-header check passes and the missing
    // pixels, 30 of 72 bytes, are what gets it refused.
    Bytes fewPixels = WithField(good, 2, DWORD(14 + 40 + 1024 + 30));  // size field agrees, pixels do not
    fewPixels.resize(14 + 40 + 1024 + 30);
    const DWORD rgb565[] = {0xF800, 0x07E0, 0x001F};
    const Bytes direct = BuildDirectBmp(9, 4, 16, rgb565, false);
    const Bytes direct32 = BuildDirectBmp(9, 4, 32, nullptr, false);
    Bytes direct32Short = WithField(direct32, 2, DWORD(direct32.size() - 4));  // size field agrees, pixels do not
    direct32Short.resize(direct32.size() - 4);
    // Keeps 8 of the 12 mask bytes, so the third mask is missing, again with a matching size
    // field.
    Bytes masksCut = WithField(direct, 2, DWORD(14 + 40 + 8));
    masksCut.resize(14 + 40 + 8);
    // The message tells which stage refused the file: one text for the 14-byte file header and its
    // size field, the other for what follows.
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "Corrupt BMP file header"},
        {"13 bytes", Bytes(good.begin(), good.begin() + 13), "Corrupt BMP file header"},
        {"magic", WithField(good, 0, 0x4D41, 2), "Corrupt BMP file header"},
        {"file shorter than its size field", shortBody, "Corrupt BMP file header"},
        {"size field below the file header", WithField(good, 2, 10), "Corrupt BMP file header"},
        {"fewer pixels than the header says", fewPixels, "Corrupt BMP file"},
        {"colours used beyond the depth", WithField(good, 14 + 32, 257), "Corrupt BMP file"},
        {"run-length compressed", WithField(good, 14 + 16, 1), "Corrupt BMP file"},
        {"48 bits", WithField(good, 14 + 14, 48, 2), "Corrupt BMP file"},
        {"bit fields at 8 bits", WithField(good, 14 + 16, BI_BITFIELDS), "Corrupt BMP file"},
        {"no bits", WithField(good, 14 + 14, 0, 2), "Corrupt BMP file"},
        {"width 0", WithField(good, 14 + 4, 0), "Corrupt BMP file"},
        {"height 0", WithField(good, 14 + 8, 0), "Corrupt BMP file"},
        {"huge width", WithField(good, 14 + 4, 0x7FFFFFFF), "Corrupt BMP file"},
        {"header size too small", WithField(good, 14, 12), "Corrupt BMP file"},
        {"overlapping channel masks", WithField(direct, 14 + 40 + 4, 0x0FE0), "Corrupt BMP file"},
        {"channel masks cut off", masksCut, "Corrupt BMP file"},
        {"32-bit pixels cut short", direct32Short, "Corrupt BMP file"},
    };
    for (const Case& c : cases) {
        const std::string path = TestPath("corrupt.bmp");
        WriteBytes(path, c.bytes);
        MessageBoxRecorder boxes;
        CDib dib;
        EXPECT_THROW(ReadDib(dib, path), CUserException) << c.name;
        // Comparing the whole list also demands that exactly one message is shown.
        EXPECT_EQ(boxes.Texts(), std::vector<CString>{CString(c.message)}) << c.name;
        EXPECT_TRUE(dib.IsEmpty()) << c.name;
    }
}

// Pillow's pictures laid out as other programs lay them out (bmp_layouts.py):
// those Pillow reads are read where their bit offset says, by the file reader
// (File > Open) and from the clipboard (Paste Image) alike, with Pillow's
// pixels; those whose offset lies outside the file are refused.
TEST(Dib, PixelsAreReadWhereTheBitOffsetSays)
{
    if (!outside_tool::Available("convert")) GTEST_SKIP() << "ImageMagick missing";
    const std::string folder = bmplayouts::Make();
    ASSERT_FALSE(folder.empty());
    // Two single pictures plus six layouts at each of four depths, 26 in all.
    std::vector<std::string> names = {"table24", "red62"};
    for (const char* bits : {"1", "4", "8", "24"})
        for (const char* layout : {"plain", "gap", "zero", "inside", "beyond", "noroom"})
            names.push_back(std::string(layout) + bits);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = folder + "/" + name + ".bmp";
        const Bytes file = ReadBytes(path);
        QMimeData clipboard;
        // QByteArray makes its own copy of the bytes, so the clipboard data doesn't depend on the
        // file buffer.
        clipboard.setData("image/bmp", QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())));
        HGLOBAL pasted = ClipboardDib(&clipboard);
        MessageBoxRecorder boxes;
        CDib read;
        // The .rgb file holds Pillow's pixels, and its absence marks a picture that has to be
        // refused: the file reader throws with one message, and the clipboard path gives null.
        if (!std::filesystem::exists(folder + "/" + name + ".rgb")) {
            EXPECT_THROW(ReadDib(read, path), CUserException);
            EXPECT_EQ(boxes.Texts(), std::vector<CString>{"Corrupt BMP file"});
            EXPECT_EQ(pasted, nullptr);
            continue;
        }
        ReadDib(read, path);
        EXPECT_TRUE(boxes.Calls().empty());
        ASSERT_NE(pasted, nullptr);
        CDib fromClipboard(pasted);
        // The handle is still ours after the image is built from it. Freeing it before the pixels
        // are compared means the image must hold its own copy.
        GlobalFree(pasted);
        const bmplayouts::Truth truth = bmplayouts::ReadTruth(folder, name);
        bmplayouts::ExpectPixels(read, truth);
        bmplayouts::ExpectPixels(fromClipboard, truth);
    }
    // The one red pixel behind a one-entry table.
    CDib red;
    ReadDib(red, folder + "/red62.bmp");
    EXPECT_EQ(red.GetPixel(CPoint(0, 0)), RGB(255, 0, 0));
}

// With 16 colours used the pixels start at 118 instead of 1078, so a reader that assumes a full
// table would take pixels from the wrong place. Pixel (8, 2) has pattern value 34, hence index 34
// % 16 = 2.
TEST(Dib, UsedColoursShortenTheTableAndMoveTheBits)
{
    const std::string path = TestPath("used16.bmp");
    WriteBytes(path, BuildBmp(9, 3, 8, false, 16));
    CDib dib;
    ReadDib(dib, path);
    EXPECT_EQ(dib.ColorTable().size(), 16u);
    QImage qt(QString::fromStdString(path));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x) {
            EXPECT_EQ(dib.GetPixel(CPoint(x, y)), Expected(x, y, 8, 16));
            EXPECT_EQ(FromQt(qt, x, y), Expected(x, y, 8, 16));
        }
}

TEST(Dib, GrayLevels)
{
    // The three primaries add up to 207 + 45 + 3 = 255, in line with the loop below, where equal
    // channels must come back as exactly the same level.
    EXPECT_EQ(RgbToGray(RGB(0, 255, 0)), 207);
    EXPECT_EQ(RgbToGray(RGB(255, 0, 0)), 45);
    EXPECT_EQ(RgbToGray(RGB(0, 0, 255)), 3);
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(RgbToGray(RGB(BYTE(v), BYTE(v), BYTE(v))), v);
}

// A header with its colour table directly behind it, the way Create expects them in memory.
// Zero-filling leaves the compression at BI_RGB. Callers pass data() of the temporary vector,
// which is gone after the statement, so the image can't keep pointing into it.
std::vector<BYTE> Header(int width, int height, int bits, std::vector<RGBQUAD> table)
{
    std::vector<BYTE> b(40 + table.size() * 4, 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(b.data());
    h->biSize = 40, h->biWidth = width, h->biHeight = height, h->biPlanes = 1, h->biBitCount = WORD(bits);
    h->biClrUsed = bits <= 8 ? DWORD(table.size()) : 0;
    std::memcpy(b.data() + 40, table.data(), table.size() * 4);
    return b;
}

TEST(Dib, PixelsAtEachDepth)
{
    std::vector<RGBQUAD> table16;
    for (unsigned i = 0; i < 16; ++i)
        table16.push_back(TableEntry(i));
    CDib four;
    // Null pixels make an image of the given size to draw on.
    ASSERT_TRUE(four.Create(reinterpret_cast<const BITMAPINFOHEADER*>(Header(4, 2, 4, table16).data()), nullptr));
    // SetPixel is given a colour and has to find its table index: entry 5 goes to the high half of
    // the byte and entry 10 to the low half, making 0x5A. A row of 4 pixels takes 4 bytes, so row
    // 0 of the two starts at byte 4.
    four.SetPixel(CPoint(0, 0), RGB(TableEntry(5).rgbRed, TableEntry(5).rgbGreen, TableEntry(5).rgbBlue));
    four.SetPixel(CPoint(1, 0), RGB(TableEntry(10).rgbRed, TableEntry(10).rgbGreen, TableEntry(10).rgbBlue));
    // Row 0 is stored last.
    EXPECT_EQ(four.Bits()[4], 0x5A);
    EXPECT_EQ(four.GetPixel(CPoint(1, 0)), RGB(TableEntry(10).rgbRed, TableEntry(10).rgbGreen, TableEntry(10).rgbBlue));

    CDib one;
    // 0xA5 is 10100101 in binary, so pixel 0 is white and pixel 1 black.
    std::vector<BYTE> bits(8 * 3, 0xA5);
    ASSERT_TRUE(one.Create(reinterpret_cast<const BITMAPINFOHEADER*>(
                               Header(33, 3, 1, {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}}).data()),
                           bits.data()));
    EXPECT_EQ(one.ImageBytes(), 24u);
    EXPECT_EQ(one.GetPixel(CPoint(0, 0)), RGB(255, 255, 255));
    EXPECT_EQ(one.GetPixel(CPoint(1, 0)), 0u);
    // Cleared first so that the writes outside the picture can be seen not to set it. Column 33 is
    // one past the last pixel yet still inside the 8-byte row, so the limit has to be the width
    // and not the row's storage.
    one.m_bBitsChanged = FALSE;
    one.SetPixel(CPoint(33, 0), RGB(0, 0, 0));
    one.SetPixel(CPoint(0, 3), RGB(0, 0, 0));
    EXPECT_FALSE(one.m_bBitsChanged);
    EXPECT_EQ(one.GetPixel(CPoint(0, 3)), 0u);
    EXPECT_EQ(one.GetPixel(CPoint(-1, 0)), 0u);

    CDib two;
    ASSERT_TRUE(two.Create(reinterpret_cast<const BITMAPINFOHEADER*>(
                               Header(5, 1, 2, {TableEntry(0), TableEntry(1), TableEntry(2), TableEntry(3)}).data()),
                           nullptr));
    // The indices are 0, 3, 2, 1, 0, so each table entry is used and the fifth pixel starts a
    // second byte. Reading begins only after the last write, which would reveal a write that
    // damaged its neighbours.
    for (int x = 0; x < 5; ++x)
        two.SetPixel(CPoint(x, 0), Expected(x, 0, 2, 4));
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(two.GetPixel(CPoint(x, 0)), Expected(x, 0, 2, 4));

    CDib copy(four);
    EXPECT_EQ(copy.GetSize(), four.GetSize());
    EXPECT_EQ(std::memcmp(copy.Bits(), four.Bits(), four.ImageBytes()), 0);
    CDib empty;
    // Copying an image that holds nothing has to work and give another empty one.
    CDib emptyCopy(empty);
    EXPECT_TRUE(emptyCopy.IsEmpty());
}

TEST(Dib, PixelsFromTheDevice)
{
    // Two rows of three bytes without padding. Pixel (1, 1) is byte 4, value 1; with rows padded
    // to four bytes it would be byte 5, value 0.
    const BYTE pixels[] = {0, 1, 2, 200, 1, 0};
    CDib bw;
    ASSERT_TRUE(bw.CreateFromPixels(pixels, 3, 2, FALSE, TRUE));
    EXPECT_EQ(bw.GetPixel(CPoint(0, 0)), 0u);
    EXPECT_EQ(bw.GetPixel(CPoint(1, 0)), RGB(255, 255, 255));
    // The value here is 2, so in the black-and-white form being non-zero isn't enough to make a
    // pixel white.
    EXPECT_EQ(bw.GetPixel(CPoint(2, 0)), 0u);
    EXPECT_EQ(bw.GetPixel(CPoint(1, 1)), RGB(255, 255, 255));

    CDib gray;
    ASSERT_TRUE(gray.CreateFromPixels(pixels, 3, 2, FALSE, FALSE));
    // One byte for each of the 3 x 2 pixels; GetGrayPixels has to give them back in the packed
    // order they came in, without the padding of the stored rows.
    BYTE out[6];
    gray.GetGrayPixels(out);
    EXPECT_EQ(std::memcmp(out, pixels, 6), 0);
    EXPECT_TRUE(gray.IsKindOf(ORV_RUNTIME_CLASS(CDib)));
}

// The archive hands the BMP bytes straight to its file.
TEST(Dib, SerializeThroughAnArchive)
{
    const std::string in = TestPath("arch_in.bmp"), out = TestPath("arch_out.bmp");
    WriteBytes(in, BuildBmp(10, 6, 8, false));
    CDib dib;
    {
        CFile file;
        ASSERT_TRUE(file.Open(in.c_str(), CFile::modeRead));
        CArchive archive(&file, CArchive::load);
        dib.Serialize(archive);
    }
    {
        CFile file;
        ASSERT_TRUE(file.Open(out.c_str(), CFile::modeCreate | CFile::modeWrite));
        CArchive archive(&file, CArchive::store);
        dib.Serialize(archive);
        // The archive is closed while its file still exists, and before the result is read back.
        archive.Close();
    }
    // Equality of whole files covers the header fields as well as the pixels, so the writer has to
    // produce the same layout as BuildBmp.
    EXPECT_EQ(ReadBytes(out), ReadBytes(in));
}

TEST(Dib, AFullDiskIsReportedAndEndsTheSave)
{
    CDib dib;
    // 300 x 200 pixels at 3 bytes each, 180,000 bytes to save.
    const Bytes bmp = BuildBmp(300, 200, 24, false);
    const std::string in = TestPath("full_in.bmp");
    WriteBytes(in, bmp);
    ReadDib(dib, in);
    // Created after the read, so it holds only what the save reports.
    MessageBoxRecorder boxes;
    CFile full;
    // On Linux this device opens normally but fails writes with a no-space error, which gives a
    // full disk without filling one.
    ASSERT_TRUE(full.Open("/dev/full", CFile::modeWrite));
    CArchive archive(&full, CArchive::store);
    EXPECT_THROW(dib.Serialize(archive), CUserException);
    EXPECT_EQ(boxes.Texts(), std::vector<CString>{"Write error--possible disk full condition"});
}

}  // namespace
