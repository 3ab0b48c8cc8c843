#include "app/ProgressDlg.h"

#include "C_MFX/DlgTempl.h"

CProgressDlg::CProgressDlg() = default;

CProgressDlg::CProgressDlg(const CString& title, BOOL visible, QWidget* parent) { Create(title, visible, parent); }

CProgressDlg::~CProgressDlg() { m_Gauge.Attach(nullptr); }

BOOL CProgressDlg::Create(const CString& title, BOOL visible, QWidget* parent) {
    CDlgTempl templ;
    // A caption but no system menu, so no close box; the system font.
    templ.SetHeader(WS_POPUP | WS_CAPTION | DS_MODALFRAME | (visible ? WS_VISIBLE : 0), 0, 0, 0, 187, 31);
    // The gauge draws no border; the frame one unit outside it does.
    templ.AddItem(27, 8, 132, 16, IDC_PROGRESS_GAUGE, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, kButtonAtom);
    templ.AddItem(26, 7, 134, 18, IDC_PROGRESS_FRAME, WS_CHILD | WS_VISIBLE | WS_BORDER | SS_LEFT, kStaticAtom);
    const DLGTEMPLATE* built = templ.CreateTemplate();
    if (!built || !CreateIndirect(built, parent, templ.GetTemplateSize())) return FALSE;
    SetWindowText(title);
    return TRUE;
}

bool CProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_Gauge.Attach(GetDlgItem(IDC_PROGRESS_GAUGE));
    CenterWindow();
    return true;
}

void CProgressDlg::OnCancel() { m_bCancelled = TRUE; }
