#pragma once
// The exported interface of stackbar32: a PDF417 symbol from a block of bytes, as a
// one-bit bitmap in a memory block (memblock/GlobalMemory.h) that the caller copies,
// unlocks and frees. Bitmap: rows top to bottom, each padded to 16 bits, most
// significant bit first, 0 = bar, no quiet zone.

#include <cstdint>

#include "memblock/GlobalMemory.h"

#define STACKBAR32_API __attribute__((visibility("default")))

// Lets the encoder choose the level, the columns or the row height.
#define PDF417_AUTO 30000

extern "C" {

struct PDF417EncodeParams {
    const unsigned char* data;
    int32_t dataLength;
    int32_t eccLevel;      // 0 to 8, or PDF417_AUTO
    int32_t columns;       // data columns per row, 1 to 30, or PDF417_AUTO
    int32_t moduleWidth;   // pixels per module, 1 or more
    int32_t rowHeight;     // pixels per row, 1 or more; PDF417_AUTO becomes 2 x moduleWidth here
    int32_t truncated;     // nonzero: no right row indicator, stop pattern one bar
    int32_t barReduction;  // pixels taken off the right and bottom edges of bars
};

// The bitmap block, locked once, with its size in pixels and its first byte; null on
// any failure (then height, width and bits say nothing).
STACKBAR32_API HGLOBAL PDF417Encode(PDF417EncodeParams* params, int* height, int* width, void** bits);

// Sets the ECI value that later symbols carry (0 to 899; -1 for none) and returns it.
STACKBAR32_API int SetPDF417_ECI(int eci);

// Copies "Last Checkpoint: 4.0.1.2 " and a terminator into a buffer of at least 26
// bytes; returns 0.
STACKBAR32_API int GetPDF417EncoderRevString(char* buffer);
}
