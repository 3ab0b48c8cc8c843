#include "outside/bullseye32/Bullseye32.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <cstring>
#include <exception>
#include <string>

namespace {

// Every byte as the code point of the same value: with ISO 8859-1 the writer puts
// the bytes into the symbol unchanged.
std::wstring BytesAsLatin1(const unsigned char* data, int length)
{
    std::wstring text(static_cast<size_t>(length), L'\0');
    for (int i = 0; i < length; ++i)
        text[static_cast<size_t>(i)] = static_cast<wchar_t>(data[i]);
    return text;
}

}  // namespace

extern "C" HGLOBAL AztecEncode(AztecSymbolParams* params, int* height, int* width, void** bits)
{
    if (!params || !height || !width || !bits || !params->data || params->dataLength <= 0 || params->elementSize < 1 ||
        params->elementSize > AZTEC_MAX_ELEMENT_SIZE)
        return nullptr;
    ZXing::BitMatrix matrix;
    try {
        ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::Aztec);
        writer.setEncoding(ZXing::CharacterSet::ISO8859_1).setMargin(0);
        // Size 0 asks for one pixel per module.
        matrix = writer.encode(BytesAsLatin1(params->data, params->dataLength), 0, 0);
    } catch (const std::exception&) {
        return nullptr;  // more data than the largest symbol holds
    }
    const int scale = params->elementSize;
    const int w = matrix.width() * scale;
    const int h = matrix.height() * scale;
    if (w <= 0 || h <= 0) return nullptr;
    const size_t rowBytes = 2 * ((static_cast<size_t>(w) + 15) / 16);
    HGLOBAL block = GlobalAlloc(rowBytes * static_cast<size_t>(h));
    if (!block) return nullptr;
    auto* out = static_cast<unsigned char*>(GlobalLock(block));
    // Start all light, padding included, then clear the dark modules' bits.
    std::memset(out, 0xFF, rowBytes * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        unsigned char* row = out + static_cast<size_t>(y) * rowBytes;
        for (int x = 0; x < w; ++x)
            if (matrix.get(x / scale, y / scale)) row[x / 8] &= static_cast<unsigned char>(~(0x80 >> (x % 8)));
    }
    *height = h;
    *width = w;
    *bits = out;
    return block;
}
