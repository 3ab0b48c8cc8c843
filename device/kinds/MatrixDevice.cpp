/*
 * Adapts the image device to matrix imagers, mainly by loading binary firmware and boot code that
 * the user chooses. Both loaders check the port, describe a file prompt and pass a callback to
 * SelectAndDownload, which opens the step window, reads the whole file into memory and then runs
 * the callback. m_pStepWindow points to that window only during the call. A missing port, an
 * unreadable file or a failed download ends with FALSE and sets message.
 */
#include "device/kinds/MatrixDevice.h"

#include <climits>
#include <memory>

#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/WireConstants.h"
#include "framework/CFile.h"
#include "framework/Exceptions.h"
#include "framework/gui/MainWindow.h"
#include "framework/gui/WaitCursor.h"
#include "services/MessageBoxes.h"
#include "services/OperationWindows.h"

ORV_IMPLEMENT_SERIAL_CLASS(CMatrixDevice, CDevice, 0)

namespace {

constexpr DWORD kMenuUpdateReplyMs = 1000;
constexpr const char* kNoPortMessage = "Failed to flash file into device\r\nUnable to open the comm port";
constexpr const char* kBootWarning =
    "Boot downloading is dangerous!!  If anything goes wrong in this process, your reader will be permanently "
    "disabled.\r\n\r\nDo you really want to continue?";
constexpr const char* kBootConfirmation = "Are you sure that you really want to do this?";
// Cancel is the default button, so pressing Enter at either warning does not start the boot
// download.
constexpr UINT kWarningType = MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2;
constexpr const char* kStepLabels[] = {
    "Verifying Integrity of Firmware File",
    "Verifying Compatibility of Connected Device",
    "Writing Firmware File to Device",
    "Waiting For Device To Flash Firmware File",
};
constexpr int kSteps = int(sizeof kStepLabels / sizeof kStepLabels[0]);
// Room for the download's result text.
constexpr size_t kResultTextSize = 512;

}  // namespace

void CMatrixDevice::SendMenuUpdateOff()
{
    CString reply;
    SendMenuCommand(wire::menu::MenuUpdateOff, reply, kMenuUpdateReplyMs);
}

void CMatrixDevice::SendMenuUpdateOn()
{
    CString reply;
    SendMenuCommand(wire::menu::MenuUpdateOn, reply, kMenuUpdateReplyMs);
}

void CMatrixDevice::GetDefaultsText(CString* out)
{
    // A product marked linear settles the choice before the command handler is asked.
    const bool tildeForm = m_DeviceName.IsLinear() || (GetCommandHandler()->SupportsMatrixCommands(false) &&
                                                       !GetCommandHandler()->SupportsAztecSymbols(false));
    if (tildeForm)
        CDevice::GetDefaultsText(out);
    else
        CImageDevice::GetDefaultsText(out);
}

struct CMatrixDevice::BinaryPrompt {
    const char* filter;
    const char* title;
    const char* folderEntry;
};

BOOL CMatrixDevice::SelectAndFlashFirmware(CString& message, int compressionMethod, bool* reconnect,
                                           bool waitForStorage, bool toFlash)
{
    if (!m_pSerComm) {
        message = kNoPortMessage;
        return FALSE;
    }
    if (reconnect) *reconnect = false;
    static constexpr BinaryPrompt prompt = {"Binary files (*.moc, *.bin,*.axf)|*.moc;*.bin;*.axf||",
                                            "Select File to be Flashed Into Unit", "InitFlashDir"};
    // The callback captures by reference, which holds because SelectAndDownload calls it before
    // returning.
    return SelectAndDownload(prompt, message, [&](const std::vector<BYTE>& image, std::span<char> result) {
        return GetCommandHandler()->DownloadApplication(image.data(), static_cast<int>(image.size()), result,
                                                        compressionMethod, waitForStorage, toFlash, false, false, false,
                                                        nullptr);
    });
}

BOOL CMatrixDevice::SelectAndFlashBootCode(CString& message, int compressionMethod, bool waitForCompletion)
{
    // The warnings come before the port check; cancelling either one returns with message
    // unchanged.
    if (ShowMessageBox(kBootWarning, kWarningType) != IDOK) return FALSE;
    if (ShowMessageBox(kBootConfirmation, kWarningType) != IDOK) return FALSE;
    if (!m_pSerComm) {
        message = kNoPortMessage;
        return FALSE;
    }
    static constexpr BinaryPrompt prompt = {"Binary files (*.bin,*.axf)|*.bin;*.axf||",
                                            "Select Boot Code File to be Flashed Into Unit", "InitBootFlashDir"};
    return SelectAndDownload(prompt, message, [&](const std::vector<BYTE>& image, std::span<char> result) {
        return GetCommandHandler()->DownloadBootCode(image.data(), static_cast<int>(image.size()), result,
                                                     compressionMethod, waitForCompletion, false);
    });
}

BOOL CMatrixDevice::SelectAndDownload(const BinaryPrompt& prompt, CString& message, const Download& download)
{
    IOperationWindows* windows = GetOperationWindows();
    CString path;
    if (!windows || !windows->ChooseFlashFile(prompt.filter, prompt.title, prompt.folderEntry, path)) return FALSE;
    CWaitCursor wait;

    // The download's progress callbacks drive this window while it is the
    // object's progress dialog.
    std::unique_ptr<IStepWindow> window = CreateStepWindow(kSteps);
    window->SetCaption("Writing " + path + " to device.");
    for (int i = 0; i < kSteps; ++i)
        window->SetStepText(i, kStepLabels[i]);
    // A borrowed pointer: window still owns the object, so this must be cleared before the window
    // is destroyed.
    m_pStepWindow = window.get();
    window->Show(true);
    window->SetStep(0);
    window->HoldMouse(true);
    // Declared after window and so destroyed before it: on each return below, or on an exception,
    // the mouse is released and m_pStepWindow cleared while the window still exists.
    struct Restore {
        CMatrixDevice& device;
        IStepWindow& window;
        ~Restore()
        {
            window.HoldMouse(false);
            device.m_pStepWindow = nullptr;
        }
    } restore{*this, *window};

    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) {
        message = "Error opening " + path;
        return FALSE;
    }
    std::vector<BYTE> image;
    bool complete = false;
    try {
        const uint64_t length = file.GetLength();
        // The callbacks pass the size as an int, so a longer file is not read at all; complete
        // stays false and the error text is set below.
        if (length <= static_cast<uint64_t>(INT_MAX)) {
            image.resize(static_cast<size_t>(length));
            // A short read counts as a failure, so a truncated image does not go to the device.
            complete = file.Read(image.data(), static_cast<UINT>(length)) == length;
        }
    } catch (const CFileException&) {
        complete = false;
    }
    // The download works from the copy in memory, so the file need not stay open during it.
    file.Abort();
    if (!complete) {
        message = "Error reading " + path;
        return FALSE;
    }
    m_nProgressPosition = 0;
    std::vector<char> result(kResultTextSize, '\0');
    // The callback sees 511 of the 512 zeroed characters, so the text stays terminated even when
    // it fills its whole span.
    const bool downloaded = download(image, std::span<char>(result.data(), result.size() - 1));
    message = result.data();
    return downloaded;
}

// Goes past CImageDevice::WriteSettings, which would switch the menu beep off before the write and
// on after it.
BOOL CMatrixDevice::WriteSettings(CString configuration, CStringArray* nakTags, CStringArray* enqTags,
                                  CStringArray* otherTags, IOperationReport* report)
{
    // The serial monitor runs between the exchanges; each still pauses it for itself.
    return WriteConfiguration(configuration, nakTags, enqTags, otherTags, report, false);
}
