#pragma once
// Test helper: reads an Aztec symbol back with zxing-cpp, an independent decoder.
// The image is given as a dark-pixel predicate, so bitmaps of any layout serve.
// Also the size in pixels that the encoder reports for some data.

#include <ZXing/ReadBarcode.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "outside/bullseye32/Bullseye32.h"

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

// Width and height of the encoder's symbol of data at elementSize pixels a
// module; 0 x 0 when it gives none.
inline std::pair<int, int> EncodedAztecSize(const std::string& data, int elementSize)
{
    AztecSymbolParams params{};
    params.data = reinterpret_cast<const unsigned char*>(data.data());
    params.dataLength = static_cast<int32_t>(data.size());
    params.elementSize = elementSize;
    params.fixed20 = params.fixed24 = 1;
    int height = 0, width = 0;
    void* bits = nullptr;
    HGLOBAL block = AztecEncode(&params, &height, &width, &bits);
    if (!block) return {0, 0};
    GlobalUnlock(block);
    GlobalFree(block);
    return {width, height};
}

}  // namespace aztectest
