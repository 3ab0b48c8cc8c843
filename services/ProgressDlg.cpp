/*
 * Joins a percentage gauge to an optional window. Positions go into the gauge, which calls back
 * through the redraw hook when the whole percent changes, and the hook passes the request to the
 * window if there is one. The title is also kept here, so the object works the same without a
 * window.
 */
#include "services/ProgressDlg.h"

CProgressDlg::CProgressDlg()
{
    m_Gauge.SetRedraw([this] {
        if (m_pWindow) m_pWindow->Redraw();
    });
}

CProgressDlg::CProgressDlg(const CString& title, BOOL visible, ToolkitWindow* parent) : CProgressDlg()
{
    Create(title, visible, parent);
}

CProgressDlg::~CProgressDlg()
{
    // The window may repaint while it goes; the gauge no longer reaches it.
    m_Gauge.SetRedraw({});
    m_pWindow.reset();
}

BOOL CProgressDlg::Create(const CString& title, BOOL visible, ToolkitWindow* parent)
{
    IShellWindows* windows = GetShellWindows();
    if (m_pWindow || !windows) return FALSE;
    // Stored before the window is made, so GetWindowText still has the title if that fails.
    m_title = title;
    m_pWindow = windows->CreateProgressWindow(*this, title, visible, parent);
    return m_pWindow != nullptr;
}

void CProgressDlg::SetWindowText(const CString& title)
{
    m_title = title;
    if (m_pWindow) m_pWindow->SetTitle(title);
}

CString CProgressDlg::GetWindowText() const { return m_pWindow ? m_pWindow->GetTitle() : m_title; }

void CProgressDlg::ShowWindow(BOOL show)
{
    if (m_pWindow) m_pWindow->Show(show);
}

bool CProgressDlg::IsWindowVisible() const { return m_pWindow && m_pWindow->IsVisible(); }

void CProgressDlg::SetCapture()
{
    if (m_pWindow) m_pWindow->CaptureMouse(true);
}

void CProgressDlg::ReleaseCapture()
{
    if (m_pWindow) m_pWindow->CaptureMouse(false);
}

void CProgressDlg::SetRange(int lower, int upper) { m_Gauge.SetRange(lower, upper, TRUE); }

void CProgressDlg::SetPosition(int position) { m_Gauge.SetPos(position, TRUE); }

void CProgressDlg::SetStepText(int, const CString&) {}

void CProgressDlg::SetStatusText(const CString& text) { SetWindowText(text); }

void CProgressDlg::HoldMouse(bool hold)
{
    if (hold)
        SetCapture();
    else
        ReleaseCapture();
}
