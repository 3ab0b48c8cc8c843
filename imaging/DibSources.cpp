// Images built from other forms: bitmap resources, pixel blocks and
// monochrome device bitmaps.
#include <QFile>

#include <cstring>

#include "imaging/Bitmap.h"
#include "imaging/Dib.h"

namespace {

// A BMP file's packed DIB into a fresh image; false leaves it empty.
bool LoadResource(CDib& dib, const CString& module, UINT id)
{
    // The resource id becomes the file name: id 128 in module directory m is read from m/128.bmp.
    QFile file(QString::fromLocal8Bit(static_cast<const char*>(module)) + QStringLiteral("/%1.bmp").arg(id));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    // The length must exceed the file header, so the subtraction below cannot wrap and at least
    // one DIB byte follows.
    if (bytes.size() <= qsizetype(sizeof(BITMAPFILEHEADER)) || !bytes.startsWith("BM")) return false;
    BITMAPFILEHEADER fileHeader{};
    std::memcpy(&fileHeader, bytes.constData(), sizeof fileHeader);
    const auto* packed = reinterpret_cast<const BYTE*>(bytes.constData()) + sizeof(BITMAPFILEHEADER);
    std::vector<BYTE> header;
    size_t bitsOffset = 0;
    // bitsOffset counts from packed, past the file header, so it is added to packed and not to the
    // start of the file.
    return CDib::UnpackBmp(packed, size_t(bytes.size()) - sizeof(BITMAPFILEHEADER), fileHeader.bfOffBits, header,
                           bitsOffset) &&
           dib.Create(reinterpret_cast<const BITMAPINFOHEADER*>(header.data()), packed + bitsOffset);
}

}  // namespace

// A constructor returns no result, so a failed load shows only as an empty image.
CDib::CDib(const CString& module, UINT id) { LoadResource(*this, module, id); }

CDib::CDib(CFile* file, const CString& module, UINT id)
{
    // While the base is being constructed this call reaches CDib's own Read, never a derived
    // class's override.
    if (!Read(file)) LoadResource(*this, module, id);
}

BOOL CDib::CreateFromPixelHandle(HGLOBAL pixels, int width, int height, BOOL showProgress)
{
    const auto* data = static_cast<const BYTE*>(GlobalLock(pixels));
    if (!data) return FALSE;
    // One byte per pixel is expected. The signs are tested first because a negative side would
    // convert to a huge size_t, and widening before the multiplication avoids int overflow.
    const bool fits = width > 0 && height > 0 && GlobalSize(pixels) >= size_t(width) * size_t(height);
    const BOOL result = fits && CreateFromPixels(data, width, height, showProgress, TRUE);
    GlobalUnlock(pixels);
    return result;
}

BOOL CDib::CreateFromMonoBitmap(const CBitmap* bitmap)
{
    BITMAP record{};
    if (!bitmap || !bitmap->GetBitmap(&record)) return FALSE;
    const int rowBytes = record.bmWidthBytes, height = record.bmHeight;
    std::vector<BYTE> source(size_t(rowBytes) * height);
    if (bitmap->GetBitmapBits(DWORD(source.size()), source.data()) != source.size()) return FALSE;

    std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD), 0);
    // The image is made as wide as the whole source row, padding included: 20 pixels in 4-byte
    // rows give a width of 32.
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
    *header = DibInfoHeader(rowBytes * 8, height, 1);
    auto* table = reinterpret_cast<RGBQUAD*>(header + 1);
    table[0] = RGBQUAD{0, 0, 0, 0};
    table[1] = RGBQUAD{255, 255, 255, 0};

    const size_t dibRowBytes = size_t(rowBytes + 3) / 4 * 4;
    std::vector<BYTE> bits(dibRowBytes * height, 0);
    for (int y = 0; y < height; ++y) {
        // DIB rows run bottom to top, so source row 0 of 10 lands in row 9.
        BYTE* row = bits.data() + size_t(height - 1 - y) * dibRowBytes;
        std::memcpy(row, source.data() + size_t(y) * rowBytes, size_t(rowBytes));
        // The padding columns become visible pixels, so their bits are set to index 1, white. With
        // bmWidth 20, x = 20 sets mask 0x08 in byte 2.
        for (int x = record.bmWidth; x < rowBytes * 8; ++x)
            row[x / 8] |= BYTE(0x80 >> (x % 8));
    }
    return Create(header, bits.data());
}
