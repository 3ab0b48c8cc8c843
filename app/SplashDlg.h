#pragma once
// The start-up splash window and the About box: one dialog (template 300)
// that shows a picture (the vendor's picture file, else bitmap resource 173)
// with the version in a large title font and a few lines laid out over a text
// area of the picture.
//
//   splash  modeless, on top, holding the mouse; it closes itself when its
//           timer runs out or on a click anywhere, and its white band at the
//           bottom of the text area is the connection's status line
//   About   modal with an OK button; clicks do nothing, OK or ESC close it
//
//   CSplashDlg splash;                     // the splash
//   splash.m_strTitle = GetVersionText();
//   splash.Init(picture, 173, 300, 30000, CRect(218, 80, 476, 215));
//   CSplashDlg about(picture, 173, FALSE, 300, 0, area);   // the About box
//   about.DoModal();
#include <QFont>

#include <memory>

#include "C_MFX/PalMsgHandler.h"
#include "framework/CRect.h"
#include "framework/CString.h"
#include "framework/Types.h"
#include "framework/qt/CDialog.h"

class CDib;
class CMfxPalette;
class QLabel;

class CSplashDlg : public CDialog {
public:
    enum : int {
        IDD = 300,
        IDB_SPLASH = 173,
        IDC_LINE1 = 2000,
        IDC_TITLE = 2002,
        IDC_SUBTITLE = 2003,
        IDC_BAND = 2005,
        IDC_LINE2 = 2014,
        IDC_UNUSED = 2030,
    };
    static constexpr UINT kCloseTimer = 1;

    // Empty texts, no picture, an empty text area, the band shown, no timer.
    CSplashDlg();
    // The About form: the dialog on dialogId with the band as asked; the caller
    // fills the texts and calls DoModal.
    CSplashDlg(CString path, UINT bitmapId, BOOL showBand, UINT dialogId, UINT timeoutMs, CRect textArea);
    ~CSplashDlg() override;

    // Loads the picture (the file, else the program's bitmap resource) and,
    // with a time-out above 0, creates the modeless splash; with 0 creates
    // nothing. FALSE when the window could not be made.
    BOOL Init(CString path, UINT bitmapId, UINT dialogId, UINT timeoutMs, CRect textArea);
    // The About box, shown modally over parent: IDOK or IDCANCEL.
    int DoModal(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    // The close timer's id while it runs; else non-zero exactly while the window is there.
    UINT IsShowing() const;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(UINT id);
    // Hides the splash (letting go of the mouse) while a question is asked
    // over the start-up, and shows it again above every other window (also
    // where no window manager keeps it on top); nothing once it has gone.
    void ShowSplashWindow(bool show);
    // The status line of the connection while the splash is there; else null.
    QWidget* Band() const;

    // "ARIAL" bold, 14 points on this window's screen.
    static QFont CreateTitleFont(const QWidget* window);
    // Where each line goes over the text area: the title (30 high), the
    // subtitle (20 high), then lines 1 and 2 (15 high each) spread over what
    // is left above the band; an empty area is the picture's less a margin.
    struct Layout {
        CRect title, subtitle, line1, line2, band, ok;
    };
    static Layout LayOut(CRect area, int pictureWidth, int pictureHeight, bool title, bool subtitle);

    CString m_strLine1;
    CString m_strLine2;
    CString m_strTitle;
    CString m_strSubtitle;
    std::unique_ptr<CDib> m_pPicture;
    CRect m_rcText;
    BOOL m_bShowBand = TRUE;
    CPalMsgHandler m_palHandler;
    QFont m_fontTitle;
    UINT m_nTimer = 0;
    UINT m_nTimeout = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Place(int id, const CRect& where, const CString& text);
    void DestroySplash();

    UINT m_nDialogId = IDD;
    bool m_bWindow = false;  // the splash window is there
    int m_nQtTimer = 0;
    std::unique_ptr<CMfxPalette> m_pPalette;
};

// "WIN32 Release Build", and with a revision text a space and the version
// number formed from it ("$ProjectRevision: Last Checkpoint: 4.5 $" gives 45).
void GetBuildText(CString& out, const CString& revision);
