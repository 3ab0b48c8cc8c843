// The steps the cordless kinds' firmware flashes share. A firmware load clears
// the radio identity, so each flash (RFBaseDevice.cpp, RFScannerDevice.cpp)
// reads it first and writes it back, each value behind the unlock command, once
// the device answers again.
#include "devcomm/WireConstants.h"
#include "device/kinds/RFDevice.h"
#include "device/settings/ReplyItems.h"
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

BOOL CRFDevice::ReconnectAfterFlash(IStepWindow& window, int step, CString& settings,
                                    const std::function<void()>& before)
{
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        if (before) before();
        window.SetStep(step);
        if (Connect(&settings, &window.StatusLine()) != 0) return TRUE;
    }
    return FALSE;
}
