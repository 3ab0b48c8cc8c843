#include "services/qt/ProgressWindow.h"

#include "C_MFX/DlgTempl.h"

CProgressWindow::CProgressWindow(CProgressDlg& owner) : m_owner(owner), m_gaugeControl(owner.m_Gauge) {}

CProgressWindow::~CProgressWindow() { m_gaugeControl.Attach(nullptr); }

bool CProgressWindow::Build(const CString& title, bool visible, QWidget* parent)
{
    CDlgTempl templ;
    // A caption but no system menu, so no close box; the system font.
    templ.SetHeader(WS_POPUP | WS_CAPTION | DS_MODALFRAME | (visible ? WS_VISIBLE : 0), 0, 0, 0, 187, 31);
    // The gauge draws no border; the frame one unit outside it does.
    templ.AddItem(27, 8, 132, 16, IDC_PROGRESS_GAUGE, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, kButtonAtom);
    templ.AddItem(26, 7, 134, 18, IDC_PROGRESS_FRAME, WS_CHILD | WS_VISIBLE | WS_BORDER | SS_LEFT, kStaticAtom);
    const DLGTEMPLATE* built = templ.CreateTemplate();
    if (!built || !CreateIndirect(built, parent, templ.GetTemplateSize())) return false;
    SetWindowText(title);
    return true;
}

bool CProgressWindow::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_gaugeControl.Attach(GetDlgItem(IDC_PROGRESS_GAUGE));
    CenterWindow();
    return true;
}

void CProgressWindow::OnCancel() { m_owner.m_bCancelled = TRUE; }
