#pragma once
// The drawing context of one CDib::Draw: the target painter with the stretch
// mode the draw asks for, given back as it was when the draw ends.
#include "framework/CRect.h"
#include "framework/Types.h"

class QImage;
class QPainter;

inline constexpr int COLORONCOLOR = 3;  // stretched pixels are repeated or dropped
inline constexpr int HALFTONE = 4;      // stretched pixels are averaged

class CDibDC {
public:
    explicit CDibDC(QPainter* target);
    ~CDibDC();
    CDibDC(const CDibDC&) = delete;
    CDibDC& operator=(const CDibDC&) = delete;

    // The previous mode.
    int SetStretchBltMode(int mode);
    // The source rectangle of the image onto the destination; FALSE when the
    // painter cannot draw.
    BOOL StretchBlt(const CRect& dest, const QImage& image, const CRect& source);

private:
    QPainter* m_pDC;
    bool m_bSmoothBefore;
};
