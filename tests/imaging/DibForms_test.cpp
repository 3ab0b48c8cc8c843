// The bitmap's other forms: drawn into a Qt paint device, copied to and pasted
// from the clipboard as a packed DIB, built from monochrome device bitmaps,
// pixel blocks and bitmap resources.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/Exceptions.h"
#include "framework/gui/Clipboard.h"
#include "framework/qt/MessageBox.h"
#include "imaging/Bitmap.h"
#include "imaging/Dib.h"
#include "tests/imaging/BmpLayouts.h"
#include "tests/imaging/ImagingTestFiles.h"
#include "tests/services/qt/ShellTestMain.h"

namespace {

// An image of the given depth whose pixel (x, y) has a colour of its own
// (indexed depths: entry (x + 2y) of a table of distinct colours).
CDib Pattern(int width, int height, int bits)
{
    // Only depths up to 8 bits have a colour table: 2, 4, 16 or 256 entries. At 24 bits this is 0
    // and the block holds the header alone.
    const UINT entries = bits <= 8 ? 1u << bits : 0;
    std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + entries * sizeof(RGBQUAD), 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    *header = DibInfoHeader(width, height, bits);
    // The table follows the header directly, so the one pointer given to Create covers both.
    auto* table = reinterpret_cast<RGBQUAD*>(header + 1);
    // The BYTE casts wrap, yet no two entries are equal: 17 is odd, so i * 17 takes a different
    // value modulo 256 for each of up to 256 entries. RGBQUAD lists blue first, so entry 1 is blue
    // 17, green 242, red 101.
    for (UINT i = 0; i < entries; ++i)
        table[i] = RGBQUAD{BYTE(i * 17), BYTE(255 - i * 13), BYTE(i * 101), 0};
    CDib dib;
    // Create gets no pixel data here; the loops below set every pixel, so nothing depends on what
    // the bits held before.
    EXPECT_TRUE(dib.Create(header, nullptr));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // At 24 bits the colour comes straight from the position. Otherwise it is taken from
            // the table, so it is one the image can hold exactly: at 4 bits, pixel (12, 5) uses
            // entry 22 % 16 = 6.
            if (bits == 24)
                dib.SetPixel(CPoint(x, y), RGB(BYTE(x * 30), BYTE(y * 40), BYTE(x * y)));
            else
                dib.SetPixel(CPoint(x, y),
                             RGB(table[(x + 2 * y) % entries].rgbRed, table[(x + 2 * y) % entries].rgbGreen,
                                 table[(x + 2 * y) % entries].rgbBlue));
        }
    return dib;
}

// COLORREF keeps red in its lowest byte and QRgb keeps blue there, so the two cannot be compared
// as numbers. qRgb also sets alpha to 255, which is what pixel() gives for a Format_RGB32 image.
QRgb AsRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Draws into a canvas filled with a colour no pattern uses.
QImage Drawn(CDib& dib, CRect rect, double zoom, bool crop, QSize canvas, BOOL* result = nullptr)
{
    QImage out(canvas, QImage::Format_RGB32);
    out.fill(qRgb(1, 2, 3));
    QPainter painter(&out);
    // rect is this function's own copy, so whatever Draw does with it stays out of the caller's
    // rectangle.
    const BOOL drawn = dib.Draw(&painter, &rect, zoom, FALSE, crop);
    if (result) *result = drawn;
    // Painting has to end before the image is handed back, as the painter still refers to it until
    // then.
    painter.end();
    return out;
}

// The width of 7 leaves a partly used last byte at 1, 2 and 4 bits and a padded row at 24 bits (21
// bytes in 24), so a wrong row length shows as shifted pixels.
TEST(DibDraw, EveryDepthDrawsItsOwnColours)
{
    for (int bits : {1, 2, 4, 8, 24}) {
        SCOPED_TRACE(bits);
        CDib dib = Pattern(7, 5, bits);
        // An empty rectangle gives only the position; the size is the image's own times the zoom.
        // The canvas is 2 pixels larger each way, so that drawing too far can be seen.
        const QImage out = Drawn(dib, CRect(0, 0, 0, 0), 1.0, false, QSize(9, 7));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(out.pixel(x, y), AsRgb(dib.GetPixel(CPoint(x, y)))) << x << "," << y;
        // The first pixels to the right of and below the image must still have the canvas colour.
        EXPECT_EQ(out.pixel(7, 0), qRgb(1, 2, 3));
        EXPECT_EQ(out.pixel(0, 5), qRgb(1, 2, 3));
    }
}

// Covers the three ways Draw chooses its target: an empty rectangle sized by the zoom, a given
// rectangle that is filled, and a given rectangle that crops. The last two draws have nothing to
// show and must return FALSE.
TEST(DibDraw, ZoomRectanglesAndCropping)
{
    CDib dib = Pattern(6, 4, 8);
    // An empty rectangle at zoom 2: twice the size from its top-left corner.
    QImage out = Drawn(dib, CRect(3, 2, 3, 2), 2.0, false, QSize(20, 14));
    // Integer division maps each 2 x 2 block of the canvas to one image pixel: x = 11, y = 7 comes
    // from image pixel (5, 3).
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(out.pixel(3 + x, 2 + y), AsRgb(dib.GetPixel(CPoint(x / 2, y / 2)))) << x << "," << y;
    // The drawn area is 12 x 8 from (3, 2), so column 15 and row 10 are the first ones outside it.
    EXPECT_EQ(out.pixel(15, 2), qRgb(1, 2, 3));
    EXPECT_EQ(out.pixel(3, 10), qRgb(1, 2, 3));

    // A given rectangle takes the whole image, stretched.
    out = Drawn(dib, CRect(0, 0, 12, 12), 1.0, false, QSize(12, 12));
    // 6 x 4 stretched to 12 x 12 makes each pixel 2 wide and 3 high. The far corner is therefore
    // image pixel (5, 3), and canvas row 2 is the last one still showing image row 0.
    EXPECT_EQ(out.pixel(11, 11), AsRgb(dib.GetPixel(CPoint(5, 3))));
    EXPECT_EQ(out.pixel(0, 2), AsRgb(dib.GetPixel(CPoint(0, 0))));

    // Cropped at zoom 2 into 4 x 4: the image's top-left 2 x 2 pixels, each twice as big.
    out = Drawn(dib, CRect(0, 0, 4, 4), 2.0, true, QSize(6, 6));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(out.pixel(x, y), AsRgb(dib.GetPixel(CPoint(x / 2, y / 2)))) << x << "," << y;
    EXPECT_EQ(out.pixel(4, 0), qRgb(1, 2, 3));

    // Shrunk to nothing there is no part to crop.
    BOOL drawn = TRUE;
    // At zoom 0.1 the 6 x 4 image would measure 0.6 x 0.4, less than one pixel either way.
    Drawn(dib, CRect(0, 0, 4, 4), 0.1, true, QSize(6, 6), &drawn);
    EXPECT_FALSE(drawn);
    CDib empty;
    // Drawn writes the result on each call that passes a pointer, so the FALSE checked next
    // belongs to this draw and not to the one before.
    Drawn(empty, CRect(0, 0, 0, 0), 1.0, false, QSize(2, 2), &drawn);
    EXPECT_FALSE(drawn);
}

// A picture of more pixels than the drawing keeps in the screen's format:
// (x, y) is entry (7x + 3y + xy / 5) of a table of distinct colours, or the
// colour (x ^ y, y, x) at 24 bits. Beside it the same picture as Qt's own image.
struct LargePicture {
    CDib dib;
    QImage reference;
};

// Builds both pictures in one pass from the same formula, so that drawing the reference through Qt
// gives the expected result for drawing the dib. The dib's bits are packed by hand here, not set
// through SetPixel, so the row layout below must match what Create expects.
LargePicture Large(int width, int height, int bits)
{
    const UINT entries = bits <= 8 ? 1u << bits : 0;
    std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + entries * sizeof(RGBQUAD), 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    *header = DibInfoHeader(width, height, bits);
    auto* table = reinterpret_cast<RGBQUAD*>(header + 1);
    for (UINT i = 0; i < entries; ++i)
        table[i] = RGBQUAD{BYTE(i * 17), BYTE(255 - i * 13), BYTE(i * 101), 0};
    // DIB rows are padded to whole 32-bit units. For a width of 2101 that gives 264 bytes at 1
    // bit, 2104 at 8 bits and 6304 at 24 bits.
    const size_t rowBytes = (size_t(width) * bits + 31) / 32 * 4;
    // The zero fill is needed: the indexed depths OR their pixels into these bytes.
    std::vector<BYTE> bitsData(rowBytes * height, 0);
    LargePicture out{CDib(), QImage(width, height, QImage::Format_RGB32)};
    for (int y = 0; y < height; ++y) {
        // DIB rows are stored bottom row first, while the reference image has its top row first.
        // Row y = 0 of the picture therefore goes to the end of the block.
        BYTE* row = bitsData.data() + size_t(height - 1 - y) * rowBytes;
        auto* line = reinterpret_cast<QRgb*>(out.reference.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (bits == 24) {
                // A 24-bit DIB pixel is stored blue, green, red, so these three bytes are the
                // colour that qRgb builds on the next line from red, green, blue.
                row[3 * x] = BYTE(x), row[3 * x + 1] = BYTE(y), row[3 * x + 2] = BYTE(x ^ y);
                line[x] = qRgb(BYTE(x ^ y), BYTE(y), BYTE(x));
                continue;
            }
            // The x * y term makes the step between neighbours change from row to row, so a view
            // taken from a slightly wrong place does not match by repetition.
            const UINT i = UINT(7 * x + 3 * y + x * y / 5) % entries;
            // The leftmost pixel takes the highest bits of its byte. At 4 bits, x = 0 shifts by 4
            // and x = 1 by 0; at 1 bit, x = 10 is in byte 1 with a shift of 5. At 8 bits the shift
            // is 0.
            const int perByte = 8 / bits, shift = bits * (perByte - 1 - x % perByte);
            row[x / perByte] = BYTE(row[x / perByte] | (i << shift));
            line[x] = qRgb(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
        }
    }
    EXPECT_TRUE(out.dib.Create(header, bitsData.data()));
    return out;
}

// A view of a large picture shows, at every zoom, scroll position and clip, the
// pixels of one stretch of the whole picture, though only the part it shows is
// kept (zoomed out, at one byte a pixel).
TEST(DibDraw, LargePicturesDrawTheirVisiblePartExactly)
{
    const QSize canvas(320, 200);
    for (int bits : {1, 4, 8, 24}) {
        LargePicture picture = Large(2101, 2003, bits);
        for (double zoom : {1.0 / 9, 1.0 / 3, 0.5, 1.0, 2.0, 8.0}) {
            // The zoomed size is rounded down, and the reference is stretched to exactly this
            // size: at zoom 1/9, 2101 x 2003 becomes 233 x 222. Draw has to round the same way for
            // the pixels to agree.
            const int zoomedWidth = int(2101 * zoom), zoomedHeight = int(2003 * zoom);
            // The positions are the top-left corner, somewhere inside, and the bottom-right end.
            // At zoom 1/9 the picture is narrower than the canvas, so the last one is (-87, 22)
            // and leaves 87 empty columns on the left.
            for (const QPoint scrolled : {QPoint(0, 0), QPoint(zoomedWidth / 2 + 3, zoomedHeight / 3 + 1),
                                          QPoint(zoomedWidth - canvas.width(), zoomedHeight - canvas.height())}) {
                for (const bool clipped : {false, true}) {
                    SCOPED_TRACE(testing::Message() << bits << " bits, zoom " << zoom << ", at " << scrolled.x() << ","
                                                    << scrolled.y() << (clipped ? ", clipped" : ""));
                    // Both pictures go through the same canvas, clip and translation, so a
                    // difference between the results can come only from the draw call itself.
                    auto paint = [&](auto draw) {
                        QImage out(canvas, QImage::Format_RGB32);
                        out.fill(qRgb(1, 2, 3));
                        QPainter painter(&out);
                        // The clip is set before the translation and so stays fixed on the canvas.
                        // Set afterwards, it would move with the scroll position and could end up
                        // outside the view.
                        if (clipped) painter.setClipRect(QRect(37, 21, 150, 90));
                        painter.translate(-scrolled);
                        draw(painter);
                        painter.end();
                        return out;
                    };
                    const QImage drawn = paint([&](QPainter& painter) {
                        CRect at(0, 0, 0, 0);
                        EXPECT_TRUE(picture.dib.Draw(&painter, &at, zoom, FALSE, FALSE));
                    });
                    const QImage blitted = paint([&](QPainter& painter) {
                        // Without the smooth transform hint Qt scales by picking single source
                        // pixels, which makes an exact comparison possible even when zoomed out.
                        painter.drawImage(QRectF(0, 0, zoomedWidth, zoomedHeight), picture.reference);
                    });
                    // The whole canvas is compared, including what lies outside the picture or the
                    // clip, so painting where nothing belongs fails as well.
                    for (int y = 0; y < canvas.height(); ++y)
                        for (int x = 0; x < canvas.width(); ++x)
                            ASSERT_EQ(drawn.pixel(x, y), blitted.pixel(x, y)) << x << "," << y;
                }
            }
        }
    }
}

// Counts the calls of the hook that CDib offers for changed bits, so the test can see when Draw
// reports a change.
class CountingDib : public CDib {
public:
    int changes = 0;
    void OnBitsChanged() override { ++changes; }
};

// Creating the image or setting a pixel marks the bits as changed. The next Draw calls
// OnBitsChanged once and clears the mark, and a draw with nothing changed since makes no call.
TEST(DibDraw, ChangedBitsAreDrawnAndReportedOnce)
{
    CountingDib dib;
    std::vector<BYTE> gray(4 * 3, 10);
    ASSERT_TRUE(dib.CreateFromPixels(gray.data(), 4, 3, FALSE, FALSE));
    ASSERT_TRUE(dib.m_bBitsChanged);
    Drawn(dib, CRect(0, 0, 0, 0), 1.0, false, QSize(4, 3));
    EXPECT_EQ(dib.changes, 1);
    EXPECT_FALSE(dib.m_bBitsChanged);
    Drawn(dib, CRect(0, 0, 0, 0), 1.0, false, QSize(4, 3));
    EXPECT_EQ(dib.changes, 1);

    // A pixel set after a draw shows in the next one.
    dib.SetPixel(CPoint(2, 1), RGB(250, 250, 250));
    // The image has been drawn before, so a copy kept from the earlier draws would still show gray
    // 10 at (2, 1). The neighbour at (1, 1) shows that the other pixels kept their colour.
    const QImage out = Drawn(dib, CRect(0, 0, 0, 0), 1.0, false, QSize(4, 3));
    EXPECT_EQ(dib.changes, 2);
    EXPECT_EQ(out.pixel(2, 1), qRgb(250, 250, 250));
    EXPECT_EQ(out.pixel(1, 1), qRgb(10, 10, 10));
}

void ExpectSamePixels(CDib& a, CDib& b)
{
    // The sizes must agree before the loops, which run over a's size and read b at the same
    // positions. A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(a.GetSize(), b.GetSize());
    for (int y = 0; y < a.GetSize().cy; ++y)
        for (int x = 0; x < a.GetSize().cx; ++x)
            ASSERT_EQ(a.GetPixel(CPoint(x, y)), b.GetPixel(CPoint(x, y))) << x << "," << y;
}

// A copy is checked from two sides: as the image that other programs are offered, and as the
// packed DIB that a paste takes. The text put there first shows that copying an empty image is
// refused without clearing the clipboard.
TEST(DibClipboard, CopyAndPasteKeepDepthAndColours)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("before");
    CDib empty;
    EXPECT_FALSE(empty.CopyToClipboard());
    EXPECT_EQ(clipboard->text(), "before");
    EXPECT_EQ(ClipboardDib(clipboard->mimeData()), nullptr);  // text is no picture
    EXPECT_FALSE(ClipboardHoldsDib(clipboard->mimeData()));

    for (int bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(bits);
        CDib dib = Pattern(13, 6, bits);
        ASSERT_TRUE(dib.CopyToClipboard());
        // Other programs see a picture of the same pixels.
        const QImage seen = qvariant_cast<QImage>(clipboard->mimeData()->imageData());
        ASSERT_EQ(seen.size(), QSize(13, 6));
        // The bottom-right corner is at the far end of both axes, so a wrong row order or row
        // length is likely to show there.
        EXPECT_EQ(seen.pixel(12, 5), AsRgb(dib.GetPixel(CPoint(12, 5))));

        // ClipboardDib hands over a block that the caller has to free. It is freed before pasted
        // is read, so the constructor must have taken its own copy of the pixels.
        HGLOBAL block = ClipboardDib(QGuiApplication::clipboard()->mimeData());
        ASSERT_NE(block, nullptr);
        CDib pasted(block);
        GlobalFree(block);
        // The image's own depth survives the round trip; a 1-bit image does not come back as a
        // 24-bit one.
        EXPECT_EQ(pasted.BitCount(), bits);
        ExpectSamePixels(pasted, dib);
    }
}

// Lets one clipboard step fail at a time. In both cases the copy returns FALSE, shows exactly one
// message and leaves the earlier text in place, even when opening worked and only emptying failed.
TEST(DibClipboard, AClipboardThatCannotBeOpenedOrEmptiedKeepsWhatItHeld)
{
    struct Case {
        ClipboardStep failing;
        const char* text;
    };
    for (const Case& c : {Case{ClipboardStep::Open, "Failed to Open Clipboard"},
                          Case{ClipboardStep::Empty, "Failed to Empty Clipboard"}}) {
        SCOPED_TRACE(c.text);
        QGuiApplication::clipboard()->setText("before");
        MessageBoxRecorder boxes;
        // The hook answers for each step whether it succeeds, so only the step under test fails.
        SetClipboardHook([&](ClipboardStep step) { return step != c.failing; });
        CDib dib = Pattern(4, 4, 8);
        EXPECT_FALSE(dib.CopyToClipboard());
        // The hook refers to this round's c and has to be removed before the round ends. Left in
        // place, it would also make later copies fail.
        SetClipboardHook({});
        EXPECT_EQ(boxes.Texts(), std::vector<CString>{c.text});
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
        EXPECT_FALSE(ClipboardHoldsDib(QGuiApplication::clipboard()->mimeData()));
    }
}

// Here the clipboard holds a plain Qt image and no DIB of this program, so there is no original
// depth to keep and the block is built at 24 bits.
TEST(DibClipboard, AnotherProgramsPictureArrivesAsTwentyFourBits)
{
    QImage picture(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.setPixel(x, y, qRgb(x * 50, y * 100, 7));
    QGuiApplication::clipboard()->setImage(picture);
    HGLOBAL block = ClipboardDib(QGuiApplication::clipboard()->mimeData());
    ASSERT_NE(block, nullptr);
    CDib pasted(block);
    GlobalFree(block);
    ASSERT_EQ(pasted.GetSize(), CSize(5, 3));
    EXPECT_EQ(pasted.BitCount(), 24);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(pasted.GetPixel(CPoint(x, y)), RGB(BYTE(x * 50), BYTE(y * 100), 7));
}

// Builds a complete BMP file in memory. In the coded data each pair is a count and a table index;
// 0, 0 ends a row and 0, 1 ends the picture. The pair 2, 1 is thus two pixels of entry 1, which is
// red.
TEST(DibClipboard, ARunLengthCodedBmpOfAnotherProgramArrivesAsItsPicture)
{
    // 4 x 2 at 8 bits, run-length coded: bottom row 2 x red, 2 x blue; top row 4 x black.
    const std::vector<BYTE> runs = {2, 1, 2, 3, 0, 0, 4, 0, 0, 0, 0, 1};
    BITMAPINFOHEADER info = DibInfoHeader(4, 2, 8);
    info.biCompression = 1;  // BI_RLE8
    // The length of run-length coded data does not follow from width and height, so the header has
    // to state it: 12 bytes here, for 8 pixels.
    info.biSizeImage = UINT(runs.size());
    // Without this count an 8-bit header means 256 entries, and the pixel data would be looked for
    // far behind the 4 entries written here.
    info.biClrUsed = 4;
    const RGBQUAD table[4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
    const BITMAPFILEHEADER file = DibFileHeader(sizeof table, UINT(runs.size()));
    QByteArray bmp(reinterpret_cast<const char*>(&file), sizeof file);
    bmp.append(reinterpret_cast<const char*>(&info), sizeof info);
    bmp.append(reinterpret_cast<const char*>(table), sizeof table);
    bmp.append(reinterpret_cast<const char*>(runs.data()), qsizetype(runs.size()));
    auto* data = new QMimeData;
    data->setData("image/bmp", bmp);
    // The clipboard takes ownership of data, so the test does not delete it.
    QGuiApplication::clipboard()->setMimeData(data);

    const QMimeData* held = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(ClipboardHoldsDib(held));
    HGLOBAL block = ClipboardDib(held);
    ASSERT_NE(block, nullptr);
    CDib pasted(block);
    GlobalFree(block);
    ASSERT_EQ(pasted.GetSize(), CSize(4, 2));
    // The expected rows are listed top row first, the reverse of their order in the coded data.
    const COLORREF expected[2][4] = {{0, 0, 0, 0}, {RGB(255, 0, 0), RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 0, 255)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pasted.GetPixel(CPoint(x, y)), expected[y][x]) << x << "," << y;
}

// Wraps the first length bytes of a file as BMP mime data. It does not touch the clipboard itself:
// the caller owns the returned object and passes it to ClipboardDib. length must not exceed the
// size of bmp.
QMimeData* BmpOnClipboard(const std::vector<unsigned char>& bmp, size_t length)
{
    auto* data = new QMimeData;
    data->setData("image/bmp", QByteArray(reinterpret_cast<const char*>(bmp.data()), qsizetype(length)));
    return data;
}

// Files of other programs (Pillow's at 1, 8 and 24 bits, ImageMagick's at 4,
// run-length coded and with an OS/2 core header, these two read by Qt) paste
// whole with Pillow's pixels; cut at any length they paste nothing, or, where
// only bytes beyond the pixels went, the whole picture: never a part with the
// rest made up.
TEST(DibClipboard, ACutBmpIsPastedWholeOrNotAtAll)
{
    if (!outside_tool::Available("convert")) GTEST_SKIP() << "ImageMagick missing";
    const std::string folder = bmplayouts::Make();
    ASSERT_FALSE(folder.empty());
    for (const char* name : {"plain1", "plain4", "plain8", "plain24", "gap8", "rle8", "core8"}) {
        SCOPED_TRACE(name);
        const std::vector<unsigned char> bmp = ReadBytes(folder + "/" + name + ".bmp");
        const bmplayouts::Truth truth = bmplayouts::ReadTruth(folder, name);
        std::unique_ptr<QMimeData> whole(BmpOnClipboard(bmp, bmp.size()));
        HGLOBAL block = ClipboardDib(whole.get());
        ASSERT_NE(block, nullptr);
        // A mismatch ends only ExpectPixels, so the block is still freed on the next line.
        bmplayouts::ExpectPixels(CDib(block), truth);
        GlobalFree(block);
        int refused = 0;
        // Tries every length from one byte past the 14-byte file header up to one byte short of
        // the whole file.
        for (size_t length = sizeof(BITMAPFILEHEADER) + 1; length < bmp.size(); ++length) {
            std::unique_ptr<QMimeData> cut(BmpOnClipboard(bmp, length));
            HGLOBAL pasted = ClipboardDib(cut.get());
            // A refused cut yields no block, so there is nothing to free. Any block that does come
            // back must hold the full picture.
            if (!pasted) {
                ++refused;
                continue;
            }
            SCOPED_TRACE(length);
            bmplayouts::ExpectPixels(CDib(pasted), truth);
            GlobalFree(pasted);
        }
        // Without this, the loop would also pass if no cut had ever been refused.
        EXPECT_GT(refused, 0);
    }
}

// The same mime object is asked twice: first with only the cut BMP, which yields nothing, then
// with a PNG of the whole picture added. The second answer must come from the PNG, pixel for
// pixel.
TEST(DibClipboard, APngBesideACutBmpTakesItsPlace)
{
    CDib source = Pattern(9, 5, 24);
    const std::vector<BYTE> packed = source.GetPackedDib();
    // At 24 bits there is no colour table, so everything behind the info header is pixel data: 5
    // rows of 28 bytes, or 140.
    const BITMAPFILEHEADER file = DibFileHeader(0, UINT(packed.size() - sizeof(BITMAPINFOHEADER)));
    std::vector<unsigned char> bmp(reinterpret_cast<const unsigned char*>(&file),
                                   reinterpret_cast<const unsigned char*>(&file) + sizeof file);
    bmp.insert(bmp.end(), packed.begin(), packed.end());
    // The 30 bytes cut off are more than one whole row of 28, so real pixels are missing and not
    // just padding.
    std::unique_ptr<QMimeData> data(BmpOnClipboard(bmp, bmp.size() - 30));
    EXPECT_EQ(ClipboardDib(data.get()), nullptr);

    QImage picture(9, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            picture.setPixel(x, y, AsRgb(source.GetPixel(CPoint(x, y))));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    data->setData("image/png", png);
    HGLOBAL block = ClipboardDib(data.get());
    ASSERT_NE(block, nullptr);
    CDib pasted(block);
    GlobalFree(block);
    ASSERT_EQ(pasted.GetSize(), CSize(9, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(pasted.GetPixel(CPoint(x, y)), source.GetPixel(CPoint(x, y))) << x << "," << y;
}

TEST(DibClipboard, APackedDibShorterThanItsHeaderSaysStaysEmpty)
{
    CDib dib = Pattern(16, 16, 8);
    const std::vector<BYTE> packed = dib.GetPackedDib();
    // The full block is 40 + 1024 + 256 = 1320 bytes. The cuts leave nothing, half a header, a
    // header with part of its colour table, and all but the last pixel byte.
    for (size_t cut : {size_t(0), size_t(20), sizeof(BITMAPINFOHEADER) + 100, packed.size() - 1}) {
        SCOPED_TRACE(cut);
        HGLOBAL block = GlobalAlloc(cut);
        // The lock taken here is the one that GlobalUnlock releases below. Had the constructor
        // left a lock of its own, that call would report the block as still locked.
        if (cut) std::memcpy(GlobalLock(block), packed.data(), cut);
        CDib pasted(block);
        EXPECT_TRUE(pasted.IsEmpty());
        EXPECT_FALSE(GlobalUnlock(block));  // the block is handed back unlocked
        GlobalFree(block);
    }
    EXPECT_TRUE(CDib(HGLOBAL(nullptr)).IsEmpty());
}

TEST(DibSources, MonoBitmapRowsInWholeBytesWithWhiteBeyondItsWidth)
{
    // 100 pixels need rows of 14 bytes (16-bit padding), so the image is 112 wide.
    const int width = 100, height = 3, rowBytes = 14;
    std::vector<BYTE> bits(size_t(rowBytes) * height, 0x00);  // all black
    bits[0] = 0x80;                                           // top row: pixel 0 white
    // Byte 12 of a row holds pixels 96 to 103, so this bit lies beyond the width of 100 and is not
    // part of the picture.
    bits[size_t(2) * rowBytes + 12] = 0x01;                   // bottom row: pixel 103 white
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(width, height, 1, 1, bits.data()));
    // With 8 bits per pixel the call is refused; the bitmap made here is monochrome.
    EXPECT_FALSE(CBitmap().CreateBitmap(width, height, 1, 8, bits.data()));

    CDib dib;
    ASSERT_TRUE(dib.CreateFromMonoBitmap(&bitmap));
    ASSERT_EQ(dib.GetSize(), CSize(112, 3));
    EXPECT_EQ(dib.BitCount(), 1);
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
    EXPECT_EQ(dib.GetPixel(CPoint(0, 0)), white);
    EXPECT_EQ(dib.GetPixel(CPoint(1, 0)), black);
    // The white pixel of the top row must not turn up in the bottom row, as it would if the rows
    // were taken over without regard to the DIB's bottom-up order.
    EXPECT_EQ(dib.GetPixel(CPoint(0, 2)), black);
    // Pixel 99 shares its byte with pixels 100 to 103, so the white fill has to start in the
    // middle of a byte and leave the last real pixels black.
    EXPECT_EQ(dib.GetPixel(CPoint(99, 1)), black);
    for (int y = 0; y < height; ++y)
        for (int x = width; x < 112; ++x)
            ASSERT_EQ(dib.GetPixel(CPoint(x, y)), white) << x << "," << y;
}

// Only the value 1 gives white; 0, 2 and 255 all give black. The six bytes are two rows of three,
// top row first.
TEST(DibSources, PixelHandleIsBlackAndWhite)
{
    const BYTE bytes[] = {0, 1, 2, 1, 255, 1};
    HGLOBAL block = GlobalAlloc(sizeof bytes);
    std::memcpy(GlobalLock(block), bytes, sizeof bytes);
    GlobalUnlock(block);

    CDib dib;
    ASSERT_TRUE(dib.CreateFromPixelHandle(block, 3, 2, FALSE));
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
    const COLORREF expected[] = {black, white, black, white, black, white};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dib.GetPixel(CPoint(i % 3, i / 3)), expected[i]) << i;
    // GlobalUnlock returns FALSE when no lock remains, so the call above has not left the block
    // locked.
    EXPECT_FALSE(GlobalUnlock(block));

    // A block smaller than the image, or none, gives nothing.
    CDib tooBig;
    // 3 x 3 needs 9 bytes and the block was allocated with 6.
    EXPECT_FALSE(tooBig.CreateFromPixelHandle(block, 3, 3, FALSE));
    EXPECT_TRUE(tooBig.IsEmpty());
    EXPECT_FALSE(CDib().CreateFromPixelHandle(nullptr, 3, 2, FALSE));
    GlobalFree(block);
}

// A folder plays the module, with the bitmap of resource number 173 in its file 173.bmp. A missing
// or damaged resource gives an empty image, and the constructor that also takes a file uses the
// resource only as its second choice.
TEST(DibSources, BitmapResourcesOfAModule)
{
    QTemporaryDir module;
    ASSERT_TRUE(module.isValid());
    CDib source = Pattern(9, 4, 4);
    {
        // The inner scope closes the file, so that it is complete on disk before it is read back.
        CFile file;
        ASSERT_TRUE(
            file.Open((module.path() + "/173.bmp").toLocal8Bit().constData(), CFile::modeCreate | CFile::modeWrite));
        ASSERT_TRUE(source.Write(&file));
    }
    WriteBytes((module.path() + "/174.bmp").toStdString(), {'B', 'M', 1, 2, 3});
    const CString folder(module.path().toLocal8Bit().constData());

    CDib loaded(folder, 173);
    EXPECT_EQ(loaded.BitCount(), 4);
    ExpectSamePixels(loaded, source);
    EXPECT_TRUE(CDib(folder, 175).IsEmpty());  // no such resource
    EXPECT_TRUE(CDib(folder, 174).IsEmpty());  // a damaged one

    // A readable file comes first.
    CDib other = Pattern(3, 3, 24);
    const std::string path = (module.path() + "/other.bmp").toStdString();
    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        ASSERT_TRUE(other.Write(&file));
    }
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    // Resource 173 exists too, but it is 9 x 4 and the file's image 3 x 3, so the size check alone
    // tells which source was used.
    CDib fromFile(&file, folder, 173);
    ExpectSamePixels(fromFile, other);
}

// A file whose disk is full.
class FullFile : public CFile {
public:
    // Each write fails with the exception of a full disk, whatever its length.
    void Write(const void*, UINT) override { throw CFileException(CFileException::diskFull, 28, "full"); }
    void Flush() override {}
};

// Serialize reports the file error in a message box and then throws a CUserException, so the save
// that contains this image stops instead of going on with a part missing.
TEST(DibSources, AFailedWriteStopsTheSaveItIsPartOf)
{
    CDib dib = Pattern(4, 4, 8);
    MessageBoxRecorder boxes;
    FullFile file;
    CArchive archive(&file, CArchive::store);
    EXPECT_THROW(dib.Serialize(archive), CUserException);
    EXPECT_EQ(boxes.Texts(), std::vector<CString>{"Write error--possible disk full condition"});
    // Gives up the archive without writing out what it may still hold, as a further write to this
    // file would throw again.
    archive.Abort();
}

}  // namespace
