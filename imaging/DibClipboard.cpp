// Packed DIBs: the clipboard's form of a picture, in and out of a CDib.
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstring>

#include "framework/gui/Clipboard.h"
#include "imaging/Dib.h"
#include "services/MessageBoxes.h"

namespace {

constexpr const char* kBmpMime = "image/bmp";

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

bool HoldsBmpFile(const QByteArray& bmp)
{
    return bmp.size() > qsizetype(sizeof(BITMAPFILEHEADER)) && bmp.startsWith("BM");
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
    QImage picture;
    if (HoldsBmpFile(bmp)) {
        const auto* packed = reinterpret_cast<const BYTE*>(bmp.constData()) + sizeof(BITMAPFILEHEADER);
        const size_t size = size_t(bmp.size()) - sizeof(BITMAPFILEHEADER);
        std::vector<BYTE> header;
        size_t bitsOffset = 0;
        if (CDib::UnpackDib(packed, size, header, bitsOffset)) return BlockOf(packed, size);
        // A form the bitmap class does not hold (run-length coded, say): the picture as Qt reads it.
        picture = QImage::fromData(bmp, "BMP");
    }
    if (picture.isNull() && data->hasImage()) picture = qvariant_cast<QImage>(data->imageData());
    if (picture.isNull()) return nullptr;
    const std::vector<BYTE> packed = PackedFromImage(picture);
    return BlockOf(packed.data(), packed.size());
}
