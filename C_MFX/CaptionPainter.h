#pragma once
// The main frame's caption: the application's name and, after " - ", the title
// of the active document. The window manager draws a Qt window's title bar, so
// the painter keeps the window title holding that text (whatever else sets the
// title, a maximised MDI child for one); its renderer paints the caption as the
// program draws it, a gradient from the active caption colour into black with
// the small icon, the name in white and the title after it, into a cached
// picture per activation state.
//
//   m_captionPainter.Install(frame, [] { return GetActiveDocumentTitle(); });
#include <QFont>
#include <QImage>
#include <QObject>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

#include "C_MFX/MsgHook.h"
#include "framework/CString.h"

class QPainter;

struct CaptionPaintInfo {
    QSize size;
    QPainter* dc;
};

class CCaptionPainter : public CMsgHook {
    ORV_DECLARE_RUNTIME_CLASS(CCaptionPainter)
public:
    CCaptionPainter();
    ~CCaptionPainter() override;

    // Hooks the frame; documentTitle gives the active document's title (empty
    // for none). The title follows the frame's active MDI child.
    void Install(QWidget* frame, std::function<CString()> documentTitle);

    bool WindowProc(QEvent* event) override;
    // The caption's activation state; TRUE.
    virtual BOOL OnNcActivate(BOOL active);
    // Someone set the window text: the caption's own text goes back.
    virtual void OnSetText();
    // Paints a caption of info's size into its painter; with null info only
    // drops the caption font. Always 0.
    virtual LRESULT PaintCaption(BOOL active, CaptionPaintInfo* info);

    // The caption for the current state, painted when its cache is empty;
    // null while the window is minimised.
    QImage DrawCaption();
    // The application's name, with " - " and the document's title when there is one.
    QString CaptionText() const;
    BOOL IsCaptionActive() const { return m_bCaptionActive; }
    // The size of the painted part: the frame's width less the three caption
    // buttons, by the caption's height.
    QSize CaptionSize() const;
    // Caption buttons are square, as high as the caption.
    int ButtonSize() const;

    // Lightness on a scale of 0 to 240.
    static int Lightness(const QColor& colour);

private:
    void UpdateTitle();
    void FollowChild(QWidget* child);

    QImage m_bmCaption[2];  // inactive, active
    QSize m_szCaption;
    BOOL m_bCaptionActive = FALSE;
    std::optional<QFont> m_fontCaption;
    std::function<CString()> m_documentTitle;
    std::unique_ptr<QObject> m_pReceiver;  // the owner of the painter's connections
    QMetaObject::Connection m_childTitle;
    bool m_bSettingTitle = false;
};
