#pragma once
// Palette realisation for any widget, as a hook: a widget that shows an image
// realises the image's palette when it gains the focus or its window becomes
// active, and again in the background when the system palette changes. A
// handler without a palette (the main frame's) passes the palette events on:
// activation to the active view of its active child window, a palette change
// to all its descendants.
//
// Qt draws in true colour, so realising a palette changes no system entries
// and nothing needs repainting; the handler keeps the protocol so that the
// windows built on it behave as on a palette display.
#include <QEvent>

#include "C_MFX/MsgHook.h"

class CMfxPalette;

// The system palette changed (source: the widget that changed it), and a
// window about to be active may realise its palette in the foreground.
class CPaletteEvent : public QEvent {
public:
    static QEvent::Type PaletteChanged()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    static QEvent::Type QueryNewPalette()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    CPaletteEvent(QEvent::Type type, QWidget* source) : QEvent(type), m_source(source) {}
    QWidget* Source() const { return m_source; }

private:
    QWidget* m_source;
};

class CPalMsgHandler : public CMsgHook {
    ORV_DECLARE_RUNTIME_CLASS(CPalMsgHandler)
public:
    // The palette to realise, not owned; null passes palette events on.
    CMfxPalette* m_pPalette = nullptr;

    // Focus and activation go on to the widget; the two palette events stop here.
    bool WindowProc(QEvent* event) override;
    // The palette realised in the background; when none changed and the widget
    // is a window, the change goes to every widget inside it.
    virtual void OnPaletteChanged(QWidget* focusWnd);
    // The palette realised in the foreground; when none changed and the widget
    // is an MDI frame, the question goes to its active view. TRUE.
    virtual BOOL OnQueryNewPalette();
    // The palette realised in the foreground.
    virtual void OnSetFocus(QWidget* oldWnd);
    // The number of entries that realising changed (0 without a palette); a
    // widget whose entries changed is repainted.
    virtual int DoRealizePalette(BOOL foreground);
};
