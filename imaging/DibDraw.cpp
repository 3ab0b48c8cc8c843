// Drawing a CDib into a Qt paint device.
#include <QImage>
#include <QPaintEngine>
#include <QtMath>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "imaging/Dib.h"
#include "imaging/DibDC.h"

namespace {

// The most pixels kept in the screen's format: a larger part (a large picture
// zoomed out) is kept at one byte a pixel, so the view never holds more than
// about its picture's size again.
constexpr int64_t kKeptScreenPixels = int64_t(4) << 20;

QRect ToQRect(const CRect& rect) { return QRect(rect.left, rect.top, rect.Width(), rect.Height()); }
CRect FromQRect(const QRect& rect) { return CRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1); }
int64_t Pixels(const QRect& rect) { return int64_t(rect.width()) * rect.height(); }

// The pixels of source that a draw onto dest can show on the painter's device:
// the part under its clip and its device, with a margin for the stretch's
// rounding. All of source when the painter turns or shears the picture.
QRect NeededPart(QPainter* dc, const QRect& dest, const QRect& source)
{
    const QTransform toDevice = dc->combinedTransform();
    QPaintDevice* device = dc->device();
    if (!device || toDevice.type() > QTransform::TxScale || !toDevice.isInvertible() || dest.width() <= 0 ||
        dest.height() <= 0)
        return source;
    QRectF visible = toDevice.inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
    if (dc->hasClipping()) visible &= dc->clipBoundingRect();
    visible &= QRectF(dest);
    if (visible.isEmpty()) return QRect();
    const double perX = double(source.width()) / dest.width(), perY = double(source.height()) / dest.height();
    const int marginX = 2 + int(std::ceil(perX)), marginY = 2 + int(std::ceil(perY));
    const int left = source.left() + int(std::floor((visible.left() - dest.left()) * perX)) - marginX;
    const int top = source.top() + int(std::floor((visible.top() - dest.top()) * perY)) - marginY;
    const int right = source.left() + int(std::ceil((visible.right() - dest.left()) * perX)) + marginX;
    const int bottom = source.top() + int(std::ceil((visible.bottom() - dest.top()) * perY)) + marginY;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & source;
}

// Colours of a picture of up to 8 bits a pixel; indexes beyond the table show
// black, as they do in the accessors.
QList<QRgb> ColourTable(const std::vector<RGBQUAD>& palette, int bits)
{
    QList<QRgb> table(bits <= 8 ? 1 << bits : 0, qRgb(0, 0, 0));
    for (size_t i = 0; i < palette.size() && i < size_t(table.size()); ++i)
        table[qsizetype(i)] = qRgb(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue);
    return table;
}

// The colour index of pixel x of a row of up to 8 bits a pixel.
BYTE IndexAt(const BYTE* row, int x, int bits)
{
    if (bits == 8) return row[x];
    const int perByte = 8 / bits;
    return BYTE((row[x / perByte] >> (bits * (perByte - 1 - x % perByte))) & ((1 << bits) - 1));
}

// One axis of Qt's stretch of a whole picture (its raster engine's scaling to
// the nearest pixel, in 16.16 fixed point): painting starts where the stretch
// meets the clip, at a source position rounded from there, and moves on by a
// step rounded down. So which source row a screen row shows depends on where
// the stretch starts; a stretch of a piece of the picture starts elsewhere and
// shows other rows now and then.
struct StretchAxis {
    int first = 0;      // the first position painted
    int count = 0;      // how many are painted from it
    quint32 start = 0;  // the source position of the first
    int step = 0;

    StretchAxis(int destStart, int destLength, int sourceStart, int sourceLength, int imageLength, int clipStart,
                int clipEnd)
    {
        const double scale = double(sourceLength) / destLength;
        step = int(0x10000 * scale);
        first = std::max(destStart, clipStart);
        count = std::min(destStart + destLength, clipEnd) - first;
        start = quint32(sourceStart * 65536.0) + quint32(qCeil((first + 0.5 - destStart) * scale * 65536) - 1);
        // Rounding may take the last position past the picture; it stays unpainted.
        if (count > 0) {
            const int last = int((start + quint32(step * (count - 1))) >> 16);
            if (last < 0 || last >= imageLength) --count;
        }
    }
    int Source(int at) const { return int((start + quint32(step) * quint32(at - first)) >> 16); }
};

}  // namespace

void CDib::DrawImageDeleter::operator()(QImage* image) const { delete image; }

const QImage& CDib::DrawImage(const CRect& wanted)
{
    const int width = m_header.biWidth, height = m_header.biHeight, bits = m_header.biBitCount;
    const QRect whole(0, 0, width, height);
    const QRect part = ToQRect(wanted) & whole;
    if (m_drawImage && ToQRect(m_drawPart).contains(part)) return *m_drawImage;
    // The old part goes first: two large ones at once would double the view's memory.
    m_drawImage.reset();
    // A part a little larger than asked for, so that a short scroll finds its pixels kept.
    QRect kept = whole;
    if (Pixels(kept) > kKeptScreenPixels)
        kept = part.adjusted(-part.width() / 2, -part.height() / 2, part.width() / 2, part.height() / 2) & whole;
    if (Pixels(kept) > kKeptScreenPixels) kept = part;
    const bool screenFormat = Pixels(kept) <= kKeptScreenPixels;
    const int x0 = kept.left();

    const QList<QRgb> table = ColourTable(m_palette, bits);

    QImage image;
    if (screenFormat) {
        image = QImage(kept.size(), QImage::Format_RGB32);
        for (int y = 0; y < kept.height(); ++y) {
            const BYTE* row = RowOf(kept.top() + y);
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            if (bits == 24) {
                for (int x = 0; x < kept.width(); ++x) {
                    const BYTE* p = row + size_t(x0 + x) * 3;
                    out[x] = qRgb(p[2], p[1], p[0]);
                }
            } else {
                for (int x = 0; x < kept.width(); ++x)
                    out[x] = table[IndexAt(row, x0 + x, bits)];
            }
        }
    } else if (bits == 24) {
        image = QImage(kept.size(), QImage::Format_BGR888);
        for (int y = 0; y < kept.height(); ++y)
            std::memcpy(image.scanLine(y), RowOf(kept.top() + y) + size_t(x0) * 3, size_t(kept.width()) * 3);
    } else {
        image = QImage(kept.size(), QImage::Format_Indexed8);
        for (int y = 0; y < kept.height(); ++y) {
            const BYTE* row = RowOf(kept.top() + y);
            uchar* out = image.scanLine(y);
            if (bits == 8) {
                std::memcpy(out, row + x0, size_t(kept.width()));
                continue;
            }
            for (int x = 0; x < kept.width(); ++x)
                out[x] = IndexAt(row, x0 + x, bits);
        }
        image.setColorTable(table);
    }
    static const QImage kNothing;
    if (image.isNull()) return kNothing;  // no memory for the part
    m_drawImage.reset(new QImage(std::move(image)));
    m_drawPart = FromQRect(kept);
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
    if (!dc->isActive()) return FALSE;
    CDibDC target(dc);
    target.SetStretchBltMode(COLORONCOLOR);
    if (!crop && Pixels(QRect(0, 0, width, height)) > kKeptScreenPixels && DrawSampled(dc, dest, source)) return TRUE;
    // A cropped source can reach past the picture; only the picture's own pixels are kept.
    const QRect part = NeededPart(dc, ToQRect(dest), ToQRect(source)) & QRect(0, 0, width, height);
    if (part.isEmpty()) return TRUE;  // nothing of the picture falls on the device
    const QImage& picture = DrawImage(FromQRect(part));
    if (picture.isNull()) return FALSE;
    const CPoint at(m_drawPart.left, m_drawPart.top);
    const CRect kept = m_drawPart;
    if (kept.left <= source.left && kept.top <= source.top && kept.right >= source.right &&
        kept.bottom >= source.bottom)
        return target.StretchBlt(
            dest, picture, CRect(source.left - at.x, source.top - at.y, source.right - at.x, source.bottom - at.y));
    // Only a part is kept: it goes where it lies in the whole stretch, at the
    // whole stretch's scale, so each device pixel shows the pixel it would.
    const double scaleX = double(dest.Width()) / source.Width(), scaleY = double(dest.Height()) / source.Height();
    return target.StretchBlt(QRectF(dest.left + (kept.left - source.left) * scaleX,
                                    dest.top + (kept.top - source.top) * scaleY, kept.Width() * scaleX,
                                    kept.Height() * scaleY),
                             picture);
}

BOOL CDib::DrawSampled(QPainter* dc, const CRect& dest, const CRect& source) const
{
    const int bits = m_header.biBitCount;
    QPaintEngine* engine = dc->paintEngine();
    QPaintDevice* device = dc->device();
    const QTransform toDevice = dc->deviceTransform();
    if (!engine || engine->type() != QPaintEngine::Raster || !device || toDevice.type() > QTransform::TxTranslate ||
        (bits != 24 && bits != 8 && bits != 4 && bits != 1))
        return FALSE;
    // Logical positions are the device's moved by whole pixels, or the
    // stretch would not fall on the pixels the blit's does.
    const int dx = int(toDevice.dx()), dy = int(toDevice.dy());
    if (dx != toDevice.dx() || dy != toDevice.dy()) return FALSE;
    const QRect target = ToQRect(dest);
    if (target.isEmpty() || source.Width() <= 0 || source.Height() <= 0) return TRUE;
    // The stretch starts at the painter's clip (the view's client area), not
    // at whatever part the window system asks to repaint, so every repaint
    // shows the same pixels.
    QRect clip = QRect(0, 0, device->width(), device->height()).translated(-dx, -dy);
    if (dc->hasClipping()) clip &= dc->clipBoundingRect().toAlignedRect();
    const StretchAxis columns(target.left(), target.width(), source.left, source.Width(), m_header.biWidth, clip.left(),
                              clip.right() + 1);
    const StretchAxis rows(target.top(), target.height(), source.top, source.Height(), m_header.biHeight, clip.top(),
                           clip.bottom() + 1);
    QRect shown = QRect(columns.first, rows.first, columns.count, rows.count) & clip;
    const QRegion repainted = engine->systemClip();
    if (!repainted.isEmpty()) shown &= repainted.boundingRect().translated(-dx, -dy);
    if (shown.isEmpty()) return TRUE;

    QImage image(shown.size(), QImage::Format_RGB32);
    if (image.isNull()) return FALSE;
    std::vector<int> sourceColumns(size_t(shown.width()));
    for (int x = 0; x < shown.width(); ++x)
        sourceColumns[size_t(x)] = columns.Source(shown.left() + x);
    const QList<QRgb> table = ColourTable(m_palette, bits);
    for (int y = 0; y < shown.height(); ++y) {
        const BYTE* row = RowOf(rows.Source(shown.top() + y));
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (bits == 24) {
            for (int x = 0; x < shown.width(); ++x) {
                const BYTE* p = row + size_t(sourceColumns[size_t(x)]) * 3;
                out[x] = qRgb(p[2], p[1], p[0]);
            }
        } else if (bits == 8) {
            for (int x = 0; x < shown.width(); ++x)
                out[x] = table[row[sourceColumns[size_t(x)]]];
        } else {
            for (int x = 0; x < shown.width(); ++x)
                out[x] = table[IndexAt(row, sourceColumns[size_t(x)], bits)];
        }
    }
    dc->drawImage(shown.topLeft(), image);
    return TRUE;
}
