#pragma once
// CCITT Group 4 (ITU-T T.6) coding of a 1-bit image for TIFF compression 4: two-
// dimensional coding against the previous line, no end-of-line codes, ended by
// the end-of-facsimile-block code (two EOLs), the last byte filled with 0 bits.
//
// Input: height rows of width bits, width a multiple of 8, most significant bit
// first, 1 black and 0 white.

#include "strings/HString.h"

// Codes the rows into out, which grows as needed (whatever the image, nothing
// is written past its room). False, with out empty, when width is not a positive
// multiple of 8, the rows are shorter than width / 8 * height bytes, or out cannot
// grow.
bool G4Encode(const unsigned char* rows, unsigned length, unsigned short width, unsigned short height, HSTRING* out);
