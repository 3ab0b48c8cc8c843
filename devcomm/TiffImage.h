#pragma once
// The narrow TIFF subset of the wire encodings 1, 2 and 3: little-endian, one
// image in one strip, 1 bit per pixel (uncompressed or CCITT Group 4) or 8 bits
// per pixel (uncompressed).
//
// Layout written:
//
//     0        "II" 42 8                 header, directory at offset 8
//     8        n, n entries of 12 bytes  directory, then 4 zero bytes
//     14+12n   300/1, 300/1              X and Y resolution
//     30+12n   [description]             when it does not fit inline
//     ..       the strip
//
// 1-bit rows have 1 for black (photometric 0); a Group 4 file declares its width
// rounded up to a multiple of 8, since the coder takes whole bytes per row.

#include "strings/HString.h"

// Appends "II", 42 and the directory offset 8.
bool WriteTiffHeader(HSTRING* out);

// Appends the header, the directory for an image of dataLength strip bytes, the
// two resolutions and a description that does not fit inline. description may
// be null (no entry); an empty one still has its entry.
bool WriteTiffDirectory(int width, int height, int dataLength, bool grey, bool group4, const char* description,
                        HSTRING* out, bool extraTag);

// Writes the whole file of one byte per pixel into out. At 1 bit a pixel below
// threshold is black.
bool EncodeTiff(HSTRING* out, HSTRING* pixels, int width, int height, bool grey, bool group4, const char* description,
                bool extraTag, int threshold);

// Reads a file of the subset into one byte per pixel (1-bit pixels as 0x00 and
// 0xFF). The four numbers are set to -1 first and then to what the file says;
// description, when not null, receives the file's description text. A strip
// that ends before the last row (cut in transfer) fails the read: rows that did
// not come are not made up. Bad Group 4 code words are reported by libtiff and
// decoded past, as its fax decoder does.
bool ReadTiffImage(HSTRING* data, HSTRING* out, int* width, int* height, int* bitsPerSample, int* compression,
                   HSTRING* description);
