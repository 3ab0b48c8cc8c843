#pragma once
// The 36-character text in front of a raw image on the wire:
//
//     "]!!)" depth 'b' coding '(' width height left top right bottom step
//
// depth is the digit 1 or 8, coding 'T' (coded: run-length or nibble-delta) or
// 'U' (uncoded: packed bits or one byte per pixel); each of the seven fields is
// four decimal digits with leading zeros. The pixel data follow at offset 36.

#include <cstdint>

#include "strings/HString.h"

struct IMAGE_WIRE_HEADER {
    int Depth = 8;
    bool Coded = false;
    int Width = 0;
    int Height = 0;
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Step = 1;
};

namespace image_wire {

// The eight leading bytes: the mark, a depth digit 1 or 8, 'b', 'T' or 'U', '('.
// Fills Depth and Coded.
bool ReadHeaderStart(const unsigned char* data, uint32_t length, IMAGE_WIRE_HEADER* header);

// The seven fields at offsets 8 to 35; false, with nothing changed, when the data
// are shorter or any of the 28 characters is not a decimal digit.
bool ReadHeaderFields(const unsigned char* data, uint32_t length, IMAGE_WIRE_HEADER* header);

// Appends the 36 characters. False, with nothing appended, when a field lies
// outside 0..9999 (it would shift every field after it) or the depth is no digit.
bool AppendHeader(const IMAGE_WIRE_HEADER& header, HSTRING* out);

}  // namespace image_wire
