#pragma once
// Test helper: reads an Aztec symbol back with zxing-cpp, an independent decoder.
// The image is given as a dark-pixel predicate, so bitmaps of any layout serve.

#include <ZXing/ReadBarcode.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace aztectest {

// The bytes the symbol holds, or nothing when it does not scan. A quiet zone of
// `quiet` pixels is put around the image first.
inline std::optional<std::string> ReadAztec(int width, int height, const std::function<bool(int, int)>& dark,
                                            int quiet = 16)
{
    const int w = width + 2 * quiet, h = height + 2 * quiet;
    std::vector<uint8_t> lum(static_cast<size_t>(w) * h, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (dark(x, y)) lum[static_cast<size_t>(y + quiet) * w + x + quiet] = 0;
    const auto hints = ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::Aztec).setTryHarder(true);
    const auto result = ZXing::ReadBarcode(ZXing::ImageView(lum.data(), w, h, ZXing::ImageFormat::Lum), hints);
    if (!result.isValid()) return std::nullopt;
    const auto& bytes = result.bytes();
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace aztectest
