#pragma once
// The exported interface of bullseye32, the Aztec encoder: a symbol from a block of
// bytes, as a one-bit bitmap in a memory block (memblock/GlobalMemory.h) that the
// caller copies, unlocks and frees. Bitmap: rows top to bottom, each padded to 16
// bits, most significant bit first, 0 = dark module, no quiet zone.
//
// The library has this one export. The parameter block keeps the field order and
// widths of the 32-bit block; here the data pointer is a native one, so every field
// after it sits 4 bytes further on.

#include <cstddef>
#include <cstdint>

#include "memblock/GlobalMemory.h"

#define BULLSEYE32_API __attribute__((visibility("default")))

extern "C" {

struct AztecSymbolParams {
    const unsigned char* data;
    int32_t dataLength;   // above 0
    int32_t elementSize;  // pixels per module, 1 to AZTEC_MAX_ELEMENT_SIZE
    int32_t fixed12;      // 0
    int32_t fixed16;      // 0
    int32_t fixed20;      // 1
    int32_t fixed24;      // 1
    uint8_t fixed28;      // 0
    uint8_t reserved[27];
    int32_t fixed56;  // 0
    int32_t fixed60;  // 0
};

// A module larger than this gives no symbol: the bitmap of the largest symbol
// would pass 11 MB.
#define AZTEC_MAX_ELEMENT_SIZE 64

// The bitmap block, locked once, with its size in pixels and its first byte; null
// on any failure (no data, a bad element size, more data than the largest symbol
// holds, memory short), and then height, width and bits say nothing.
BULLSEYE32_API HGLOBAL AztecEncode(AztecSymbolParams* params, int* height, int* width, void** bits);
}
