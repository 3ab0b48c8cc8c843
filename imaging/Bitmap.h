#pragma once
// A monochrome device bitmap, the form in which the symbol encoders' pictures
// become images (CDib::CreateFromMonoBitmap): width x height 1-bit pixels, top
// row first, each row padded to 16 bits, the leftmost pixel in the most
// significant bit; 0 is black and 1 white.
#include <vector>

#include "framework/Types.h"

struct BITMAP {
    int bmType;
    int bmWidth;
    int bmHeight;
    int bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};

class CBitmap {
public:
    // width x height pixels from bits (rows of ((width + 15) / 16) x 2 bytes;
    // null: all black). Only one plane of one bit per pixel; false for any
    // other form or a size below one pixel.
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    // The bitmap's record; its bits pointer is null (GetBitmapBits copies them).
    // The bytes written into out, 0 while the bitmap is empty.
    int GetBitmap(BITMAP* out) const;
    // Up to count bytes of the rows, top row first; the bytes copied.
    DWORD GetBitmapBits(DWORD count, void* out) const;

private:
    int m_width = 0;
    int m_height = 0;
    int m_widthBytes = 0;
    std::vector<BYTE> m_bits;
};
