/*
 * Shows a small modal dialog with one multi-line text box and sends its text to the connected
 * device as a privileged menu command. DoModal builds the dialog template in memory, OnInitDialog
 * finds the text box, and OnOK asks for confirmation, sends and closes.
 */
#include "app/CustomerDefaultsDlg.h"

#include <QPlainTextEdit>

#include "C_MFX/DlgTempl.h"
#include "app/CaptureApp.h"
#include "app/DeviceMenuCommands.h"
#include "devcomm/DeviceCommandHandler.h"
#include "device/object/Device.h"
#include "framework/gui/QtText.h"
#include "services/MessagePump.h"

namespace {

void BuildTemplate(CDlgTempl& templ)
{
    templ.SetHeader(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 250, 110);
    templ.SetCaption(u"Dialog");
    templ.SetFont(8, u"MS Sans Serif");
    templ.AddItem(7, 7, 180, 96, CCustomerDefaultsDlg::IDC_COMMAND_TEXT,
                  WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE, kEditAtom);
    templ.AddItem(193, 7, 50, 14, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, kButtonAtom, "OK");
    templ.AddItem(193, 24, 50, 14, IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, kButtonAtom, "Cancel");
}

}  // namespace

CCustomerDefaultsDlg::CCustomerDefaultsDlg(QWidget* parent) : m_pParent(parent) {}

int CCustomerDefaultsDlg::DoModal()
{
    CDlgTempl templ;
    BuildTemplate(templ);
    // The template belongs to templ, so templ has to stay in scope until the modal call returns.
    const DLGTEMPLATE* built = templ.CreateTemplate();
    if (!built) return -1;
    return DoModalIndirect(built, m_pParent, templ.GetTemplateSize());
}

bool CCustomerDefaultsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The cast gives null if the control is missing or of another kind; OnOK tests for that before
    // it reads the text.
    m_pCommandText = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_COMMAND_TEXT));
    CenterWindow();
    return true;
}

void CCustomerDefaultsDlg::OnOK()
{
    if (devicemenu::BothWarningsAccepted(kWarning)) {
        CCaptureApp* app = GetCaptureApp();
        HDEVICE_COMMAND_HANDLER* handler = app && app->m_pDevice ? app->m_pDevice->GetCommandHandler() : nullptr;
        if (handler && m_pCommandText) {
            const CString text = FromQString(m_pCommandText->toPlainText());
            HSTRING reply(20, true);
            // The abort flag is global, so it is cleared right before sending to keep an earlier
            // value from carrying over into this command.
            g_bEscapeAbort = 0;
            // Its answer is not reported.
            handler->SendPrivilegedMenuCommand(text, &reply, true);
        }
    }
    // Reached also when a warning is declined or no device is there, so IDOK does not tell the
    // caller that anything was sent.
    EndDialog(IDOK);
}
