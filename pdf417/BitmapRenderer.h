#pragma once
// The module matrix scaled into the caller's one-bit bitmap, with bar reduction.

#include <cstddef>

#include "memblock/GlobalMemory.h"
#include "pdf417/SymbolLayout.h"

namespace pdf417 {

// Bitmaps larger than this are refused.
constexpr size_t kMaxBitmapBytes = size_t{256} << 20;

// An unlocked block holding the bitmap (rows padded to 16 bits, 0 = bar), with height
// and width set in pixels; null when the size passes the bound or memory is short.
HGLOBAL RenderPdf417Bitmap(const ModuleMatrix& matrix, int& height, int& width, int moduleWidth, int rowHeight,
                           int barReduction);

}  // namespace pdf417
