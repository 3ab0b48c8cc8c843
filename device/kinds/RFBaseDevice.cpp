#include "device/kinds/RFBaseDevice.h"

#include "devcomm/HTransferStatus.h"
#include "devcomm/WireConstants.h"
#include "device/port/DeviceClock.h"
#include "device/port/SerComm.h"
#include "services/OperationWindows.h"

ORV_IMPLEMENT_SERIAL_CLASS(CRFBaseDevice, CRFDevice, 0)

namespace {

constexpr DWORD kTableReplyMs = 1000;
constexpr DWORD kPurgeMs = 50;
// The base's link right after it restarts from a firmware load.
constexpr int kResetRate = 38400;
constexpr const char* kAfterResetCommand = wire::menu::MenuAfterReset;

}  // namespace

CRFBaseDevice::CRFBaseDevice() = default;
CRFBaseDevice::~CRFBaseDevice() = default;

int CRFBaseDevice::ReadTableCount(BOOL useDefault)
{
    m_nTableCount = kDefaultTableCount;
    if (useDefault) return m_nTableCount;
    if (m_pSerComm) m_pSerComm->WaitAndPurgeInput(kPurgeMs);
    CString reply;
    // The model holds at most nine tables, whatever range the base gives.
    if (SendMenuCommand("curtbl*.", reply, kTableReplyMs)) m_nTableCount = TableCountFromReply(reply);
    return m_nTableCount;
}

BOOL CRFBaseDevice::SelectTable(int table, BOOL rememberOnly)
{
    if (!rememberOnly) {
        CString command, reply;
        command.Format(wire::menu::CurrentTableFormat, table);
        SendMenuCommand(command, reply, kTableReplyMs);
    }
    m_nCurrentTable = table;
    return TRUE;
}

BOOL CRFBaseDevice::HasSeveralTables() { return TRUE; }

BOOL CRFBaseDevice::FlashFirmwareFile(CString path, CString& message)
{
    HRECEIVED_DATA_LOCK lock(this);
    const std::unique_ptr<IStepWindow> shown = CreateStepWindow(5);
    IStepWindow& window = *shown;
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
    window.Show(false);
    BOOL result = CDevice::FlashFirmwareFile(path, message);
    window.Show(true);
    // A device that went away during the records answers no search: the load's
    // own failure says what happened.
    if (!result && m_pSerComm && m_pSerComm->IsPortLost()) return FALSE;

    // The base restarts after any load, a failed one too; the waits pump no
    // messages, so nothing else reaches the port meanwhile.
    window.SetStep(2);
    window.SetRange(0, kResetPauses);
    window.SetPosition(0);
    for (int i = 0; i < kResetPauses; ++i) {
        DeviceClock().Sleep(kResetPauseMs);
        window.SetPosition(i + 1);
    }

    CString settings;
    if (!m_pSerComm || m_pSerComm->FormatSettings(settings, kResetRate, 'N', 8, 1).IsEmpty() ||
        m_pSerComm->Open(settings, TRUE, FALSE, FALSE, FALSE) != 0) {
        message = "Unable to reopen com port for reconnect process";
        return FALSE;
    }
    SendMenuCommandNoReply(kAfterResetCommand);
    DeviceClock().Sleep(kResetPauseMs);

    // The base restarts at its reset link, where a stopped search leaves the port.
    const CString resetLine = settings;
    const int found = ReconnectAfterFlash(window, 3, resetLine, settings, {});
    if (found == 0) {
        // A load that failed keeps its own text, which says what failed.
        if (result) message = CString(kNoConnectionText) + "Device may have incorrect base id or radio country code";
        return FALSE;
    }

    window.SetStep(4);
    if (found == 1) {
        CStringArray commands;
        commands.Add(baseCommand);
        commands.Add(codeCommand);
        return WriteBackAfterStop(commands, "Base ID and radio country code", message) && result;
    }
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
