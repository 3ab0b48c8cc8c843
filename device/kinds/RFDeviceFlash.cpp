// The steps the cordless kinds' firmware flashes share. A firmware load clears
// the radio identity, so each flash (RFBaseDevice.cpp, RFScannerDevice.cpp)
// reads it first and writes it back, each value behind the unlock command, once
// the device answers again.
#include "devcomm/WireConstants.h"
#include "device/kinds/RFDevice.h"
#include "device/port/SerComm.h"
#include "device/settings/ReplyItems.h"
#include "services/MessagePump.h"
#include "services/OperationWindows.h"

namespace {

constexpr DWORD kIdentityReplyMs = 1000;
constexpr int kConnectAttempts = 3;

}  // namespace

BOOL CRFDevice::ReadRadioIdentity(const char* tag, CString& command)
{
    CString reply;
    if (!SendMenuCommand(CString(tag) + "?.", reply, kIdentityReplyMs)) return FALSE;
    // A refusal is no value: written back, it would set the identity to nothing.
    CReplyItems items(reply);
    const CReplyItem item = items.Next();
    if (!item.IsAcknowledged() || item.tag.CompareNoCase(tag) != 0 || !items.AtEnd()) return FALSE;
    // The answer less its status byte and terminator: tag and value.
    command = reply.Left(reply.GetLength() - 2) + ".";
    return TRUE;
}

BOOL CRFDevice::WriteRadioIdentity(const CString& command)
{
    CString reply;
    SendMenuCommand(wire::radio::kUnlockCommand, reply, kIdentityReplyMs);
    // A write-back without an answer has not been seen to take effect.
    if (!SendMenuCommand(command, reply, kIdentityReplyMs)) return FALSE;
    return reply.GetLength() >= 2 && reply[reply.GetLength() - 2] == static_cast<char>(wire::ACK);
}

void CRFDevice::PrepareFlashWindow(IStepWindow& window, const CString& path, const char* const* labels, int count)
{
    window.SetCaption("Writing " + path + " to device.");
    for (int i = 0; i < count; ++i)
        window.SetStepText(i, labels[i]);
    window.Show(true);
    window.SetStep(0);
}

int CRFDevice::ReconnectAfterFlash(IStepWindow& window, int step, const CString& ownSettings, CString& settings,
                                   const std::function<void()>& before)
{
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        if (before) before();
        window.SetStep(step);
        const int found = Connect(&settings, &window.StatusLine());
        if (found == 2) return 2;
        if (found == 1) {
            // Connect put back the loader's link it started from; the device
            // restarts at its own.
            if (m_pSerComm && !ownSettings.IsEmpty()) m_pSerComm->Open(ownSettings, TRUE, FALSE, FALSE, FALSE);
            return 1;
        }
    }
    return 0;
}

BOOL CRFDevice::WriteBackAfterStop(const CStringArray& commands, const char* what, CString& message)
{
    // The user's ESC stopped the search, not the write-back.
    g_bEscapeAbort = 0;
    bool written = m_pSerComm && m_pSerComm->IsOpen();
    for (int i = 0; written && i < commands.GetSize(); ++i)
        written = WriteRadioIdentity(commands[i]) != FALSE;
    if (written) return TRUE;
    message = CString("The search for the device was stopped before its ") + what +
              " was written back. Once it is connected again, send it these menu commands to restore it:";
    for (int i = 0; i < commands.GetSize(); ++i)
        message += CString(i == 0 ? " \"" : ", \"") + wire::radio::kUnlockCommand + "\", \"" + commands[i] + "\"";
    message += ".";
    return FALSE;
}
