/*
 * Keeps a 1-bit picture as rows padded to 16 bits and hands out its measures and raw bytes, so a
 * caller can take the row width from GetBitmap before sizing a buffer for GetBitmapBits.
 */
#include "imaging/Bitmap.h"

#include <algorithm>
#include <cstring>

namespace {

// Wider or higher than any symbol or sensor: a size beyond this is a mistake.
constexpr int kMaxSide = 32768;

}  // namespace

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (planes != 1 || bitsPerPixel != 1 || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return FALSE;
    m_width = width;
    m_height = height;
    // Rounds up to whole 16-bit words: 17 pixels give 32 / 16 * 2 = 4 bytes.
    m_widthBytes = (width + 15) / 16 * 2;
    m_bits.assign(size_t(m_widthBytes) * height, 0);
    if (bits) std::memcpy(m_bits.data(), bits, m_bits.size());
    return TRUE;
}

int CBitmap::GetBitmap(BITMAP* out) const
{
    if (!out || m_bits.empty()) return 0;
    *out = BITMAP{0, m_width, m_height, m_widthBytes, 1, 1, nullptr};
    return int(sizeof *out);
}

DWORD CBitmap::GetBitmapBits(DWORD count, void* out) const
{
    const DWORD n = DWORD(std::min<size_t>(count, m_bits.size()));
    if (out && n) std::memcpy(out, m_bits.data(), n);
    return out ? n : 0;
}
