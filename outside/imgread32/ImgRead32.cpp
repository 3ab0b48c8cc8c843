// The decoder stand-in: zxing-cpp's multi-format reader over the caller's
// gray pixels.
#include "outside/imgread32/ImgRead32.h"

#include <ZXing/ReadBarcode.h>
#include <ZXing/ZXVersion.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::atomic<int> g_lastDecodeMs{0};

}  // namespace

extern "C" {

int qzDecode(int width, int height, const BYTE* pixels, int bits, char* result)
{
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    if (pixels && width > 0 && height > 0 && bits == 8) {
        const auto hints = ZXing::DecodeHints().setTryHarder(true).setTryRotate(true);
        const ZXing::Result found =
            ZXing::ReadBarcode(ZXing::ImageView(pixels, width, height, ZXing::ImageFormat::Lum), hints);
        // The symbol's own bytes, as the maker's decoder hands them back: ISO 8859-1
        // for the symbologies whose default that is, never transcoded to UTF-8.
        if (found.isValid()) text.assign(found.bytes().begin(), found.bytes().end());
    }
    const int n = static_cast<int>(std::min<size_t>(text.size(), kQzResultBytes - 1));
    if (result) {
        std::memcpy(result, text.data(), static_cast<size_t>(n));
        result[n] = '\0';
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    g_lastDecodeMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    return result ? n : 0;
}

int qzGetDecodeTime() { return g_lastDecodeMs; }

void qzGetDecoderRevString(char* text)
{
    if (text)
        std::snprintf(text, kQzRevisionBytes, "imgread32 1.0 (zxing-cpp %d.%d.%d)", ZXING_VERSION_MAJOR,
                      ZXING_VERSION_MINOR, ZXING_VERSION_PATCH);
}
}
