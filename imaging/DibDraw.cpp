// Drawing a CDib into a Qt paint device.
#include <QImage>
#include <QPainter>

#include <cstring>
#include <memory>

#include "imaging/Dib.h"
#include "imaging/DibDC.h"

void CDib::DrawImageDeleter::operator()(QImage* image) const { delete image; }

const QImage& CDib::DrawImage()
{
    if (m_drawImage) return *m_drawImage;
    const int width = m_header.biWidth, height = m_header.biHeight, bits = m_header.biBitCount;
    QImage image;
    if (bits == 24) {
        image = QImage(width, height, QImage::Format_BGR888);
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), RowOf(y), size_t(width) * 3);
    } else {
        // Indexes beyond the colour table show black, as they do in the accessors.
        QList<QRgb> table(1 << bits, qRgb(0, 0, 0));
        for (size_t i = 0; i < m_palette.size() && i < size_t(table.size()); ++i)
            table[qsizetype(i)] = qRgb(m_palette[i].rgbRed, m_palette[i].rgbGreen, m_palette[i].rgbBlue);
        if (bits == 1) {
            // Both keep the leftmost pixel in the most significant bit and pad rows to 32 bits.
            image = QImage(width, height, QImage::Format_Mono);
            for (int y = 0; y < height; ++y)
                std::memcpy(image.scanLine(y), RowOf(y), m_rowBytes);
        } else {
            image = QImage(width, height, QImage::Format_Indexed8);
            for (int y = 0; y < height; ++y) {
                const BYTE* row = RowOf(y);
                uchar* out = image.scanLine(y);
                if (bits == 8) {
                    std::memcpy(out, row, size_t(width));
                    continue;
                }
                const int perByte = 8 / bits, mask = (1 << bits) - 1;
                for (int x = 0; x < width; ++x)
                    out[x] = uchar((row[x / perByte] >> (bits * (perByte - 1 - x % perByte))) & mask);
            }
        }
        image.setColorTable(table);
    }
    // Kept in the screen's format: Qt would otherwise map the whole picture
    // through its colour table again on every draw.
    image.convertTo(QImage::Format_RGB32);
    m_drawImage.reset(new QImage(std::move(image)));
    return *m_drawImage;
}

BOOL CDib::Draw(QPainter* dc, CRect* rect, double zoom, BOOL /*forceBackground*/, BOOL crop)
{
    if (IsEmpty() || !dc || !rect) return FALSE;
    if (m_bBitsChanged) {
        OnBitsChanged();
        m_drawImage.reset();
        m_bBitsChanged = FALSE;
    }
    const int width = m_header.biWidth, height = m_header.biHeight;
    CRect source(0, 0, width, height);
    CRect dest = *rect;
    if (dest.Width() == 0 || dest.Height() == 0) {
        dest.right = int(width * zoom + dest.left);
        dest.bottom = int(height * zoom + dest.top);
    }
    if (crop) {
        dest = *rect;
        const int zoomedWidth = int(width * zoom + rect->left) - rect->left;
        const int zoomedHeight = int(height * zoom + rect->top) - rect->top;
        // An image that shrinks to nothing at this zoom has no part to show.
        if (zoomedWidth <= 0 || zoomedHeight <= 0) return FALSE;
        source.right = int(int64_t(rect->Width()) * width / zoomedWidth);
        source.bottom = int(int64_t(rect->Height()) * height / zoomedHeight);
    }
    if (m_header.biBitCount <= 8 && m_palette.empty()) return FALSE;
    CDibDC target(dc);
    target.SetStretchBltMode(COLORONCOLOR);
    return target.StretchBlt(dest, DrawImage(), source);
}
