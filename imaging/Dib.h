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
#include <vector>

#include "framework/BitmapInfo.h"
#include "framework/CObject.h"
#include "framework/CRect.h"
#include "framework/Color.h"

class CFile;

// Red, green and blue masks of a 16- or 32-bit pixel.
struct DibChannelMasks {
    uint32_t mask[3];
};
// The masks a 16- or 32-bit header gives: the standard ones without compression,
// else the three that follow the first 40 bytes of the header. False for other
// depths and for masks that are not one run of bits each, apart and inside the pixel.
bool DibChannelMasksOf(const BITMAPINFOHEADER* header, DibChannelMasks* out);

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
    CDib& operator=(const CDib&) = delete;
    ~CDib() override;

    void Serialize(CArchive& archive) override;

    virtual COLORREF GetPixel(CPoint point) const;
    virtual CSize GetSize() const;
    virtual void SetPixel(CPoint point, COLORREF colour);
    virtual void OnBitsChanged() {}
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

    // Info header and colour table as one block; empty when the image is empty.
    std::vector<BYTE> GetPackedHeader() const;
    // width x height gray bytes, top row first.
    void GetGrayPixels(BYTE* out) const;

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

    BITMAPINFOHEADER m_header{};  // bottom-up, with its image size
    UINT m_rowBytes = 0;
    std::vector<BYTE> m_bits;
    std::vector<RGBQUAD> m_palette;
};
