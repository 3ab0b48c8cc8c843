// Packed DIBs: the clipboard's form of a picture, in and out of a CDib.
#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QImage>
#include <QMimeData>

#include <cstring>

#include "framework/gui/Clipboard.h"
#include "imaging/Dib.h"
#include "services/MessageBoxes.h"

namespace {

constexpr const char* kBmpMime = "image/bmp";
constexpr const char* kPngMime = "image/png";

HGLOBAL BlockOf(const BYTE* data, size_t size)
{
    HGLOBAL block = GlobalAlloc(size);
    if (!block) return nullptr;
    std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    return block;
}

// Any picture as a 24-bit bottom-up packed DIB.
std::vector<BYTE> PackedFromImage(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_BGR888);
    const int width = image.width(), height = image.height();
    const UINT rowBytes = DibRowBytes(width, 24);
    std::vector<BYTE> packed(sizeof(BITMAPINFOHEADER) + size_t(rowBytes) * height, 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(packed.data());
    *header = DibInfoHeader(width, height, 24);
    header->biSizeImage = UINT(rowBytes * height);
    BYTE* bits = packed.data() + sizeof(BITMAPINFOHEADER);
    for (int y = 0; y < height; ++y)
        std::memcpy(bits + size_t(height - 1 - y) * rowBytes, image.constScanLine(y), size_t(width) * 3);
    return packed;
}

}  // namespace

CDib::CDib(HGLOBAL packedDib)
{
    const auto* data = static_cast<const BYTE*>(GlobalLock(packedDib));
    if (!data) return;
    std::vector<BYTE> header;
    size_t bitsOffset = 0;
    if (UnpackDib(data, GlobalSize(packedDib), header, bitsOffset))
        Create(reinterpret_cast<const BITMAPINFOHEADER*>(header.data()), data + bitsOffset);
    GlobalUnlock(packedDib);
}

std::vector<BYTE> CDib::GetPackedDib() const
{
    std::vector<BYTE> packed = GetPackedHeader();
    if (!packed.empty()) packed.insert(packed.end(), m_bits.begin(), m_bits.end());
    return packed;
}

BOOL CDib::CopyToClipboard()
{
    if (IsEmpty() || !qGuiApp) return FALSE;
    CClipboard clipboard;
    if (!clipboard.Open()) {
        ShowMessageBox("Failed to Open Clipboard");
        return FALSE;
    }
    if (!clipboard.Empty()) {
        ShowMessageBox("Failed to Empty Clipboard");
        return FALSE;
    }
    const std::vector<BYTE> packed = GetPackedDib();
    const BITMAPFILEHEADER fileHeader = DibFileHeader(
        DibColorTableSize(&m_header), UINT(packed.size() - sizeof(BITMAPINFOHEADER) - DibColorTableSize(&m_header)));
    QByteArray bmp(reinterpret_cast<const char*>(&fileHeader), sizeof fileHeader);
    bmp.append(reinterpret_cast<const char*>(packed.data()), qsizetype(packed.size()));

    auto* data = new QMimeData;
    // Other programs take the picture; this one reads back the exact depth and colours.
    QImage picture;
    picture.loadFromData(bmp, "BMP");
    data->setImageData(picture);
    data->setData(kBmpMime, bmp);
    return clipboard.SetData(data) ? TRUE : FALSE;
}

namespace {

constexpr DWORD kBiRle8 = 1, kBiRle4 = 2;
constexpr DWORD kCoreHeaderSize = 12;

bool HoldsBmpFile(const QByteArray& bmp)
{
    return bmp.size() > qsizetype(sizeof(BITMAPFILEHEADER)) && bmp.startsWith("BM");
}

// A BMP in a form the bitmap class does not hold but Qt reads: an OS/2 core
// header, or run-length coded pixels.
bool ForeignForm(const BYTE* packed, size_t size)
{
    DWORD headerSize = 0;
    if (size < sizeof headerSize) return false;
    std::memcpy(&headerSize, packed, sizeof headerSize);
    if (headerSize == kCoreHeaderSize) return true;
    BITMAPINFOHEADER info{};
    if (headerSize < sizeof info || size < sizeof info) return false;
    std::memcpy(&info, packed, sizeof info);
    return (info.biCompression == kBiRle8 && info.biBitCount == 8) ||
           (info.biCompression == kBiRle4 && info.biBitCount == 4);
}

// Whether a run-length coded pixel stream ends where one of its codes ends, or
// at its end-of-bitmap code. A cut stream that ends inside a code is not
// whole: Qt's reader fills the rest of that code with what it read last.
bool RunsEndWhole(const BYTE* runs, size_t size, bool fourBits)
{
    size_t at = 0;
    while (at < size) {
        if (size - at < 2) return false;
        const BYTE count = runs[at], value = runs[at + 1];
        at += 2;
        if (count != 0 || value < 2) {
            if (count == 0 && value == 1) return true;  // end of bitmap
            continue;                                   // a run, or end of line
        }
        // A move (two bytes), or value pixels as they are, padded to a whole word.
        const size_t bytes = value == 2 ? 2 : fourBits ? (value + 1u) / 2 : value;
        const size_t padded = (bytes + 1) / 2 * 2;
        if (size - at < padded) return false;
        at += padded;
    }
    return true;
}

// A run-length coded BMP whose stream is whole; true for any other form.
bool WholeRuns(const BYTE* packed, size_t size, DWORD fileBitOffset)
{
    BITMAPINFOHEADER info{};
    if (size < sizeof info) return true;
    std::memcpy(&info, packed, sizeof info);
    if (info.biSize < sizeof info || (info.biCompression != kBiRle8 && info.biCompression != kBiRle4)) return true;
    const uint64_t tableEnd = uint64_t(info.biSize) + DibColorTableSize(&info);
    const uint64_t start =
        fileBitOffset >= sizeof(BITMAPFILEHEADER) + tableEnd ? fileBitOffset - sizeof(BITMAPFILEHEADER) : tableEnd;
    if (start > size) return false;
    uint64_t end = size;
    if (info.biSizeImage != 0 && start + info.biSizeImage < end) end = start + info.biSizeImage;
    return RunsEndWhole(packed + start, size_t(end - start), info.biCompression == kBiRle4);
}

// One reading of Qt's into a picture already filled with the given byte.
bool ReadInto(const QByteArray& bmp, QImage& picture, uchar fill)
{
    std::memset(picture.bits(), fill, size_t(picture.sizeInBytes()));
    const uchar* before = picture.constBits();
    QBuffer buffer;
    buffer.setData(bmp);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    // Qt's reader fills a picture of the right size and form in place.
    return reader.read(&picture) && picture.constBits() == before;
}

// Qt's reading of a foreign BMP, or null when Qt leaves any pixel unwritten
// (a cut file, a run-length stream that stops early): read twice into pictures
// filled with different bytes, which then differ where nothing was written.
QImage WholeForeignPicture(const QByteArray& bmp)
{
    QBuffer buffer;
    buffer.setData(bmp);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    if (!size.isValid() || size.isEmpty() || format == QImage::Format_Invalid) return QImage();
    QImage zeros(size, format), ones(size, format);
    if (zeros.isNull() || ones.isNull()) return QImage();
    if (format == QImage::Format_Indexed8) {
        zeros.setColorCount(256);
        ones.setColorCount(256);
    }
    if (!ReadInto(bmp, zeros, 0x00) || !ReadInto(bmp, ones, 0xFF)) return QImage();
    if (zeros.size() != size || ones.size() != size || zeros.sizeInBytes() != ones.sizeInBytes()) return QImage();
    const size_t rowBytes = (size_t(zeros.width()) * size_t(zeros.depth()) + 7) / 8;
    for (int y = 0; y < size.height(); ++y)
        if (std::memcmp(zeros.constScanLine(y), ones.constScanLine(y), rowBytes) != 0) return QImage();
    return zeros;
}

// A BMP file of the clipboard as a packed DIB whose pixels follow its table,
// or empty when it is not whole.
std::vector<BYTE> PackedFromBmpFile(const QByteArray& bmp)
{
    BITMAPFILEHEADER fileHeader{};
    std::memcpy(&fileHeader, bmp.constData(), sizeof fileHeader);
    const auto* packed = reinterpret_cast<const BYTE*>(bmp.constData()) + sizeof fileHeader;
    const size_t size = size_t(bmp.size()) - sizeof fileHeader;
    std::vector<BYTE> header;
    size_t bitsOffset = 0;
    if (CDib::UnpackBmp(packed, size, fileHeader.bfOffBits, header, bitsOffset)) {
        const auto& info = *reinterpret_cast<const BITMAPINFOHEADER*>(header.data());
        const size_t pixelBytes = size_t(DibRowBytes(info.biWidth, info.biBitCount)) *
                                  size_t(info.biHeight < 0 ? -int64_t(info.biHeight) : info.biHeight);
        header.insert(header.end(), packed + bitsOffset, packed + bitsOffset + pixelBytes);
        return header;
    }
    if (!ForeignForm(packed, size) || !WholeRuns(packed, size, fileHeader.bfOffBits)) return {};
    const QImage picture = WholeForeignPicture(bmp);
    return picture.isNull() ? std::vector<BYTE>() : PackedFromImage(picture);
}

}  // namespace

bool ClipboardHoldsDib(const QMimeData* data)
{
    return data && (HoldsBmpFile(data->data(kBmpMime)) || data->hasImage());
}

HGLOBAL ClipboardDib(const QMimeData* data)
{
    if (!data) return nullptr;
    const QByteArray bmp = data->data(kBmpMime);
    std::vector<BYTE> packed;
    if (HoldsBmpFile(bmp)) {
        packed = PackedFromBmpFile(bmp);
        // A BMP that is not whole is never filled in; only a picture offered
        // beside it in another form may take its place.
        if (packed.empty() && data->hasFormat(kPngMime)) {
            const QImage picture = QImage::fromData(data->data(kPngMime), "PNG");
            if (!picture.isNull()) packed = PackedFromImage(picture);
        }
    } else if (data->hasImage()) {
        const QImage picture = qvariant_cast<QImage>(data->imageData());
        if (!picture.isNull()) packed = PackedFromImage(picture);
    }
    return packed.empty() ? nullptr : BlockOf(packed.data(), packed.size());
}
