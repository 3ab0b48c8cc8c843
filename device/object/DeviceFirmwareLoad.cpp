// Firmware and boot-code loading through the product's own class. The
// application's device object is always an imager object, but how a product
// takes its firmware depends on the class its row of the device data file
// names. So a load makes sure a device answers, creates a temporary object of
// that class, hands it what it needs of this one, and lets its file-selecting
// operation do the work.
#include <memory>

#include "devcomm/DeviceCommandHandler.h"
#include "device/object/Device.h"
#include "device/port/SerComm.h"
#include "framework/ScopedValue.h"
#include "services/MessagePump.h"
#include "services/OperationWindows.h"
#include "services/StatusBoxDlg.h"

namespace {

constexpr const char* kNoDevice = "No Device Detected.  Cancelling Firmware Load.";
constexpr const char* kUnknownDevice = "Unknown Device.  Cancelling Firmware Load.";
constexpr const char* kFlashDirEntry = "InitFlashDir";

// The device that answers as an object of its product's class, or null with
// message set (or, after ESC when escapeEnds, left as it was). The status window
// shows only while the rates are searched.
std::unique_ptr<CDevice> ProductDevice(CDevice& current, CStatusBoxDlg& status, bool escapeEnds, CString& message)
{
    if (!current.VerifyDevicePresent()) {
        status.SetMessages("Searching for Device...", "");
        status.ShowWindow(TRUE);
        CString scratch;
        if (current.Connect(&scratch, status.GetLineReport(IDC_STATUS_LINE2)) == 0 && !g_bEscapeAbort) {
            message = kNoDevice;
            return nullptr;
        }
    }
    if (g_bEscapeAbort && escapeEnds) return nullptr;

    std::unique_ptr<CDevice> product = current.CreateProductDevice();
    if (!product) {
        message = kUnknownDevice;
        return nullptr;
    }
    status.ShowWindow(FALSE);
    return product;
}

// The count of what the temporary object's handler read and could show
// nobody outlives the object in the current one's handler.
void KeepUnrecognisedInputCount(CDevice& current, CDevice& product)
{
    if (current.GetCommandHandler() && product.GetCommandHandler())
        current.GetCommandHandler()->AddUnrecognisedInput(product.GetCommandHandler()->UnrecognisedInput());
}

// Input that arrived while the application's object was busy was announced
// and left unread; the monitor announces it again, once, to whoever reads now.
void AnnounceWaitingInput(CSerComm* port)
{
    if (port && port->IsOpen() && !port->IsMonitorPaused()) port->ResumeMonitor();
}

// The temporary object reads the shared port under its own name: busy, the
// current one keeps the program's reader of unsolicited input off the port
// between that object's reads, where it would take the rest of a scan whose
// first byte the load had read. What waited meanwhile is announced afterwards.
template <typename Flash>
BOOL FlashAsProduct(CDevice& current, BOOL& currentBusy, CDevice& product, Flash flash)
{
    BOOL loaded = FALSE;
    {
        const ScopedValue<BOOL> busy(currentBusy, TRUE);
        loaded = flash(product);
    }
    AnnounceWaitingInput(current.GetSerComm());
    KeepUnrecognisedInputCount(current, product);
    return loaded;
}

}  // namespace

std::unique_ptr<CDevice> CDevice::CreateProductDevice()
{
    // A class the row names that cannot be made, or that is no device class, is
    // as unknown as none.
    const CRuntimeClass* productClass = m_DeviceName.GetDeviceClass();
    std::unique_ptr<CObject> made(productClass ? productClass->CreateObject() : nullptr);
    if (!made || !made->IsKindOf(ORV_RUNTIME_CLASS(CDevice))) return nullptr;
    std::unique_ptr<CDevice> product(static_cast<CDevice*>(made.release()));
    product->m_DeviceName = m_DeviceName;
    product->m_nDeviceStatusCode = m_nDeviceStatusCode;
    product->m_pSerComm = m_pSerComm;
    // The link's own waits, so the new object talks to the port as this one does.
    product->m_nStatusReplyWaitMs = m_nStatusReplyWaitMs;
    product->m_nLoaderAnswerWaitMs = m_nLoaderAnswerWaitMs;
    if (product->m_pCommandHandler && m_pCommandHandler)
        product->m_pCommandHandler->WakeupOnEveryCommand = m_pCommandHandler->WakeupOnEveryCommand;
    return product;
}

BOOL CDevice::LoadFirmware(CString& message)
{
    bool reconnect = false;
    return LoadFirmware(message, 0, &reconnect, false, true);
}

BOOL CDevice::LoadFirmware(CString& message, int compressionMethod, bool* reconnect, bool waitForStorage, bool toFlash)
{
    CStatusBoxDlg status(GetMainWindowOwner());
    g_bEscapeAbort = 0;
    const std::unique_ptr<CDevice> product = ProductDevice(*this, status, true, message);
    if (!product) return FALSE;
    return FlashAsProduct(*this, m_bBusy, *product, [&](CDevice& device) {
        return device.SelectAndFlashFirmware(message, compressionMethod, reconnect, waitForStorage, toFlash);
    });
}

BOOL CDevice::LoadBootCode(CString& message) { return LoadBootCode(message, 0, false); }

BOOL CDevice::LoadBootCode(CString& message, int compressionMethod, bool waitForCompletion)
{
    // The application's command cleared the abort byte before the call; ESC
    // during the search does not end a boot-code load.
    CStatusBoxDlg status(GetMainWindowOwner());
    const std::unique_ptr<CDevice> product = ProductDevice(*this, status, false, message);
    if (!product) return FALSE;
    return FlashAsProduct(*this, m_bBusy, *product, [&](CDevice& device) {
        return device.SelectAndFlashBootCode(message, compressionMethod, waitForCompletion);
    });
}

BOOL CDevice::SelectAndFlashFirmware(CString& message, int, bool* reconnect, bool, bool)
{
    if (!m_pSerComm) {
        message = CString("Failed to flash file into device\r\n") + "Unable to open the comm port";
        return FALSE;
    }
    if (reconnect) *reconnect = true;
    IOperationWindows* windows = GetOperationWindows();
    CString path;
    if (!windows || !windows->ChooseFlashFile("Intel hex files (*.hex)|*.hex||", "Select File to be Flashed Into Unit",
                                              kFlashDirEntry, path))
        return FALSE;
    return FlashFirmwareFile(path, message);
}

BOOL CDevice::SelectAndFlashBootCode(CString& message, int, bool)
{
    message = "Device does not support boot downloads";
    return FALSE;
}
