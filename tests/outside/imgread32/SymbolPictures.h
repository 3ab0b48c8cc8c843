#pragma once
// Gray pictures of symbols drawn by zxing-cpp's writer, the way an imager
// would see them: dark bars on white, with a quiet zone.
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <string>
#include <vector>

namespace symboltest {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;  // one byte per pixel, top row first
};

inline Picture Draw(ZXing::BarcodeFormat format, const std::string& text, int width, int height)
{
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(10).encode(text, width, height);
    Picture p{bits.width(), bits.height(), {}};
    p.pixels.resize(size_t(p.width) * p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.pixels[size_t(y) * p.width + x] = bits.get(x, y) ? 0 : 255;
    return p;
}

}  // namespace symboltest
