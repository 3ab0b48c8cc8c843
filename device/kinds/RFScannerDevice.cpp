/*
 * Flashes a cordless scanner while carrying its radio country code across the load. The code is
 * read into a ready-made write-back command before any firmware goes out, and a failed read ends
 * the flash there. After the load comes the search, whose outcome decides between an error, a
 * write-back at the scanner's own line, and a normal write-back.
 */
#include "device/kinds/RFScannerDevice.h"

#include "devcomm/HTransferStatus.h"
#include "device/port/SerComm.h"
#include "services/MessageBoxes.h"
#include "services/OperationWindows.h"

ORV_IMPLEMENT_SERIAL_CLASS(CRFScannerDevice, CRFDevice, 0)

CRFScannerDevice::CRFScannerDevice() = default;
CRFScannerDevice::~CRFScannerDevice() = default;

BOOL CRFScannerDevice::FlashFirmwareFile(CString path, CString& message)
{
    HRECEIVED_DATA_LOCK lock(this);
    const std::unique_ptr<IStepWindow> shown = CreateStepWindow(4);
    IStepWindow& window = *shown;
    const char* const labels[] = {"Determining Radio Country Code", "Writing Firmware File to Device",
                                  "Auto Detecting Device", "Writing Radio Country Code to Device"};
    PrepareFlashWindow(window, path, labels, 4);

    CString codeCommand;
    if (!ReadRadioIdentity(wire::radio::kCountryCodeTag, codeCommand)) {
        message = "Did not read a valid radio country code, attempt to reflash.\rIf problem persists, contact program "
                  "vendor.";
        return FALSE;
    }

    // The device's own line, where it restarts after the load.
    CString ownSettings;
    // Taken before the load, which can leave the port on another link. Without a port the text
    // stays empty, and a stopped search then does not reopen anything.
    if (m_pSerComm) m_pSerComm->GetSettings(ownSettings);
    window.SetStep(1);
    window.Show(false);
    BOOL result = CDevice::FlashFirmwareFile(path, message);
    window.Show(true);
    // A device that went away during the records answers no search: the load's
    // own failure says what happened.
    if (!result && m_pSerComm && m_pSerComm->IsPortLost()) return FALSE;

    CString settings;
    const int found =
        ReconnectAfterFlash(window, 2, ownSettings, settings, [] { ShowMessageBox(kHoldTriggerText, MB_OK); });
    if (found == 0) {
        // A load that failed keeps its own text, which says what failed.
        if (result) message = CString(kNoConnectionText) + "Device may have incorrect radio country code";
        return FALSE;
    }

    window.SetStep(3);
    if (found == 1) {
        CStringArray commands;
        commands.Add(codeCommand);
        // The write-back stands left of && so that it runs even after a failed load; the return is
        // still FALSE then.
        return WriteBackAfterStop(commands, "radio country code", message) && result;
    }
    // Reached after a failed load too: a good write-back leaves that load's FALSE and message in
    // place.
    if (!WriteRadioIdentity(codeCommand)) {
        message = "Did not write a valid radio country code back to the scanner, please contact program vendor.";
        result = FALSE;
    }
    return result;
}
