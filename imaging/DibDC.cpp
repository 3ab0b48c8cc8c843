/*
 * Wraps a QPainter for the length of one draw and turns device-context style calls into painter
 * calls. Text calls funnel through ExtTextOut, except tabbed and formatted text, which measure and
 * draw by themselves. Stretches are scaled under the render hint that SetStretchBltMode chose, so
 * the mode must be set before StretchBlt. The painter is borrowed: it has to be non-null at
 * construction and outlive this object, because the destructor writes the saved hint back to it.
 */
#include "imaging/DibDC.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <cstdint>

#include "framework/gui/QtText.h"

CDibDC::CDibDC(QPainter* target)
    : m_pDC(target), m_bSmoothBefore(target->testRenderHint(QPainter::SmoothPixmapTransform))
{}

CDibDC::~CDibDC() { m_pDC->setRenderHint(QPainter::SmoothPixmapTransform, m_bSmoothBefore); }

namespace {

QRect ToQRect(const CRect& rect) { return QRect(rect.left, rect.top, rect.Width(), rect.Height()); }

// What the painter may draw on: its clip region, else its whole device.
QRegion Drawable(const QPainter& painter)
{
    // An inactive painter gives an empty region, so both visibility tests answer FALSE.
    if (!painter.isActive()) return QRegion();
    if (painter.hasClipping()) return painter.clipRegion();
    const QPaintDevice* device = painter.device();
    return device ? QRegion(0, 0, device->width(), device->height()) : QRegion();
}

}  // namespace

BOOL CDibDC::PtVisible(int x, int y) const { return Drawable(*m_pDC).contains(QPoint(x, y)); }

// Normalizing lets a rectangle with swapped edges still be tested.
BOOL CDibDC::RectVisible(const CRect& rect) const { return Drawable(*m_pDC).intersects(ToQRect(rect).normalized()); }

BOOL CDibDC::TextOut(int x, int y, const CString& text) { return ExtTextOut(x, y, 0, nullptr, text, nullptr); }

BOOL CDibDC::ExtTextOut(int x, int y, UINT options, const CRect* rect, const CString& text, const int* widths)
{
    if (!m_pDC->isActive()) return FALSE;
    const QString characters = ToQString(text);
    // Qt places text by its baseline while y is the top of the text, hence the added ascent.
    const int baseline = y + m_pDC->fontMetrics().ascent();
    m_pDC->save();
    // The fill comes before the clip and the text, so it lies under the characters.
    if (rect && (options & ETO_OPAQUE)) m_pDC->fillRect(ToQRect(*rect), m_pDC->background().color());
    // Intersecting narrows the clip the painter already has; replacing it would let text escape
    // the caller's clip. The restore below undoes it.
    if (rect && (options & ETO_CLIPPED)) m_pDC->setClipRect(ToQRect(*rect), Qt::IntersectClip);
    if (!widths) {
        m_pDC->drawText(QPoint(x, baseline), characters);
    } else {
        // widths needs one entry for each UTF-16 unit of the converted text. With x = 5 and widths
        // 10, 12, 9 the characters start at 5, 15 and 27.
        int at = x;
        for (qsizetype i = 0; i < characters.size(); ++i) {
            m_pDC->drawText(QPoint(at, baseline), QString(characters[i]));
            at += widths[i];
        }
    }
    m_pDC->restore();
    return TRUE;
}

CSize CDibDC::TabbedTextOut(int x, int y, const CString& text, int tabCount, const int* tabStops, int tabOrigin)
{
    const QFontMetrics metrics = m_pDC->fontMetrics();
    const bool list = tabStops && tabCount > 1;
    // A single stop of zero or less falls back to the default spacing.
    const int spacing = tabStops && tabCount == 1 && tabStops[0] > 0 ? tabStops[0] : 8 * metrics.averageCharWidth();
    // The next stop after a position, both counted from the tab origin.
    auto nextStop = [&](int at) {
        // Takes the first stop beyond the position, so the list must ascend; past its last stop
        // the default spacing takes over.
        if (list)
            for (int i = 0; i < tabCount; ++i)
                if (tabStops[i] > at) return tabStops[i];
        // A position already on a stop moves to the next: with spacing 40, both 40 and 65 give 80.
        return spacing > 0 ? (at / spacing + 1) * spacing : at;
    };
    const QStringList pieces = ToQString(text).split('\t');
    int at = x;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // With origin 10, spacing 40 and the pen at 75, the offset 65 becomes 80 and the next
        // piece starts at 90.
        if (i > 0) at = tabOrigin + nextStop(at - tabOrigin);
        // Only drawing depends on an active painter; the advance below is still added, so the
        // extent covers every piece.
        if (m_pDC->isActive() && !pieces[i].isEmpty()) m_pDC->drawText(QPoint(at, y + metrics.ascent()), pieces[i]);
        at += metrics.horizontalAdvance(pieces[i]);
    }
    // The casts keep the low 16 bits: a width of 70000 comes back as 4464.
    return CSize(int16_t(at - x), int16_t(metrics.height()));
}

int CDibDC::DrawText(const CString& text, CRect* rect, UINT format)
{
    if (!rect || !m_pDC->isActive()) return 0;
    const QString characters = ToQString(text);
    int flags = format & DT_WORDBREAK ? Qt::TextWordWrap : 0;
    if (format & DT_SINGLELINE) flags |= Qt::TextSingleLine;
    // Measuring returns before alignment is added, and leaves the rectangle's left and top alone.
    if (format & DT_CALCRECT) {
        // Wrapped text keeps the rectangle's width; any other takes its own.
        const int width = format & DT_WORDBREAK ? rect->Width() : 0;
        const QRect needed = m_pDC->boundingRect(QRect(rect->left, rect->top, width, 0), flags, characters);
        rect->right = rect->left + needed.width();
        rect->bottom = rect->top + needed.height();
        return needed.height();
    }
    // Centring wins when both DT_CENTER and DT_RIGHT are set.
    flags |= format & DT_CENTER ? Qt::AlignHCenter : format & DT_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    // Only a single line is placed vertically.
    flags |= !(format & DT_SINGLELINE) ? Qt::AlignTop
             : format & DT_VCENTER     ? Qt::AlignVCenter
             : format & DT_BOTTOM      ? Qt::AlignBottom
                                       : Qt::AlignTop;
    // Qt keeps text inside its rectangle unless told otherwise.
    if (format & DT_NOCLIP) flags |= Qt::TextDontClip;
    QRect drawn;
    m_pDC->drawText(ToQRect(*rect), flags, characters, &drawn);
    return drawn.height();
}

BOOL CDibDC::GrayString(const CString& text, int x, int y)
{
    if (!m_pDC->isActive()) return FALSE;
    m_pDC->save();
    // The pen change stays between save and restore, so later text keeps the caller's colour.
    m_pDC->setPen(QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
    const BOOL drawn = TextOut(x, y, text);
    m_pDC->restore();
    return drawn;
}

int CDibDC::Escape(int /*escape*/, int /*inputBytes*/, const void* /*input*/, void* /*output*/) { return 0; }

const CMfxPalette* CDibDC::SelectPalette(const CMfxPalette* palette, BOOL /*forceBackground*/)
{
    // Only the pointer is kept, so the caller still owns the palette; the first call returns null.
    const CMfxPalette* previous = m_pSelectedPalette;
    m_pSelectedPalette = palette;
    return previous;
}

int CDibDC::SetStretchBltMode(int mode)
{
    const int previous = m_pDC->testRenderHint(QPainter::SmoothPixmapTransform) ? HALFTONE : COLORONCOLOR;
    // Any mode but HALFTONE turns smoothing off, so the mode reported back is either HALFTONE or
    // COLORONCOLOR.
    m_pDC->setRenderHint(QPainter::SmoothPixmapTransform, mode == HALFTONE);
    return previous;
}

UINT CDibDC::RealizePalette() { return 0; }

BOOL CDibDC::StretchBlt(const CRect& dest, const QImage& image, const CRect& source)
{
    if (!m_pDC->isActive() || image.isNull()) return FALSE;
    m_pDC->drawImage(ToQRect(dest), image, ToQRect(source));
    return TRUE;
}

BOOL CDibDC::StretchBlt(const QRectF& dest, const QImage& image)
{
    if (!m_pDC->isActive() || image.isNull()) return FALSE;
    m_pDC->drawImage(dest, image);
    return TRUE;
}
