/*
 * Answers focus, activation and palette events of the hooked widget by realising its palette, then
 * repaints the widget or hands the event down. The count from DoRealizePalette decides which:
 * above zero repaints, and zero lets a top-level window forward to the widgets inside it.
 */
#include "C_MFX/PalMsgHandler.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "C_MFX/palette/MfxPalette.h"
#include "framework/qt/DocTemplate.h"

ORV_IMPLEMENT_RUNTIME_CLASS(CPalMsgHandler, CMsgHook)

bool CPalMsgHandler::WindowProc(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn) {
        OnSetFocus(nullptr);  // Qt does not say which widget had the focus
        // Default returns false, so the widget still gets its focus event.
        return Default();
    }
    if (type == QEvent::WindowActivate) {
        OnQueryNewPalette();
        return Default();
    }
    if (type == CPaletteEvent::QueryNewPalette()) {
        // Called only to record the event for LastMessage; its false is dropped, since the event
        // ends here.
        CMsgHook::WindowProc(event);
        OnQueryNewPalette();
        return true;
    }
    if (type == CPaletteEvent::PaletteChanged()) {
        CMsgHook::WindowProc(event);
        OnPaletteChanged(static_cast<CPaletteEvent*>(event)->Source());
        return true;
    }
    return CMsgHook::WindowProc(event);
}

int CPalMsgHandler::DoRealizePalette(BOOL /*foreground*/)
{
    // Both paths give 0, so with this base version the callers go on to forwarding; the repaints
    // serve overrides that return more.
    if (!m_pPalette || !m_pPalette->GetHandle()) return 0;
    // In true colour every entry is drawn as it is: none changes.
    return 0;
}

void CPalMsgHandler::OnPaletteChanged(QWidget* /*focusWnd*/)
{
    QWidget* window = HookedWnd();
    if (!window) return;
    const int changed = DoRealizePalette(FALSE);
    if (changed > 0) window->update();
    if (changed != 0 || !window->isWindow()) return;
    // The search covers all levels. A hooked descendant that is not itself a window stops at the
    // test above and does not forward again.
    for (QWidget* child : window->findChildren<QWidget*>()) {
        CPaletteEvent forwarded(CPaletteEvent::PaletteChanged(), window);
        QApplication::sendEvent(child, &forwarded);
    }
}

BOOL CPalMsgHandler::OnQueryNewPalette()
{
    QWidget* window = HookedWnd();
    if (!window) return TRUE;
    const int changed = DoRealizePalette(TRUE);
    if (changed > 0) window->update();
    if (changed != 0 || !window->isWindow()) return TRUE;
    auto* area = window->findChild<QMdiArea*>(QString(), Qt::FindDirectChildrenOnly);
    if (!area) return TRUE;
    // With no active child window the cast gives null and nothing is sent.
    if (auto* child = dynamic_cast<CMDIChildWnd*>(area->activeSubWindow()))
        if (CView* view = child->GetActiveView()) {
            CPaletteEvent query(CPaletteEvent::QueryNewPalette(), window);
            QApplication::sendEvent(view, &query);
        }
    return TRUE;
}

// Unlike the other two handlers, this one forwards nothing.
void CPalMsgHandler::OnSetFocus(QWidget* /*oldWnd*/)
{
    // A widget gains the focus only in the active window: it is in front already.
    if (const int changed = DoRealizePalette(TRUE); changed > 0 && HookedWnd()) HookedWnd()->update();
}
