#pragma once
// Windows bitmap files of 1 or 8 bits per pixel, in the one form the wire uses:
// uncompressed, bottom row first, a 40-byte information header, a black-white or
// grey palette (written as the grey ramp), each row padded to a multiple of four
// bytes.

#include "strings/HBitString.h"
#include "strings/HString.h"

// Writes the file into out. At 1 bit a pixel at or above threshold is white
// (palette entry 1). False for an empty image, a pixel count other than width *
// height, or a depth other than 1 and 8.
bool EncodeBitmap(HBITSTRING* out, HSTRING* pixels, int width, int height, int depth, int threshold);

// Reads a file of that form into one byte per pixel, top row first (8-bit values
// through the palette, which must be grey where pixels use it; 1-bit as 0x00
// and 0xFF), and reports its size and depth.
bool DecodeBitmap(HBITSTRING* file, HSTRING* out, int* width, int* height, int* depth);
