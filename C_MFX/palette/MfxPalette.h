#pragma once
// The palette every image owns: a list of colours with the basic palette
// operations, which can also build itself from the pixels of a 16-, 24- or
// 32-bit image by octree colour quantization (236 colours at 8 bits of colour
// resolution, as the image class asks, leaves room for the 20 colours a
// palette display keeps for itself).
//
//   CMfxPalette palette;
//   if (palette.CreateOctreePalette(&header, bits, 236, 8))
//       UINT index = palette.GetNearestPaletteIndex(RGB(200, 10, 10));
#include <cstdint>
#include <span>
#include <vector>

#include "framework/BitmapInfo.h"
#include "framework/CObject.h"
#include "framework/Color.h"

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// A palette's handle: its first entry, null while it has none.
using HPALETTE = const PALETTEENTRY*;

inline constexpr UINT CLR_INVALID = 0xFFFFFFFF;

class CMfxPalette : public CObject {
    ORV_DECLARE_RUNTIME_CLASS(CMfxPalette)
public:
    CMfxPalette() = default;
    ~CMfxPalette() override = default;
    CMfxPalette(const CMfxPalette&) = delete;
    CMfxPalette& operator=(const CMfxPalette&) = delete;

    virtual HPALETTE GetHandle() const;
    // Drops the colours; TRUE when there were any.
    virtual BOOL DeleteObject();
    // The index of the closest entry (squared distance, first of equals);
    // CLR_INVALID without a palette.
    virtual UINT GetNearestPaletteIndex(COLORREF colour) const;
    // Takes the colours in place of any held before; FALSE (holding none) for
    // an empty list.
    virtual BOOL CreatePalette(std::span<const PALETTEENTRY> entries);
    // Copies up to count entries from start; the number copied.
    virtual UINT GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const;
    UINT GetEntryCount() const { return static_cast<UINT>(m_entries.size()); }

    // Quantises the pixels that header and bits describe (rows padded to 4
    // bytes, in stored order) to at most maxColors colours, separating colours
    // by their top colorBits bits, and takes the result as its colours.
    // FALSE for a depth other than 16, 24 or 32 bits, colorBits above 8, fewer
    // than one colour asked for, or an image without pixels.
    BOOL CreateOctreePalette(const BITMAPINFOHEADER* header, const void* bits, UINT maxColors, UINT colorBits);

private:
    std::vector<PALETTEENTRY> m_entries;
};
