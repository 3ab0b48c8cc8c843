#pragma once
// The image view's own paint against Qt's blit of the same picture: the whole
// picture in the screen's format, stretched to the zoomed size by QPainter and
// moved by the scroll position, the least a viewer can do. In the client area
// (beside the scroll bars) the two must give the same pixels; the first one
// that differs is named.
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imageview/ImgView.h"
#include "imaging/Dib.h"

namespace blitcheck {

// A gray picture of width x height whose rows and columns all differ, so a
// pixel taken from a neighbouring source row or column shows.
inline std::vector<BYTE> Pattern(int width, int height)
{
    std::vector<BYTE> gray(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            gray[size_t(y) * width + x] = BYTE((x * 3 + y * 5 + (x * y) % 17) & 0xFF);
    return gray;
}

inline QImage ScreenFormat(const std::vector<BYTE>& gray, int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), gray.data() + size_t(y) * width, size_t(width));
    return image.convertToFormat(QImage::Format_RGB32);
}

// The view's own paint: the picture, its erase and the corner between the
// bars, without the bars, which are Qt's widgets.
inline void RenderView(CImgView* view, QImage& screen)
{
    view->render(&screen, QPoint(), QRegion(), QWidget::DrawWindowBackground);
}

// Qt's blit of picture at zoom step, scrolled to at, onto a white screen.
inline void Blit(QImage& screen, const QImage& picture, int step, CPoint at)
{
    const double zoom = CImgView::ZoomScale(step);
    QPainter painter(&screen);
    painter.fillRect(screen.rect(), Qt::white);
    painter.translate(-at.x, -at.y);
    painter.drawImage(QRectF(0, 0, int(picture.width() * zoom), int(picture.height() * zoom)), picture);
    painter.end();
}

// Empty when the view, as it is zoomed and scrolled now, paints its client
// area as the blit does; else where and how the first pixel differs.
inline std::string FirstDifference(CImgView* view, const QImage& picture)
{
    const QSize size = view->size();
    QImage painted(size, QImage::Format_RGB32), blitted(size, QImage::Format_RGB32);
    RenderView(view, painted);
    const CPoint at = view->GetScrollPosition();
    Blit(blitted, picture, view->m_nZoomStep, at);
    const CSize client = view->GetClientSize();
    for (int y = 0; y < client.cy; ++y) {
        const auto* mine = reinterpret_cast<const QRgb*>(painted.constScanLine(y));
        const auto* blit = reinterpret_cast<const QRgb*>(blitted.constScanLine(y));
        if (std::memcmp(mine, blit, size_t(client.cx) * sizeof(QRgb)) == 0) continue;
        for (int x = 0; x < client.cx; ++x)
            if (mine[x] != blit[x]) {
                char text[200];
                std::snprintf(text, sizeof text,
                              "%dx%d at zoom step %d, scrolled to %d,%d: the view paints %08x at %d,%d where the "
                              "blit paints %08x",
                              picture.width(), picture.height(), view->m_nZoomStep, at.x, at.y, unsigned(mine[x]), x, y,
                              unsigned(blit[x]));
                return text;
            }
    }
    return {};
}

}  // namespace blitcheck
