#pragma once
// The program's one image class: a bottom-up device-independent bitmap with its
// own colour table, read from and written to BMP files. Coordinates count from
// the top-left pixel; row y is stored as row (height - 1 - y). Pixels of 1, 2, 4,
// 8 and 24 bits are reached through GetPixel/SetPixel, which map colours through
// the colour table; 16- and 32-bit images (plain or with channel masks) are held
// as 24-bit ones.
//
//   CDib dib;
//   dib.Read(&file);                      // a corrupt file is reported, then CUserException
//   COLORREF c = dib.GetPixel(CPoint(0, 0));

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/BitmapInfo.h"
#include "framework/CObject.h"
#include "framework/CRect.h"
#include "framework/CString.h"
#include "framework/Color.h"
#include "memblock/GlobalMemory.h"

class CBitmap;
class CFile;
class QImage;
class QMimeData;
class QPainter;

// Red, green and blue masks of a 16- or 32-bit pixel.
struct DibChannelMasks {
    uint32_t mask[3];
};
// The masks a 16- or 32-bit header gives: the standard ones without compression,
// else the three that follow the first 40 bytes of the header. False for other
// depths and for masks that are not one run of bits each, apart and inside the pixel.
bool DibChannelMasksOf(const BITMAPINFOHEADER* header, DibChannelMasks* out);

// The 14-byte header of a BMP file whose packed DIB has a plain info header,
// tableBytes of colour table and imageBytes of pixels.
BITMAPFILEHEADER DibFileHeader(UINT tableBytes, UINT imageBytes);

// A plain bottom-up info header of that size and depth: one plane, no
// compression, every other field 0.
BITMAPINFOHEADER DibInfoHeader(int width, int height, int bitCount);

// Bytes of the colour table that follows the header: none above 8 bits.
UINT DibColorTableSize(const BITMAPINFOHEADER* header);
// Gray level of a colour; every (v, v, v) gives back v.
BYTE RgbToGray(COLORREF colour);
// Bytes of one stored row, padded to 4 bytes.
inline UINT DibRowBytes(int width, int bitCount) { return UINT(((int64_t(width) * bitCount + 31) / 32) * 4); }

class CDib : public CObject {
    ORV_DECLARE_RUNTIME_CLASS(CDib)
public:
    CDib();
    CDib(const CDib& source);
    // A packed DIB (info header, colour table, pixels) in a block of the caller's,
    // such as the clipboard's picture (ClipboardDib). Damaged data, or data
    // shorter than its header says, leaves the image empty.
    explicit CDib(HGLOBAL packedDib);
    // Bitmap resource id of a module: the BMP file "<id>.bmp" in the module's
    // folder (a Qt resource prefix such as ":/bitmaps" too). A missing or
    // damaged resource leaves the image empty.
    CDib(const CString& module, UINT id);
    // The BMP file, or when Read gives FALSE the module's resource. A corrupt
    // file is reported and throws CUserException, as Read does.
    CDib(CFile* file, const CString& module, UINT id);
    CDib& operator=(const CDib&) = delete;
    ~CDib() override;

    void Serialize(CArchive& archive) override;

    virtual COLORREF GetPixel(CPoint point) const;
    virtual CSize GetSize() const;
    // A packed DIB of the image onto the clipboard, as a picture other programs
    // read and as a BMP file ("image/bmp"). FALSE for an empty image, without
    // a GUI application, or when the clipboard cannot be opened or emptied
    // (the user is told; the clipboard keeps what it held).
    virtual BOOL CopyToClipboard();
    virtual void SetPixel(CPoint point, COLORREF colour);
    virtual void OnBitsChanged() {}
    // Draws the image into rect (an empty one: the image's size at zoom, from
    // its top-left corner), stretched without smoothing. With crop, rect stays
    // and only the part of the image that fits into it at zoom is drawn.
    // forceBackground is the palette realisation flag of the drawing context;
    // Qt's devices have no hardware palette, so it changes nothing here.
    // FALSE for an empty image or when nothing can be drawn.
    virtual BOOL Draw(QPainter* dc, CRect* rect, double zoom, BOOL forceBackground, BOOL crop);
    // BMP file. Read reports a corrupt file and throws CUserException.
    virtual BOOL Read(CFile* file);
    // Builds the colour table (up to 8 bits) from the header's table.
    virtual BOOL CreatePalette(const BITMAPINFOHEADER* header);
    // header points at an info header followed by its colour table (or, for bit
    // fields, its three masks); bits, when given, hold the header's whole pixel
    // data. A top-down header is stored bottom-up. Used on an empty image.
    virtual BOOL Create(const BITMAPINFOHEADER* header, const void* bits);
    virtual BOOL Write(CFile* file);

    // 8-bit image from one byte per pixel, top row first, rows of width bytes:
    // a gray ramp, or with blackWhite the bytes 1 white and all others black.
    BOOL CreateFromPixels(const BYTE* pixels, int width, int height, BOOL showProgress, BOOL blackWhite);
    // The same, black and white, from width x height bytes in a block; FALSE
    // when the block cannot be locked or is smaller than that.
    BOOL CreateFromPixelHandle(HGLOBAL pixels, int width, int height, BOOL showProgress);
    // A 1-bit image as wide as the bitmap's rows in whole bytes: the pixels
    // right of the bitmap's own width are white.
    BOOL CreateFromMonoBitmap(const CBitmap* bitmap);

    // Info header and colour table as one block; empty when the image is empty.
    std::vector<BYTE> GetPackedHeader() const;
    // width x height gray bytes, top row first.
    void GetGrayPixels(BYTE* out) const;
    // Info header, colour table and pixels as one block, as the clipboard and
    // a BMP file after its file header hold them; empty when the image is empty.
    std::vector<BYTE> GetPackedDib() const;

    // A packed DIB's plain info header (with its colour table or channel
    // masks) and where its pixels start; false for damaged data or data
    // shorter than the header says.
    static bool UnpackDib(const BYTE* packed, size_t size, std::vector<BYTE>& header, size_t& bitsOffset);
    // The same for the packed DIB of a BMP file (the bytes after its 14-byte
    // file header), whose pixels start at the file header's bit offset: other
    // programs may leave a gap or a colour table of a direct-colour image
    // before them. An offset inside the headers says nothing; the pixels then
    // follow the table. False when the pixels do not fit at the offset.
    static bool UnpackBmp(const BYTE* packed, size_t size, DWORD fileBitOffset, std::vector<BYTE>& header,
                          size_t& bitsOffset);

    bool IsEmpty() const { return m_bits.empty(); }
    int BitCount() const { return m_header.biBitCount; }
    const BYTE* Bits() const { return m_bits.empty() ? nullptr : m_bits.data(); }
    UINT ImageBytes() const { return UINT(m_bits.size()); }
    const std::vector<RGBQUAD>& ColorTable() const { return m_palette; }
    // The colour-table index nearest to a colour (first of equals).
    UINT GetNearestPaletteIndex(COLORREF colour) const;

    BOOL m_bGray = TRUE;
    CRect m_rcSelection;
    BOOL m_bBitsChanged = FALSE;

protected:
    BYTE* RowOf(int y) { return m_bits.data() + size_t(m_header.biHeight - 1 - y) * m_rowBytes; }
    const BYTE* RowOf(int y) const { return m_bits.data() + size_t(m_header.biHeight - 1 - y) * m_rowBytes; }
    COLORREF PaletteColour(UINT index) const;
    // A file that cannot be read: tells the user why, then stops the read with
    // CUserException: the user has been told, so the caller shows nothing more.
    [[noreturn]] static void ReportAndStop(const char* text);

    BITMAPINFOHEADER m_header{};  // bottom-up, with its image size
    UINT m_rowBytes = 0;
    std::vector<BYTE> m_bits;
    std::vector<RGBQUAD> m_palette;

private:
    // The pixels of part as Draw hands them to Qt, top row first: in the
    // screen's format when part is small enough to keep so, else one byte a
    // pixel through the colour table. Kept between paints that need no pixel
    // outside it; made again after the bits or the colour table change.
    const QImage& DrawImage(const CRect& part);
    // Source stretched onto dest as Qt's blit of the whole picture in the
    // screen's format paints it, for a picture too large to keep so: each
    // pixel the painter shows is read from the bits. FALSE, with nothing
    // drawn, for a painter that blit does not serve (a turned or scaled one,
    // a printer) or without memory for the painted part.
    BOOL DrawSampled(QPainter* dc, const CRect& dest, const CRect& source) const;
    struct DrawImageDeleter {
        void operator()(QImage* image) const;
    };
    std::unique_ptr<QImage, DrawImageDeleter> m_drawImage;
    CRect m_drawPart;  // the part of the image m_drawImage holds
};

// data: what an open clipboard holds (CClipboard::Data).
// Whether it holds a picture: a BMP file ("image/bmp") or another program's image.
bool ClipboardHoldsDib(const QMimeData* data);
// The picture as a packed DIB in a new block that the caller frees: a BMP
// file with its own depth and colours, a BMP form this class does not hold
// (read by Qt) or any other picture as 24 bits. Null when there is none, and
// for a BMP that is not whole (cut short, or leaving pixels unwritten), which
// only a PNG offered beside it may replace.
HGLOBAL ClipboardDib(const QMimeData* data);
