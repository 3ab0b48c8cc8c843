/*
 * Shows a drawing larger than the widget through two scroll bars that are its own children. The
 * bars hold the scroll position: a change of value requests a repaint, and painting shifts the
 * drawing by the two values. LayoutBars derives visibility, ranges and steps from the total size
 * and the widget's size, so it runs after a change of either. GetClientSize then reads the result
 * back from the bars.
 */
#include "framework/qt/ScrollView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

CScrollView::CScrollView(QWidget* parent)
    : CView(parent), m_horizontal(Qt::Horizontal, this), m_vertical(Qt::Vertical, this)
{
    m_horizontal.hide();
    m_vertical.hide();
    QObject::connect(&m_horizontal, &QScrollBar::valueChanged, this, [this] { update(); });
    QObject::connect(&m_vertical, &QScrollBar::valueChanged, this, [this] { update(); });
}

void CScrollView::SetScrollSizes(CSize total, CSize page, CSize line)
{
    m_totalSize = CSize(std::max(total.cx, 0), std::max(total.cy, 0));
    m_pageSize = page;
    m_lineSize = line;
    LayoutBars();
    update();
}

CPoint CScrollView::GetScrollPosition() const { return CPoint(m_horizontal.value(), m_vertical.value()); }

void CScrollView::ScrollToPosition(CPoint position)
{
    m_horizontal.setValue(position.x);  // the bars clamp to their ranges
    m_vertical.setValue(position.y);
}

void CScrollView::CenterOnPoint(CPoint center)
{
    // With a 400 x 300 client, centring on (500, 100) asks for (300, -50), and the vertical bar
    // turns -50 into 0.
    const CSize client = GetClientSize();
    ScrollToPosition(CPoint(center.x - client.cx / 2, center.y - client.cy / 2));
}

CSize CScrollView::GetClientSize() const
{
    // isVisibleTo tells whether a bar would show along with the view, so the size is also right
    // while the view itself is still hidden.
    return CSize(width() - (m_vertical.isVisibleTo(this) ? m_vertical.width() : 0),
                 height() - (m_horizontal.isVisibleTo(this) ? m_horizontal.height() : 0));
}

CSize CScrollView::CalcWindowSize(CSize clientSize) const
{
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // A vertical bar adds width and a horizontal one height. A 500 x 400 drawing in a 500 x 300
    // client with 16-pixel bars needs a 516 x 300 window.
    return CSize(clientSize.cx + (m_totalSize.cy > clientSize.cy ? bar : 0),
                 clientSize.cy + (m_totalSize.cx > clientSize.cx ? bar : 0));
}

void CScrollView::LayoutBars()
{
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int w = width(), h = height();
    // For a 500 x 300 drawing in a 500 x 200 window with 16-pixel bars, the vertical bar is needed
    // first; it leaves 484 of width, so the horizontal one follows.
    bool horizontal = m_totalSize.cx > w, vertical = m_totalSize.cy > h;
    // One bar takes room from the other direction, which may then need its own.
    if (horizontal && !vertical) vertical = m_totalSize.cy > h - bar;
    if (vertical && !horizontal) horizontal = m_totalSize.cx > w - bar;
    const int clientWidth = std::max(w - (vertical ? bar : 0), 0);
    const int clientHeight = std::max(h - (horizontal ? bar : 0), 0);

    m_horizontal.setGeometry(0, h - bar, clientWidth, bar);
    // The largest value puts the drawing's far edge at the client's edge. setRange also pulls the
    // current value back in when the range shrinks.
    m_horizontal.setRange(0, std::max(m_totalSize.cx - clientWidth, 0));
    // A page size of zero or less means one client width, and a line size of zero or less a tenth
    // of it; both steps stay at least 1.
    m_horizontal.setPageStep(m_pageSize.cx > 0 ? m_pageSize.cx : std::max(clientWidth, 1));
    m_horizontal.setSingleStep(m_lineSize.cx > 0 ? m_lineSize.cx : std::max(clientWidth / 10, 1));
    m_horizontal.setVisible(horizontal);

    m_vertical.setGeometry(w - bar, 0, bar, clientHeight);
    m_vertical.setRange(0, std::max(m_totalSize.cy - clientHeight, 0));
    m_vertical.setPageStep(m_pageSize.cy > 0 ? m_pageSize.cy : std::max(clientHeight, 1));
    m_vertical.setSingleStep(m_lineSize.cy > 0 ? m_lineSize.cy : std::max(clientHeight / 10, 1));
    m_vertical.setVisible(vertical);
}

void CScrollView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const CSize client = GetClientSize();
    // With both bars showing, neither covers the corner square between them, so it is filled here.
    if (client.cx < width() && client.cy < height())
        painter.fillRect(client.cx, client.cy, width() - client.cx, height() - client.cy, palette().window());
    painter.setClipRect(0, 0, client.cx, client.cy, Qt::IntersectClip);
    // The background is painted before the shift, in client coordinates, so it stays put; OnDraw
    // then works in the drawing's own coordinates. The clip keeps both out of the bars' strips.
    OnPaintBackground(&painter);
    const CPoint position = GetScrollPosition();
    painter.translate(-position.x, -position.y);
    OnDraw(&painter);
}

void CScrollView::OnPaintBackground(QPainter* painter)
{
    const CSize client = GetClientSize();
    painter->fillRect(0, 0, client.cx, client.cy, palette().base());
}

void CScrollView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    LayoutBars();
}

void CScrollView::wheelEvent(QWheelEvent* event)
{
    // Shift turns the wheel sideways, as in most viewers.
    const QPoint steps = event->angleDelta() / 120;
    const bool sideways = event->modifiers() & Qt::ShiftModifier;
    // A wheel that reports just sideways steps also moves the horizontal bar.
    QScrollBar& bar = sideways || steps.y() == 0 ? m_horizontal : m_vertical;
    const int delta = steps.y() != 0 ? steps.y() : steps.x();
    // One notch is 120 units, so it moves three single steps; a positive delta lowers the value,
    // towards the top or left.
    bar.setValue(bar.value() - delta * bar.singleStep() * 3);
    event->accept();
}
