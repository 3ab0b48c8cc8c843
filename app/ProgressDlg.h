#pragma once
// The modeless progress window of long exchanges and image conversions: a
// caption and a percentage gauge. Its Cancel (ESC) only records the request in
// m_bCancelled; the window stays until its owner destroys it, and the owner
// polls the flag.
//
//   CProgressDlg progress("Uploading Image", TRUE, mainWindow);
//   progress.m_Gauge.SetRange(0, total, TRUE);
//   for (...) { progress.m_Gauge.SetPos(done, TRUE); if (progress.m_bCancelled || g_bEscapeAbort) break; }
//
// A window with a Qt parent is deleted with it: a progress window on the stack
// must end before its parent does.

#include "app/PercentGauge.h"
#include "framework/CString.h"
#include "framework/qt/CDialog.h"

inline constexpr int IDC_PROGRESS_GAUGE = 2001;
inline constexpr int IDC_PROGRESS_FRAME = 202;

class CProgressDlg : public CDialog {
public:
    // No window yet; Create makes it.
    CProgressDlg();
    // Creates the window at once (its result is not kept: a window that cannot
    // be made leaves an object that still steps).
    CProgressDlg(const CString& title, BOOL visible, QWidget* parent);
    ~CProgressDlg() override;

    // Builds the window from its template, visible when asked, and gives it the
    // title; false when the window cannot be made (or already exists).
    BOOL Create(const CString& title, BOOL visible, QWidget* parent);

    bool OnInitDialog() override;
    void OnCancel() override;

    BYTE m_bCancelled = FALSE;
    CPercentGauge m_Gauge{0, 100};
};
