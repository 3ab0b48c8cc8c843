#include "imageview/ImageFlickerHook.h"

#include <QPainter>

ORV_IMPLEMENT_RUNTIME_CLASS(CImageFlickerHook, CMsgHook)

bool CImageFlickerHook::WindowProc(QEvent* event)
{
    if (event->type() != CEraseBkgndEvent::EraseBkgnd()) return CMsgHook::WindowProc(event);
    CMsgHook::WindowProc(event);  // the current-message record, as for every event
    auto* erase = static_cast<CEraseBkgndEvent*>(event);
    OnEraseBkgnd(erase->DC());
    erase->SetErased();
    return true;
}

void CImageFlickerHook::OnEraseBkgnd(QPainter* dc)
{
    QWidget* wnd = HookedWnd();
    if (!wnd || !dc) return;
    const QRect client = wnd->rect();
    const QColor background = dc->background().color();
    // Rectangles that reach past the client area are empty and fill nothing.
    const QRect right(QPoint(m_sizeImage.cx, client.top()), QPoint(client.right(), client.bottom()));
    const QRect below(QPoint(0, m_sizeImage.cy), QPoint(m_sizeImage.cx - 1, client.bottom()));
    if (right.isValid()) dc->fillRect(right, background);
    if (below.isValid()) dc->fillRect(below, background);
}
