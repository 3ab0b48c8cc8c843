#pragma once
// The modeless progress window of long exchanges and image conversions: a
// caption and a percentage gauge. Its Cancel (ESC) only records the request in
// m_bCancelled; the window stays until its owner destroys it, and the owner
// polls the flag. An operation reports into it as into any other window: as an
// IOperationReport the gauge is its bar and the caption its status text.
//
//   CProgressDlg progress("Uploading Image", TRUE, mainWindow);
//   progress.SetRange(0, total);
//   for (...) { progress.SetPosition(done); if (progress.m_bCancelled || g_bEscapeAbort) break; }
//
// The window comes from the installed shell windows (services/ShellWindows.h);
// with none installed, or when it cannot be made, the object steps windowless.

#include <memory>

#include "framework/CString.h"
#include "framework/Types.h"
#include "services/OperationReport.h"
#include "services/PercentGauge.h"
#include "services/ShellWindows.h"

inline constexpr int IDC_PROGRESS_GAUGE = 2001;
inline constexpr int IDC_PROGRESS_FRAME = 202;

class CProgressDlg : public IOperationReport {
public:
    // No window yet; Create makes it.
    CProgressDlg();
    // Creates the window at once (its result is not kept: a window that cannot
    // be made leaves an object that still steps).
    CProgressDlg(const CString& title, BOOL visible, ToolkitWindow* parent);
    ~CProgressDlg() override;
    CProgressDlg(const CProgressDlg&) = delete;
    CProgressDlg& operator=(const CProgressDlg&) = delete;

    // Makes the window, visible when asked, with the title; false when it cannot
    // be made (or already exists).
    BOOL Create(const CString& title, BOOL visible, ToolkitWindow* parent);
    bool IsCreated() const { return m_pWindow != nullptr; }

    void SetWindowText(const CString& title);
    CString GetWindowText() const;
    void ShowWindow(BOOL show);
    bool IsWindowVisible() const;
    // Holds and lets go of the mouse.
    void SetCapture();
    void ReleaseCapture();

    // The window, null while there is none.
    IProgressWindow* GetWindow() const { return m_pWindow.get(); }

    // The report: the gauge's range and position (a position outside the range
    // shows as the nearer end), the caption, the mouse. There are no steps.
    void SetRange(int lower, int upper) override;
    void SetPosition(int position) override;
    void SetStepText(int step, const CString& text) override;
    void SetStatusText(const CString& text) override;
    void HoldMouse(bool hold) override;

    BYTE m_bCancelled = FALSE;
    CPercentGauge m_Gauge{0, 100};

private:
    std::unique_ptr<IProgressWindow> m_pWindow;
    CString m_title;
};
