#include "services/qt/StatusBoxWindow.h"

#include <QEvent>

#include "C_MFX/DlgTempl.h"

namespace {

void BuildStatusBoxTemplate(CDlgTempl& templ)
{
    templ.SetHeader(WS_POPUP | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 152, 54);
    templ.SetFont(8, u"MS Sans Serif");
    const DWORD line = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER | SS_CENTERIMAGE;
    templ.AddItem(7, 11, 138, 13, IDC_STATUS_LINE1, line, kStaticAtom, "Message 1");
    templ.AddItem(7, 22, 138, 14, IDC_STATUS_LINE2, line, kStaticAtom, "Message 2");
}

}  // namespace

CStatusBoxWindow::CStatusBoxWindow(CStatusBoxDlg& owner, QWidget* parent) : m_owner(owner)
{
    CDlgTempl templ;
    BuildStatusBoxTemplate(templ);
    const DLGTEMPLATE* built = templ.CreateTemplate();
    if (built) CreateIndirect(built, parent, templ.GetTemplateSize());
}

void CStatusBoxWindow::SetCaption(const CString& text)
{
    ModifyStyle(0, WS_CAPTION);
    SetWindowText(text);
}

bool CStatusBoxWindow::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    return true;
}

void CStatusBoxWindow::OnOK()
{
    if (m_owner.m_bTrapOk)
        m_owner.m_bOkRequested = TRUE;
    else
        CDialog::OnOK();
}

void CStatusBoxWindow::OnCancel()
{
    if (m_owner.m_bTrapCancel)
        m_owner.m_bCancelRequested = TRUE;
    else
        CDialog::OnCancel();
}

bool CStatusBoxWindow::PreTranslateMessage(QEvent* event)
{
    if (m_owner.m_bTrapKeys && event->type() == QEvent::KeyPress) {
        m_owner.m_bKeyPressed = TRUE;
        return true;
    }
    return CDialog::PreTranslateMessage(event);
}
