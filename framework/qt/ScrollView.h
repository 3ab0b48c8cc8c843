#pragma once
// A view whose contents are larger than its window: a total size in pixels,
// scroll bars that appear on the sides where the contents do not fit, and a
// scroll position that OnDraw's painter is already moved by. Client points
// (mouse events) count from the visible top-left corner; add the scroll
// position for a point of the contents.
//
//   SetScrollSizes(CSize(1600, 1200));          // the picture at its zoom
//   CenterOnPoint(CPoint(800, 600));             // contents point in the middle
#include <QScrollBar>

#include "framework/CRect.h"
#include "framework/qt/DocTemplate.h"

class QPainter;

class CScrollView : public CView {
public:
    explicit CScrollView(QWidget* parent = nullptr);

    // Line and page steps default to a tenth and the whole of the visible part.
    void SetScrollSizes(CSize total, CSize page = CSize(), CSize line = CSize());
    CSize GetTotalSize() const { return m_totalSize; }
    CPoint GetScrollPosition() const;
    // Clamped to the contents.
    void ScrollToPosition(CPoint position);
    // Scrolls so that the contents point lies in the middle of the visible part.
    void CenterOnPoint(CPoint center);
    // The visible part of the window: its size less the scroll bars shown.
    CSize GetClientSize() const;
    // The size the window needs to show a client area of clientSize: the
    // scroll bars added where the contents are larger than that.
    CSize CalcWindowSize(CSize clientSize) const;

    // Paints the contents; the painter is moved by the scroll position.
    virtual void OnDraw(QPainter* painter) = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Before OnDraw, with the painter not yet moved: the view's own erase.
    virtual void OnPaintBackground(QPainter* painter);
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void LayoutBars();

    CSize m_totalSize;
    CSize m_pageSize;
    CSize m_lineSize;
    QScrollBar m_horizontal;
    QScrollBar m_vertical;
};
