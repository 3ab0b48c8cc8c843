// Intel-hex flashing: the converted records go to the device's loader one at a
// time, each waiting for its own answer, with three sends before the user is
// asked whether to go on.
#include <iterator>

#include "devcomm/WireConstants.h"
#include "device/data/DeviceName.h"
#include "device/flashing/HexImage.h"
#include "device/object/Device.h"
#include "device/port/SerComm.h"
#include "framework/gui/WaitCursor.h"
#include "services/MessageBoxes.h"
#include "services/MessagePump.h"
#include "services/OperationWindows.h"
#include "strings/ControlChars.h"
#include "strings/HString.h"

namespace {

// Longest wait for the answer to one send; a byte that comes sooner ends it. With three sends, a
// silent device takes about 18 seconds to bring up the question.
constexpr unsigned kRecordAnswerMs = 6000;
constexpr int kSendsBeforeAsking = 3;
constexpr BYTE kLoaderAccepts = 0xFE;

}  // namespace

const char* const CDevice::kFlashRetryText = "Communication error occurred during flash operation. \r\n\r\n"
                                             "WARNING: Canceling the flash operation could leave the \r\n"
                                             "\t    unit in an inoperable state.  Please check  \r\n"
                                             "\t    your serial cable connection and retry.";

// Returns TRUE only once the end-of-file record has been accepted, and then leaves message as the
// caller set it.
BOOL CDevice::WriteHexRecords(const CHexImage& image, IOperationReport* report, const CString& failurePrefix,
                              CString& message)
{
    if (!m_pSerComm) return FALSE;
    const BYTE* data = image.Data();
    const unsigned total = image.ByteCount();
    COperationBar bar(report);
    // The bar counts in hundreds of bytes: an image of 25,050 bytes gives a range of 250.
    bar.Restart(total / 100);
    unsigned sent = 0;
    HSTRING answer(1, true);
    // Records lie back to back; the walk never leaves the converted bytes.
    for (unsigned at = 0; at + CHexImage::kRecordOverhead <= total;) {
        const BYTE* record = data + at;
        const unsigned length = CHexImage::RecordLength(record);
        // Comparing with what is left, rather than adding length to at, cannot overflow; a record
        // cut short by the end of the data ends the walk as corrupt.
        if (record[0] != ':' || length > total - at) break;
        const bool last = CHexImage::RecordType(record) == CHexImage::kEndOfFileRecord;
        for (int attempts = 0;;) {
            for (unsigned i = 0; i < length; ++i)
                m_pSerComm->WriteByte(record[i]);
            // The end record returns before the update below, so the bar is filled here.
            if (last) bar.SetPosition(total / 100);
            answer.Length = 0;
            // Read fails only when the port is gone. A time-out, or ESC cutting the wait short,
            // returns true with Length 0 and counts below as a failed send.
            if (!Read(&answer, 1, kRecordAnswerMs)) {
                // The device went away: no retry can reach it.
                message = failurePrefix + "Error communicating with device";
                return FALSE;
            }
            if (answer.Length == 1 && (answer.Buffer[0] == wire::ACK || answer.Buffer[0] == kLoaderAccepts)) break;
            if (++attempts < kSendsBeforeAsking) continue;
            if (ShowMessageBox(kFlashRetryText, MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY) {
                message = failurePrefix + "Error communicating with device";
                return FALSE;
            }
            // Retry grants the same record three more sends; at has not moved, so no record is
            // skipped.
            attempts = 0;
        }
        if (last) return TRUE;
        at += length;
        sent += length;
        bar.SetPosition(sent / 100);
        PumpPendingMessages();
    }
    // No end record was accepted: the loader still waits for one.
    message = failurePrefix + "The selected file is corrupt";
    return FALSE;
}

// Compatibility and file checks come before the switch command, so a wrong or corrupt file is
// turned down while the device is still in its normal mode.
BOOL CDevice::FlashFirmwareFile(CString path, CString& message)
{
    // Success is written in advance; each failure from here on replaces it.
    message = "Successfully flashed " + path;
    const CString prefix = "Failed to flash " + path + " into device\r\n";
    if (!m_pSerComm) {
        message = prefix + "Unable to open the comm port";
        return FALSE;
    }
    // The monitor stays paused and the wait cursor on for the whole flash; the
    // window goes on every exit.
    HRECEIVED_DATA_LOCK lock(this);
    CWaitCursor wait;
    // The step count must match the labels below.
    const std::unique_ptr<IStepWindow> window = CreateStepWindow(3);
    window->SetCaption("Writing " + path + " to device.");
    const char* const labels[] = {"Verifying Compatibility of Connected Device", "Verifying Integrity of Firmware File",
                                  "Writing Firmware File to Device"};
    for (int i = 0; i < static_cast<int>(std::size(labels)); ++i)
        window->SetStepText(i, labels[i]);
    window->Show(true);
    window->SetStep(0);

    CDeviceName file;
    file.ParseIdentification(path);
    if (!IsCompatible(&file)) {
        message = prefix + "The selected file is incompatible with the connected device";
        return FALSE;
    }
    window->SetStep(1);
    CHexImage image(path);
    if (!image.Load(window.get())) {
        message = prefix + (image.IsTooLarge() ? "The selected file is too large for a firmware file"
                                               : "The selected file is corrupt");
        return FALSE;
    }
    CString switchCommand, portSettings, endCommand;
    // Asked for now, while the link still runs at its present settings; all three strings are
    // needed after this point.
    if (!GetFlashLinkSettings(switchCommand, portSettings, endCommand)) {
        message = prefix + "Device failed to respond to commands";
        return FALSE;
    }
    m_pSerComm->WriteByte(static_cast<BYTE>(HexTextToInt(m_WakeupByteText)));
    m_pSerComm->WaitAndPurgeInput(50);
    // The switch command must leave at the old settings, before the port is reopened with the new
    // ones. The purge after it drops late input that could pass for the first record's answer.
    m_pSerComm->WriteString(switchCommand);
    m_pSerComm->WaitAndPurgeInput(500);
    if (m_pSerComm->Open(portSettings, TRUE, FALSE, FALSE, FALSE) != 0) {
        message = prefix + "Unable to open the comm port";
        return FALSE;
    }
    window->SetStep(2);
    const BOOL flashed = WriteHexRecords(image, window.get(), prefix, message);
    // Sent whether or not the records were accepted, so a cancelled flash also ends with it.
    m_pSerComm->WriteString(endCommand);
    window->HoldMouse(false);
    return flashed;
}
