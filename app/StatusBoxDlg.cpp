#include "app/StatusBoxDlg.h"

#include <QEvent>

#include "C_MFX/DlgTempl.h"

namespace {

// The status box's dialog: a popup with a modal frame and no caption, two lines
// centred both ways.
void BuildStatusBoxTemplate(CDlgTempl& templ) {
    templ.SetHeader(WS_POPUP | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 152, 54);
    templ.SetFont(8, u"MS Sans Serif");
    const DWORD line = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER | SS_CENTERIMAGE;
    templ.AddItem(7, 11, 138, 13, IDC_STATUS_LINE1, line, kStaticAtom, "Message 1");
    templ.AddItem(7, 22, 138, 14, IDC_STATUS_LINE2, line, kStaticAtom, "Message 2");
}

}  // namespace

CStatusBoxDlg::CStatusBoxDlg(QWidget* parent) {
    CDlgTempl templ;
    BuildStatusBoxTemplate(templ);
    const DLGTEMPLATE* built = templ.CreateTemplate();
    if (built) CreateIndirect(built, parent, templ.GetTemplateSize());
}

void CStatusBoxDlg::SetMessages(const CString& line1, const CString& line2) {
    SetDlgItemText(IDC_STATUS_LINE1, line1);
    SetDlgItemText(IDC_STATUS_LINE2, line2);
}

void CStatusBoxDlg::SetCaption(LPCTSTR text) {
    ModifyStyle(0, WS_CAPTION);
    SetWindowText(text);
}

bool CStatusBoxDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterWindow();
    return true;
}

void CStatusBoxDlg::OnOK() {
    if (m_bTrapOk) m_bOkRequested = TRUE;
    else CDialog::OnOK();
}

void CStatusBoxDlg::OnCancel() {
    if (m_bTrapCancel) m_bCancelRequested = TRUE;
    else CDialog::OnCancel();
}

bool CStatusBoxDlg::PreTranslateMessage(QEvent* event) {
    if (m_bTrapKeys && event->type() == QEvent::KeyPress) {
        m_bKeyPressed = TRUE;
        return true;
    }
    return CDialog::PreTranslateMessage(event);
}
