// The developer window drives the device's script engine: menu commands
// through the device's command handler, the store command through its tagged
// dispatcher, and three frames written straight to the serial port (read back
// at once, without the received-data lock, while the port's monitor keeps
// watching).
#include <QAbstractButton>

#include <array>
#include <vector>

#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/TagDispatcher.h"
#include "devcomm/WireConstants.h"
#include "device/object/Device.h"
#include "device/port/SerComm.h"
#include "framework/gui/QtText.h"
#include "workbench/DeviceScripts.h"
#include "workbench/ProgramListDlg.h"
#include "workbench/ScriptDeveloperDlg.h"
#include "workbench/StoreProgramDlg.h"

namespace {

CString AsText(const HSTRING& bytes)
{
    return CString(reinterpret_cast<const char*>(bytes.Buffer), static_cast<int>(bytes.Length));
}

// What a reply shows as text: up to its first zero byte.
CString ReplyText(const char* bytes, DWORD length)
{
    DWORD end = 0;
    while (end < length && bytes[end])
        ++end;
    return CString(bytes, static_cast<int>(end));
}

}  // namespace

QWidget* CScriptDeveloperDlg::ModalParent()
{
    // Without an owner of its own the window owns its dialogs, as the active window would.
    return m_pOwner ? m_pOwner : this;
}

HDEVICE_COMMAND_HANDLER* CScriptDeveloperDlg::Handler() const
{
    return m_pDevice ? m_pDevice->GetCommandHandler() : nullptr;
}

void CScriptDeveloperDlg::QueryErrorState()
{
    HSTRING value(32, true);
    HDEVICE_COMMAND_HANDLER* handler = Handler();
    if (handler) handler->QueryMenuSetting(ScriptCommandsFor(m_nMode).errorTag, &value, true, true);
    m_bErrorsOn = value.Length == 2 && value.Buffer[0] == '1' && value.Buffer[1] == wire::ACK;
    if (m_btnErrors) m_btnErrors->setText(m_bErrorsOn ? QStringLiteral("Errors Off") : QStringLiteral("Errors On"));
}

void CScriptDeveloperDlg::OnErrorsOnOff()
{
    // The device's answer is not awaited for the flag: it follows the button.
    m_bErrorsOn = !m_bErrorsOn;
    if (m_btnErrors) m_btnErrors->setText(m_bErrorsOn ? QStringLiteral("Errors Off") : QStringLiteral("Errors On"));
    const CString command = CString(ScriptCommandsFor(m_nMode).errorTag) + (m_bErrorsOn ? "1." : "0.");
    HSTRING reply(64, true);
    if (HDEVICE_COMMAND_HANDLER* handler = Handler()) handler->SendMenuCommand(command, &reply);
}

void CScriptDeveloperDlg::OnDirectory()
{
    HSTRING reply(512, true);
    if (HDEVICE_COMMAND_HANDLER* handler = Handler())
        handler->SendMenuCommand(ScriptCommandsFor(m_nMode).directory, &reply);
    m_editResult.SetWindowText(AsText(reply));
}

void CScriptDeveloperDlg::OnTerminate()
{
    HSTRING reply(64, true);
    if (HDEVICE_COMMAND_HANDLER* handler = Handler())
        handler->SendMenuCommand(ScriptCommandsFor(m_nMode).terminate, &reply);
}

bool CScriptDeveloperDlg::FetchProgramList(const char* command, CString& list)
{
    HSTRING reply(512, true);
    HDEVICE_COMMAND_HANDLER* handler = Handler();
    if (!handler || !handler->SendMenuCommand(command, &reply)) {
        m_editResult.SetWindowText(kListRetrievalFailure);
        return false;
    }
    if (!ReadProgramListReply(command, reply, list)) {
        m_editResult.SetWindowText(kListResponseError);
        return false;
    }
    return true;
}

void CScriptDeveloperDlg::OnLoadFromDevice()
{
    CString list;
    if (!FetchProgramList(ScriptCommandsFor(m_nMode).loadList, list)) return;
    // The device acts on the list command; the choice made here goes no further.
    CLoadProgramDlg dialog(ModalParent());
    dialog.m_pList = list;
    dialog.DoModal();
}

void CScriptDeveloperDlg::OnRemove()
{
    CString list;
    if (!FetchProgramList(ScriptCommandsFor(m_nMode).removeList, list)) return;
    CRemoveProgramDlg dialog(ModalParent());
    dialog.m_pList = list;
    if (dialog.DoModal() != IDOK) return;
    const CString command = ScriptCommandsFor(m_nMode).deletePrefix + dialog.m_pName + ".";
    HSTRING reply(64, true);
    HDEVICE_COMMAND_HANDLER* handler = Handler();
    if (handler) handler->SendMenuCommand(command, &reply);
    if (!DeleteSucceeded(reply)) m_editResult.SetWindowText(kDeleteFailed);
}

void CScriptDeveloperDlg::OnSaveToDevice()
{
    m_editResult.SetWindowText(CString());
    CStoreProgramDlg store(false, true, false, true, ModalParent());
    if (store.DoModal() != IDOK) return;
    HSTRING image(1024, true);
    if (!CompileForCommand(image)) return;

    std::array<char, kResultTextSize> result{};
    HDEVICE_COMMAND_HANDLER* handler = Handler();
    if (HTAG_COMMAND_DISPATCHER* dispatcher = handler ? handler->Dispatcher() : nullptr) {
        const int active = store.m_bActive ? 1 : 0;
        if (m_nMode == 1)
            dispatcher->SendMainScript(store.m_pszName, 0, &image, result, kStoreProtocol, active);
        else
            dispatcher->SendTabrineScript(store.m_pszName, 0, &image, result, kStoreProtocol, active);
    }
    result.back() = '\0';
    m_editResult.SetWindowText(result.data());
}

void CScriptDeveloperDlg::SendDirectFrame(const HSTRING& frame, unsigned replyBytes, unsigned replyMs)
{
    CSerComm* port = m_pDevice ? m_pDevice->GetSerComm() : nullptr;
    if (!port) return;
    port->Write(frame.Buffer, frame.Length);
    std::vector<char> reply(replyBytes, 0);
    const DWORD got = port->Read(reply.data(), replyBytes, replyMs);
    m_editResult.SetWindowText(ReplyText(reply.data(), got));
}

void CScriptDeveloperDlg::OnHostCommand()
{
    m_editResult.SetWindowText(CString());
    SendDirectFrame(HostCommandFrame(m_editHostCommand.GetWindowText()), kHostReplyBytes, kHostReplyMs);
}

void CScriptDeveloperDlg::OnHostData()
{
    m_editResult.SetWindowText(CString());
    SendDirectFrame(HostDataFrame(m_editHostData.GetWindowText()), kHostReplyBytes, kHostReplyMs);
}

void CScriptDeveloperDlg::OnLoadAndRun()
{
    m_editResult.SetWindowText(CString());
    HSTRING image(1024, true);
    if (!CompileForCommand(image)) return;
    HSTRING frame(image.Length + 32, true);
    if (!LoadAndRunFrame(image, frame)) {
        CString text;
        text.Format(kImageTooLarge, image.Length, wire::frame::ScriptDownloadMaximum);
        m_editResult.SetWindowText(text);
        return;
    }
    SendDirectFrame(frame, kLoadAndRunReplyBytes, kLoadAndRunReplyMs);
}
