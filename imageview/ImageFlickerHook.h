#pragma once
// The image view's background erase, as a hook on its window: the picture
// covers the window's top-left part and is painted once, by the view; only the
// strips right of and below it are filled, so repaints do not flash.
//
// The erase reaches hooks as a CEraseBkgndEvent before each paint, carrying the
// paint's painter; a hook that handles it reports the background as erased and
// the window erases nothing itself.
#include <QEvent>

#include "C_MFX/MsgHook.h"
#include "framework/CRect.h"

class QPainter;

class CEraseBkgndEvent : public QEvent {
public:
    static QEvent::Type EraseBkgnd()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    explicit CEraseBkgndEvent(QPainter* dc) : QEvent(EraseBkgnd()), m_dc(dc) {}
    QPainter* DC() const { return m_dc; }
    // Set by the hook that erased; the window erases only when nobody did.
    bool Erased() const { return m_erased; }
    void SetErased() { m_erased = true; }

private:
    QPainter* m_dc;
    bool m_erased = false;
};

class CImageFlickerHook : public CMsgHook {
    ORV_DECLARE_RUNTIME_CLASS(CImageFlickerHook)
public:
    // The erase is answered here (handled, never passed on); all else goes to the base.
    bool WindowProc(QEvent* event) override;
    // Fills the strips beside the picture with the painter's background colour.
    void OnEraseBkgnd(QPainter* dc);

    // The picture's size in client pixels from the top-left corner; the owner writes it.
    CSize m_sizeImage;
};
