#pragma once
// Test helpers: encode through the exported interface and read the bitmap back with
// zxing-cpp, an independent decoder.

#include <ZXing/ReadBarcode.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdf417/Stackbar32.h"

namespace pdf417test {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits;  // as returned, rows padded to 16 bits

    int RowBytes() const { return 2 * ((width + 15) / 16); }
    bool Dark(int x, int y) const { return !(bits[static_cast<size_t>(y) * RowBytes() + x / 8] & (0x80 >> (x % 8))); }
};

struct EncodeOptions {
    int level = PDF417_AUTO;
    int columns = PDF417_AUTO;
    int moduleWidth = 1;
    int rowHeight = 1;
    bool truncated = false;
    int barReduction = 0;
};

// Encodes, copies the bits out and frees the block as the program does.
inline std::optional<Bitmap> Encode(const std::string& data, const EncodeOptions& o = {})
{
    PDF417EncodeParams p{reinterpret_cast<const unsigned char*>(data.data()),
                         static_cast<int32_t>(data.size()),
                         o.level,
                         o.columns,
                         o.moduleWidth,
                         o.rowHeight,
                         o.truncated ? 1 : 0,
                         o.barReduction};
    int height = 0, width = 0;
    void* bits = nullptr;
    HGLOBAL block = PDF417Encode(&p, &height, &width, &bits);
    if (!block) return std::nullopt;
    Bitmap b{width, height, {}};
    b.bits.assign(static_cast<uint8_t*>(bits), static_cast<uint8_t*>(bits) + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return b;
}

// The bitmap scaled up by `scale` with a quiet zone of `quiet` pixels around it.
inline std::vector<uint8_t> ToLuminance(const Bitmap& b, int scale, int quiet, int& w, int& h)
{
    w = b.width * scale + 2 * quiet;
    h = b.height * scale + 2 * quiet;
    std::vector<uint8_t> lum(static_cast<size_t>(w) * h, 255);
    for (int y = 0; y < b.height * scale; ++y)
        for (int x = 0; x < b.width * scale; ++x)
            if (b.Dark(x / scale, y / scale)) lum[static_cast<size_t>(y + quiet) * w + x + quiet] = 0;
    return lum;
}

struct Reading {
    std::string bytes;
    bool hasEci = false;
};

inline std::optional<Reading> Read(const Bitmap& b, int scale = 2)
{
    int w = 0, h = 0;
    const auto lum = ToLuminance(b, scale, 8 * scale, w, h);
    const auto hints = ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::PDF417).setTryHarder(true);
    const auto result = ZXing::ReadBarcode(ZXing::ImageView(lum.data(), w, h, ZXing::ImageFormat::Lum), hints);
    if (!result.isValid()) return std::nullopt;
    const auto& bytes = result.bytes();
    return Reading{std::string(bytes.begin(), bytes.end()), result.hasECI()};
}

}  // namespace pdf417test
