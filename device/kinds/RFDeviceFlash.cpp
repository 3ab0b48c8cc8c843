// The cordless kinds' firmware flash. A firmware load clears the radio
// identity, so the flash reads it first and writes it back, each value behind
// the unlock command, once the device answers again.
#include <QLabel>
#include <QProgressBar>

#include "devcomm/HTransferStatus.h"
#include "devcomm/WireConstants.h"
#include "device/kinds/RFBaseDevice.h"
#include "device/kinds/RFScannerDevice.h"
#include "device/port/DeviceClock.h"
#include "device/port/SerComm.h"
#include "device/settings/ReplyItems.h"
#include "device/ui/StepProgressDlg.h"
#include "framework/qt/MessageBox.h"

namespace {

constexpr DWORD kIdentityReplyMs = 1000;
constexpr int kConnectAttempts = 3;
constexpr int kResetRate = 38400;
constexpr const char* kAfterResetCommand = wire::menu::MenuAfterReset;

constexpr const char* kNoConnection = "Unable to connect after flash completed. \n";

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

void CRFDevice::PrepareFlashWindow(CStepProgressDlg& window, const CString& path, const char* const* labels, int count)
{
    window.SetWindowText("Writing " + path + " to device.");
    for (int i = 0; i < count && i < static_cast<int>(window.m_StepLabels.size()); ++i)
        window.m_StepLabels[i]->setText(labels[i]);
    window.show();
    window.SetStep(0);
}

BOOL CRFDevice::ReconnectAfterFlash(CStepProgressDlg& window, int step, CString& settings,
                                    const std::function<void()>& before)
{
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        if (before) before();
        window.SetStep(step);
        if (Connect(&settings, window.m_pStatus, nullptr) != 0) return TRUE;
    }
    return FALSE;
}

BOOL CRFBaseDevice::FlashFirmwareFile(CString path, CString& message)
{
    HRECEIVED_DATA_LOCK lock(this);
    CStepProgressDlg window(5, nullptr);
    const char* const labels[] = {"Determining Base ID & Radio Country Code", "Writing Firmware File to Device",
                                  "Pausing for base to reset", "Auto Detecting Device",
                                  "Writing Base ID and Radio Country Code to Device"};
    PrepareFlashWindow(window, path, labels, 5);

    CString baseCommand, codeCommand;
    if (!ReadRadioIdentity(wire::radio::kBaseIdTag, baseCommand)) {
        message = "Did not read a valid Base ID, attempt to reflash.\rIf problem persists, contact program vendor.";
        return FALSE;
    }
    if (!ReadRadioIdentity(wire::radio::kCountryCodeTag, codeCommand)) {
        message = "Did not read a valid radio country code, attempt to reflash or contact program vendor.";
        return FALSE;
    }

    window.SetStep(1);
    window.hide();
    BOOL result = CDevice::FlashFirmwareFile(path, message);
    window.show();

    // The base restarts after any load, a failed one too; the waits pump no
    // messages, so nothing else reaches the port meanwhile.
    window.SetStep(2);
    window.m_pProgress->setRange(0, kResetPauses);
    window.m_pProgress->setValue(0);
    for (int i = 0; i < kResetPauses; ++i) {
        DeviceClock().Sleep(kResetPauseMs);
        window.m_pProgress->setValue(i + 1);
    }

    CString settings;
    if (!m_pSerComm || m_pSerComm->FormatSettings(settings, kResetRate, 'N', 8, 1).IsEmpty() ||
        m_pSerComm->Open(settings, TRUE, FALSE, FALSE, FALSE) != 0) {
        message = "Unable to reopen com port for reconnect process";
        return FALSE;
    }
    SendMenuCommandNoReply(kAfterResetCommand);
    DeviceClock().Sleep(kResetPauseMs);

    if (!ReconnectAfterFlash(window, 3, settings, {})) {
        message = CString(kNoConnection) + "Device may have incorrect base id or radio country code";
        return FALSE;
    }

    window.SetStep(4);
    if (!WriteRadioIdentity(baseCommand)) {
        message = "Did not write a valid Base ID back to the base.  Please contact program vendor.";
        result = FALSE;
    }
    if (!WriteRadioIdentity(codeCommand)) {
        message = "Did not write a valid radio country code back to the base.  Please contact program vendor.";
        result = FALSE;
    }
    return result;
}

BOOL CRFScannerDevice::FlashFirmwareFile(CString path, CString& message)
{
    HRECEIVED_DATA_LOCK lock(this);
    CStepProgressDlg window(4, nullptr);
    const char* const labels[] = {"Determining Radio Country Code", "Writing Firmware File to Device",
                                  "Auto Detecting Device", "Writing Radio Country Code to Device"};
    PrepareFlashWindow(window, path, labels, 4);

    CString codeCommand;
    if (!ReadRadioIdentity(wire::radio::kCountryCodeTag, codeCommand)) {
        message = "Did not read a valid radio country code, attempt to reflash.\rIf problem persists, contact program "
                  "vendor.";
        return FALSE;
    }

    window.SetStep(1);
    window.hide();
    BOOL result = CDevice::FlashFirmwareFile(path, message);
    window.show();

    CString settings;
    if (m_pSerComm) m_pSerComm->GetSettings(settings);
    if (!ReconnectAfterFlash(window, 2, settings, [] { AfxMessageBox(kHoldTriggerText, MB_OK); })) {
        message = CString(kNoConnection) + "Device may have incorrect radio country code";
        return FALSE;
    }

    window.SetStep(3);
    if (!WriteRadioIdentity(codeCommand)) {
        message = "Did not write a valid radio country code back to the scanner, please contact program vendor.";
        result = FALSE;
    }
    return result;
}
