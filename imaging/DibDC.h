#pragma once
// The drawing context of one CDib::Draw around the target painter: the text
// and visibility calls of a device context, which act on the painter itself,
// and the palette and stretch mode calls, which act on the context it wraps.
// The painter's stretch mode is given back as it was when the draw ends.
#include "C_MFX/palette/MfxPalette.h"
#include "framework/CRect.h"
#include "framework/CString.h"
#include "framework/Types.h"

class QImage;
class QPainter;
class QRectF;

inline constexpr int COLORONCOLOR = 3;  // stretched pixels are repeated or dropped
inline constexpr int HALFTONE = 4;      // stretched pixels are averaged

// ExtTextOut options.
inline constexpr UINT ETO_OPAQUE = 0x0002;   // the rectangle is filled with the background colour first
inline constexpr UINT ETO_CLIPPED = 0x0004;  // the text stays inside the rectangle

// DrawText formats.
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;

class CDibDC {
public:
    explicit CDibDC(QPainter* target);
    ~CDibDC();
    CDibDC(const CDibDC&) = delete;
    CDibDC& operator=(const CDibDC&) = delete;

    // Whether the point, or some of the rectangle, lies inside the painter's
    // clip region (its whole device without one).
    BOOL PtVisible(int x, int y) const;
    BOOL RectVisible(const CRect& rect) const;
    // The text in the painter's font and pen, its top-left corner at (x, y);
    // FALSE when the painter cannot draw.
    BOOL TextOut(int x, int y, const CString& text);
    // The same; ETO_OPAQUE fills rect with the painter's background colour
    // first, ETO_CLIPPED keeps the text inside rect; widths, when given, puts
    // each character that far to the right of the one before.
    BOOL ExtTextOut(int x, int y, UINT options, const CRect* rect, const CString& text, const int* widths);
    // The text with each tab expanded to the next of tabCount stops (pixels
    // from tabOrigin; one stop repeats at its own spacing; none: every eight
    // average characters). The extent drawn, each side as a signed 16-bit
    // number, as the packed extent of a device context gives it.
    CSize TabbedTextOut(int x, int y, const CString& text, int tabCount, const int* tabStops, int tabOrigin);
    // The text placed in rect as format says; with DT_CALCRECT nothing is
    // drawn and rect's right and bottom become the text's extent. The text's
    // height; 0 when the painter cannot draw.
    int DrawText(const CString& text, CRect* rect, UINT format);
    // The text as TextOut draws it, in the colour of disabled text.
    BOOL GrayString(const CString& text, int x, int y);
    // A device escape: a painter's device knows none, so 0 (not supported).
    int Escape(int escape, int inputBytes, const void* input, void* output);

    // The palette selected into the wrapped context; the one selected before.
    const CMfxPalette* SelectPalette(const CMfxPalette* palette, BOOL forceBackground);
    // The previous mode.
    int SetStretchBltMode(int mode);
    // The number of palette entries that realising the selected palette
    // changed in the device: a painter's device holds colours, not a
    // palette, so 0.
    UINT RealizePalette();

    // The source rectangle of the image onto the destination; FALSE when the
    // painter cannot draw.
    BOOL StretchBlt(const CRect& dest, const QImage& image, const CRect& source);
    // The whole image onto dest, which may lie between device pixels.
    BOOL StretchBlt(const QRectF& dest, const QImage& image);

private:
    QPainter* m_pDC;
    CMfxPalette m_palette;  // kept with the context; nothing uses it
    const CMfxPalette* m_pSelectedPalette = nullptr;
    bool m_bSmoothBefore;
};
