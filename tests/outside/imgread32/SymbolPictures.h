#pragma once
// Gray pictures of symbols drawn by zxing-cpp's writer, the way an imager
// would see them: dark bars on white, with a quiet zone; and symbols holding
// "café ü" made by zint and python3-qrcode (tools/latin_symbols.py) with what
// zxing-cpp's own Python binding reads from them.
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/strings/OutsideTool.h"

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

// The outside symbols' names: two ISO 8859-1 QR codes (zint, python3-qrcode),
// an ISO 8859-1 Code 128 (zint) and a QR code whose ECI says UTF-8 (zint).
inline const std::vector<std::string> kLatinSymbols = {"qr_zint", "qr_qrcode", "code128_zint", "qr_utf8_eci"};

// Makes them in folder with the system's Python; false when it could not
// (output says why).
inline bool MakeLatinSymbols(const std::string& folder, std::string* output)
{
    return outside_tool::Capture(outside_tool::Python() +
                                     " '" ORV_SOURCE_DIR "/tests/outside/imgread32/tools/latin_symbols.py' '" + folder +
                                     "' 2>&1",
                                 output);
}

// One of them: its picture, and zxing-cpp's bytes of it.
struct OutsideSymbol {
    Picture picture;
    std::string zxingBytes;
};

inline OutsideSymbol ReadLatinSymbol(const std::string& folder, const std::string& name)
{
    OutsideSymbol symbol;
    std::ifstream(folder + "/" + name + ".size") >> symbol.picture.width >> symbol.picture.height;
    std::ifstream gray(folder + "/" + name + ".gray", std::ios::binary);
    symbol.picture.pixels.assign(std::istreambuf_iterator<char>(gray), {});
    std::string hex;
    std::ifstream(folder + "/" + name + ".bytes") >> hex;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        symbol.zxingBytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return symbol;
}

}  // namespace symboltest
