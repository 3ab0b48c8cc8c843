#include "pdf417/BitmapRenderer.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace pdf417 {
namespace {

void ClearPixels(uint8_t* line, int64_t from, int64_t to)
{
    for (int64_t x = from; x < to; ++x)
        line[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
}

// One output line of symbol row r: bars dark, spaces and padding light; in the bottom
// zone (the last b lines of the row) and the right zone (the last b pixels of a
// module) a bar gives way to the space next to it.
void DrawLine(const ModuleMatrix& matrix, int r, bool bottomZone, int w, int b, uint8_t* line, size_t lineBytes)
{
    if (w == 1 && b == 0) {
        // One pixel a module: the matrix row inverted, padding light.
        const uint8_t* modules = matrix.bits.data() + static_cast<size_t>(r) * matrix.rowBytes;
        for (int i = 0; i < matrix.rowBytes; ++i)
            line[i] = static_cast<uint8_t>(~modules[i]);
        std::memset(line + matrix.rowBytes, 0xFF, lineBytes - static_cast<size_t>(matrix.rowBytes));
        return;
    }
    std::memset(line, 0xFF, lineBytes);
    const int last = matrix.rowModules - 1;
    const bool lastRow = r == matrix.rows - 1;
    const int rightStart = b > w ? 0 : w - b;
    for (int m = 0; m <= last; ++m) {
        if (!matrix.Bar(r, m)) continue;
        if (bottomZone && (lastRow || !matrix.Bar(r + 1, m))) continue;
        const int64_t x = int64_t{m} * w;
        bool rightLight = b > 0 && (m == last || !matrix.Bar(r, m + 1));
        if (!rightLight && b > 0 && bottomZone) rightLight = lastRow || !matrix.Bar(r + 1, m + 1);
        ClearPixels(line, x, x + (rightLight ? rightStart : w));
    }
}

}  // namespace

HGLOBAL RenderPdf417Bitmap(const ModuleMatrix& matrix, int& height, int& width, int moduleWidth, int rowHeight,
                           int barReduction)
{
    const int64_t pixelsWide = int64_t{matrix.rowModules} * moduleWidth;
    const int64_t linesHigh = int64_t{matrix.rows} * rowHeight;
    if (moduleWidth < 1 || rowHeight < 1 || pixelsWide > INT_MAX || linesHigh > INT_MAX) return nullptr;
    const int64_t lineBytes = 2 * ((pixelsWide + 15) / 16);
    if (lineBytes * linesHigh > static_cast<int64_t>(kMaxBitmapBytes)) return nullptr;

    HGLOBAL block = GlobalAlloc(static_cast<size_t>(lineBytes * linesHigh));
    if (!block) return nullptr;
    auto* out = static_cast<uint8_t*>(GlobalLock(block));
    const int b = barReduction < 0 ? 0 : barReduction;
    const size_t stride = static_cast<size_t>(lineBytes);
    for (int r = 0; r < matrix.rows; ++r) {
        uint8_t* rowStart = out + static_cast<size_t>(r) * rowHeight * stride;
        // Lines above the bottom zone are all alike, and so are those in it.
        const int bottomFrom = b >= rowHeight ? 0 : rowHeight - b;
        for (int j = 0; j < rowHeight; ++j) {
            uint8_t* line = rowStart + static_cast<size_t>(j) * stride;
            if (j == 0 || j == bottomFrom)
                DrawLine(matrix, r, j >= bottomFrom && b > 0, moduleWidth, b, line, stride);
            else
                std::memcpy(line, line - stride, stride);
        }
    }
    GlobalUnlock(block);
    height = static_cast<int>(linesHigh);
    width = static_cast<int>(pixelsWide);
    return block;
}

}  // namespace pdf417
