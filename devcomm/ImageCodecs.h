#pragma once
// The image coders of the wire: nibble-delta (8 bits per pixel) and run-length
// (1 bit per pixel), the "coded" forms, and packed bits, the uncoded 1-bit form.
// Decoded pixels are one byte each, rows from the top; a 1-bit pixel decodes to
// 0x00 (black) or 0xFF (white).
//
// Nibble-delta: 4-bit codes, high half of each byte first. A running value starts
// at 0; 0..7 add the code, 9..15 add code - 16, and 8 escapes: the next two codes
// are the new value, high half first. After every code (an escape and its two
// codes counting as one) the running value is the next pixel.
//
// Run-length: one byte per run, white first; a first byte of 1 is a marker that
// makes the first run black. 0 is 255 pixels with no change of colour, any other
// byte b is b pixels after which the colour changes.

#include <cstdint>
#include <functional>

#include "strings/HBitString.h"
#include "strings/HString.h"

namespace image_codec {

// Largest image any coder here will allocate for; also keeps width * height and
// every row size well inside 32 bits.
inline constexpr uint64_t MaximumPixels = uint64_t(64) << 20;

// True when both sides are at least 1 and their product is within MaximumPixels.
bool SizeAllowed(int64_t width, int64_t height);

// Unpacks rows of width bits (most significant first, each row padded to whole
// bytes) from data[start..]: a 1 bit gives one, a 0 bit zero. A bit past the end of
// the data gives missing when missing is 0 or 1; with -1 the output stops there.
bool UnpackBits(const unsigned char* data, uint32_t length, uint32_t start, int width, int height, unsigned char one,
                unsigned char zero, int missing, HSTRING* out);

// Packs each pixel into a bit, 1 when (pixel >= threshold) equals oneAtOrAbove,
// each row padded with 0 bits to a whole byte.
bool PackBits(const HSTRING* pixels, int width, int height, int threshold, bool oneAtOrAbove, HSTRING* out);

// Expands run bytes (the run-length rule above) into pixels of white and black
// until pixels of them are made, writing no more than room; how many the runs
// made, the last run counted whole. eachRun, when given, hears the index of
// each run before it is written.
uint64_t ExpandRuns(const unsigned char* runs, uint32_t count, uint64_t pixels, unsigned char white,
                    unsigned char black, unsigned char* out, uint64_t room,
                    const std::function<void(uint32_t)>& eachRun = {});

}  // namespace image_codec

// The coded decoder: nibble-delta at depth 8, run-length at depth 1, from byte
// start of input. True when the output holds exactly width * height pixels.
bool DecodeCoded(HBITSTRING* input, HSTRING* output, int width, int height, int depth, int start);

// Decodes encodings 0 and 7: data that may start with the 36-byte wire header.
// Without one, width, height and depth are taken as passed in; with one they
// (and coded and the window) are read from it.
bool DecodeWireImage(HBITSTRING* input, HSTRING* output, bool* coded, int* width, int* height, int* depth, int* left,
                     int* top, int* right, int* bottom, int* step);

// The coded encoder. At depth 1 a pixel below threshold is black. Fails for an
// image whose first run is a single white pixel: its first byte would read back
// as the black marker.
bool EncodeCoded(HBITSTRING* output, HSTRING* pixels, int width, int height, int depth, int threshold);
