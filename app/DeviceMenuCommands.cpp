// The Device menu's commands: each checks what it needs, clears the abort
// byte, runs one operation of the device object or its command handler and
// turns the result into a message box. The exchanges pump messages, so ESC
// stops them.
#include "app/DeviceMenuCommands.h"

#include <QWidget>

#include <array>
#include <memory>
#include <string>

#include "app/CaptureApp.h"
#include "app/CustomerDefaultsDlg.h"
#include "app/MainFrame.h"
#include "devcomm/BitmapImage.h"
#include "devcomm/DeviceCommandHandler.h"
#include "devcomm/HTag.h"
#include "devcomm/ResultText.h"
#include "devcomm/TagCommands.h"
#include "devcomm/TagDispatcher.h"
#include "devcomm/WireConstants.h"
#include "device/object/Device.h"
#include "device/ui/WidgetForms.h"
#include "framework/CFile.h"
#include "framework/SystemError.h"
#include "framework/qt/FileDialog.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "services/MessagePump.h"
#include "services/StatusBoxDlg.h"
#include "services/qt/ToolkitWidget.h"
#include "strings/Compression.h"
#include "strings/HBitString.h"
#include "workbench/ScriptWorkbenchFiles.h"

using namespace orv::res;
using namespace devicemenu;

namespace devicemenu {

FirmwareLoadOutcome AfterFirmwareLoad(bool loaded, int reconnectSetting, bool deviceAskedToReconnect,
                                      const CString& message)
{
    FirmwareLoadOutcome outcome;
    if (!loaded) {
        outcome.showMessage = !message.IsEmpty();
        return outcome;
    }
    outcome.reconnect =
        reconnectSetting == kReconnectAlways || (reconnectSetting == kReconnectAsRequired && deviceAskedToReconnect);
    outcome.showMessage = outcome.reconnect && !message.IsEmpty();
    return outcome;
}

bool BothWarningsAccepted(const char* warning)
{
    constexpr UINT kType = MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2;
    return AfxMessageBox(warning, kType) == IDOK && AfxMessageBox(kReallySure, kType) == IDOK;
}

ImageRegion LargeCenterRegion(int maxWidth, int maxHeight)
{
    const int halfWidth = maxWidth / 2, halfHeight = maxHeight / 2;
    return {static_cast<int>(halfWidth * 0.25), static_cast<int>(halfHeight * 0.25), static_cast<int>(halfWidth * 1.75),
            static_cast<int>(halfHeight * 1.75)};
}

}  // namespace devicemenu

namespace {

constexpr int kSendImageBlockTransfer = 3;  // block transfer, compression method 7
constexpr int kBlockTransfer = 4;           // block transfer, no compression
constexpr int kRawPixels = 5;
constexpr int kJpegFile = 6;
// The device has answered a command once it has been silent this long.
constexpr unsigned kPostedReplyQuietMs = 100;

void StoreRegion(CCaptureApp& app, const ImageRegion& region)
{
    app.m_nDumpLeft = region.left;
    app.m_nDumpTop = region.top;
    app.m_nDumpRight = region.right;
    app.m_nDumpBottom = region.bottom;
    app.WriteProfileInt(CCaptureApp::kSettings, "Dump left", region.left);
    app.WriteProfileInt(CCaptureApp::kSettings, "Dump top", region.top);
    app.WriteProfileInt(CCaptureApp::kSettings, "Dump right", region.right);
    app.WriteProfileInt(CCaptureApp::kSettings, "Dump bottom", region.bottom);
}

// The whole file, if the link can carry it as one command (what), or nothing
// after telling the user why.
bool ReadChosenFile(const CString& path, const HCOMM* link, const char* what, HSTRING* into)
{
    const uint64_t most = link ? link->MaximumCommandLength : wire::tag::DefaultMaximumCommandLength;
    std::string bytes;
    switch (ReadWholeFile(path, most, bytes)) {
    case WholeFileRead::read: into->Copy(bytes.data(), static_cast<unsigned>(bytes.size())); return true;
    case WholeFileRead::tooLarge: {
        CString text;
        text.Format("%s is too large for %s (more than %llu MB).", static_cast<const char*>(path), what,
                    static_cast<unsigned long long>(most >> 20));
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    case WholeFileRead::unreadable: break;
    }
    // The reason, from an open of its own: a file that opens failed in its reading.
    CFile file;
    CFileException error(CFileException::generic, EIO, path);
    file.Open(path, CFile::modeRead, &error);
    AfxMessageBox(FileFailureText("open", path, error.m_lOsError), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// An open prompt that starts in, and remembers, the folder of folderEntry. Empty on Cancel.
CString PromptOpen(CCaptureApp& app, DWORD flags, const char* defaultExt, const char* filter, const char* folderEntry)
{
    CFileDialog dialog(TRUE, flags);
    dialog.m_defaultExt = defaultExt;
    dialog.m_filters = ScriptFileFilters(filter);
    dialog.m_initialDir = app.GetProfilePath(CCaptureApp::kSettings, folderEntry);
    if (dialog.DoModal() != IDOK) return CString();
    const CString path = dialog.GetPathName();
    app.WriteProfilePath(CCaptureApp::kSettings, folderEntry, FolderOf(path));
    return path;
}

}  // namespace

HDEVICE_COMMAND_HANDLER* CMainFrame::ConnectedHandler()
{
    CCaptureApp* app = GetCaptureApp();
    // A connection under way pumps messages: another exchange must not start inside it.
    if (!app || !app->m_pDevice || app->DeviceIsBusy()) return nullptr;
    if (!app->m_serComm.IsOpen()) {
        AfxMessageBox(kNoDevice, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    g_bEscapeAbort = 0;
    return app->m_pDevice->GetCommandHandler();
}

void CMainFrame::OnHoldPower()
{
    if (HDEVICE_COMMAND_HANDLER* handler = ConnectedHandler())
        if (!handler->PowerHoldOn()) AfxMessageBox(kNoHoldPower);
}

void CMainFrame::OnRemovePowerHold()
{
    if (HDEVICE_COMMAND_HANDLER* handler = ConnectedHandler())
        AfxMessageBox(handler->PowerHoldOff() ? kPowerHoldRemoved : kNoRemovePowerHold);
}

void CMainFrame::OnImageRegion(UINT id)
{
    HDEVICE_COMMAND_HANDLER* handler = ConnectedHandler();
    if (!handler) return;
    int width = 0, height = 0;
    handler->GetMaxImageSize(&width, &height);  // 0 x 0 when the device does not say
    ImageRegion region{0, 0, width, height};
    if (id == ID_LARGE_CENTER_REGION) region = LargeCenterRegion(width, height);
    StoreRegion(*GetCaptureApp(), region);
}

void CMainFrame::OnSnapshot()
{
    HDEVICE_COMMAND_HANDLER* handler = ConnectedHandler();
    if (!handler) return;
    const CCaptureApp& app = *GetCaptureApp();
    // The picture itself arrives later, through the parser of unsolicited input.
    if (!handler->CaptureImage(app.m_nDumpLeft, app.m_nDumpRight, app.m_nDumpTop, app.m_nDumpBottom, app.m_nResolution,
                               app.m_nBits, app.m_bUseAimer != FALSE))
        AfxMessageBox(kNoSnapshot);
}

void CMainFrame::OnCancelSnapshot()
{
    if (HDEVICE_COMMAND_HANDLER* handler = ConnectedHandler())
        if (!handler->AbortImage()) AfxMessageBox(kNoCancelSnapshot);
}

void CMainFrame::OnTrigger(UINT id)
{
    HDEVICE_COMMAND_HANDLER* handler = ConnectedHandler();
    if (!handler) return;
    if (id == ID_TRIGGER_ON)
        handler->TriggerOn();
    else
        handler->TriggerOff();
}

void CMainFrame::OnPreviewMode()
{
    CCaptureApp* app = GetCaptureApp();
    if (!app || !app->m_pDevice || app->DeviceIsBusy()) return;
    HDEVICE_COMMAND_HANDLER* handler = app->m_pDevice->GetCommandHandler();
    if (!handler) return;
    g_bEscapeAbort = 0;
    const bool testImage = app->GetProfileInt(CCaptureApp::kSettings, "PreviewModeTestImage", 0) != 0;
    // The operation looks at the port itself; the menu's mark follows its state.
    handler->SetPreviewMode(!handler->IsPreviewMode(), app->m_nPreviewSubsampleRate, app->m_nPreviewFormat,
                            app->m_nPreviewJpegQuality, testImage);
}

void CMainFrame::OnLoadFirmware(UINT id)
{
    CCaptureApp* app = GetCaptureApp();
    if (!app || !app->m_pDevice || app->DeviceIsBusy()) return;
    const bool toRom = id == ID_LOAD_FIRMWARE_ROM;
    if (!toRom) {
        g_bEscapeAbort = 0;
        HDEVICE_COMMAND_HANDLER* handler = app->m_pDevice->GetCommandHandler();
        if (!handler || !handler->SupportsMatrixCommands(true)) {
            AfxMessageBox(kNotMatrix, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    CString message;
    bool deviceAsked = false;
    const int setting = app->m_nReconnectionAction;
    // Where the device is looked for first once the load is done.
    CString deviceLine;
    app->m_serComm.GetSettings(deviceLine);
    // The load's own reads and purges take whatever the device sends meanwhile,
    // and the status line says so while it runs.
    const unsigned long long unreadBefore = app->InputNotRead();
    const CString shownBefore = MessageText();
    SetMessageText(kLoadingScanDataNotRead);
    // The device object finds the device, clears the abort byte and shows the load's progress.
    const BOOL loaded = app->m_pDevice->LoadFirmware(message, app->m_nCodeCompression, &deviceAsked,
                                                     toRom && setting == kReconnectAlways, toRom);
    // The settings the load put back without waiting are still being answered:
    // the answers go to the scan data window whole before a reconnection takes the port.
    app->ParseInputUntilQuiet(kPostedReplyQuietMs);
    const unsigned long long unreadAfterLoad = app->InputNotRead();
    SetMessageText(shownBefore);
    const FirmwareLoadOutcome outcome = AfterFirmwareLoad(loaded != FALSE, setting, deviceAsked, message);
    if (outcome.showMessage) AfxMessageBox(message);
    if (outcome.reconnect)
        ReconnectAfterLoad(deviceLine, unreadBefore, unreadAfterLoad);
    else if (unreadAfterLoad != unreadBefore)
        SetMessageText(kLoadScanDataLostAlone);
}

void CMainFrame::OnReportFirmwareRevision()
{
    if (!ConnectedHandler()) return;
    CCaptureApp& app = *GetCaptureApp();
    CString revision;
    if (DeviceReportFirmwareRevision(*app.m_pDevice, revision, Pane(0)))
        AfxMessageBox(revision, MB_OK, kRevisionTitle);
    else
        AfxMessageBox(kNoRevision);
}

void CMainFrame::OnDownloadBootCode()
{
    CCaptureApp* app = GetCaptureApp();
    if (!app || !app->m_pDevice || app->DeviceIsBusy()) return;
    g_bEscapeAbort = 0;
    CString message;
    // Boot code never reconnects: the device stays in its loader until it restarts.
    if (!app->m_pDevice->LoadBootCode(message, app->m_nCodeCompression,
                                      app->m_nReconnectionAction == kReconnectAlways) &&
        !message.IsEmpty())
        AfxMessageBox(message);
}

void CMainFrame::OnSendImage()
{
    HDEVICE_COMMAND_HANDLER* handler = ConnectedHandler();
    if (!handler) return;
    if (!handler->SupportsMatrixCommands(true)) {
        AfxMessageBox(kNotMatrix, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CCaptureApp& app = *GetCaptureApp();
    const CString path = PromptOpen(app, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, "JPG", kImageFilter, "InitImageDir");
    if (path.IsEmpty()) return;
    HSTRING file(0, true);
    if (!ReadChosenFile(path, handler->Link(), "an image the device can take", &file)) return;

    std::array<char, 256> result{};
    HTAG_COMMAND_DISPATCHER* dispatcher = handler->Dispatcher();
    HBITSTRING bitmap(file.Length + 1, true);
    bitmap.Copy(&file);
    HSTRING pixels(0, true);
    int width = 0, height = 0, depth = 0;
    if (DecodeBitmap(&bitmap, &pixels, &width, &height, &depth)) {
        if (dispatcher)
            dispatcher->SendImage(wire::command::IMGSHP, &pixels, width, height, result, kSendImageBlockTransfer,
                                  kRawPixels);
        return;
    }
    HSTRING jpeg(&file, true, false);
    if (DecompressString(&jpeg, 3, &width, &height, false, 0)) {
        // The file goes as it is; the device decodes it.
        if (dispatcher)
            dispatcher->SendImage(wire::command::IMGSHP, &file, width, height, result, kBlockTransfer, kJpegFile);
        return;
    }
    AfxMessageBox(kUnrecognizedImage, MB_OK | MB_ICONSTOP);
}

void CMainFrame::OnForceBootMode()
{
    if (!m_bBootModeItemPresent) return;
    CCaptureApp* app = GetCaptureApp();
    if (!app || app->DeviceIsBusy()) return;
    if (!app->m_serComm.IsOpen()) {
        AfxMessageBox(kNoDevice, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CStatusBoxDlg box(nullptr);
    box.m_bTrapOk = box.m_bTrapCancel = box.m_bTrapKeys = TRUE;
    box.SetMessages(kBootModeLine1, kBootModeLine2);
    box.SetCaption(kBootModeCaption);
    box.ShowWindow(TRUE);
    QWidget* window = box.GetWindow() ? ToWidget(box.GetWindow()->GetHandle()) : nullptr;
    if (window) window->grabMouse();
    // The loader starts when it sees ESC as the reader powers up, so the line
    // carries ESC bytes until the user says the reader was cycled.
    while (!box.m_bOkRequested && !box.m_bCancelRequested && !box.m_bKeyPressed && app->m_serComm.IsOpen()) {
        app->m_serComm.WriteByte(wire::ESC);
        PumpPendingMessagesAndPause();
    }
    if (window) window->releaseMouse();
}

void CMainFrame::OnCustomerDefault()
{
    if (!m_bCustomerDefaultItemPresent || !ConnectedHandler()) return;
    CCustomerDefaultsDlg dialog(this);
    dialog.DoModal();
}

void CMainFrame::OnWriteFlashImage()
{
    CCaptureApp* app = GetCaptureApp();
    if (!app || !app->m_pDevice || app->DeviceIsBusy()) return;
    HDEVICE_COMMAND_HANDLER* handler = app->m_pDevice->GetCommandHandler();
    if (!handler || !handler->Dispatcher()) return;
    g_bEscapeAbort = 0;
    const bool alwaysReconnect = app->m_nReconnectionAction == kReconnectAlways;
    if (!BothWarningsAccepted(kFlashWarning)) return;
    const CString path =
        PromptOpen(*app, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "FMG", kFlashImageFilter, "InitFlashImageDir");
    if (path.IsEmpty()) return;
    HSTRING file(0, true);
    if (!ReadChosenFile(path, handler->Link(), "a flash image the device can take", &file)) return;

    // The file holds one whole FLSSTO command, as the program saved it when the device sent it.
    HTAG_CODE_IMAGE image("FLSSTO", handler->Link(), handler->Status(), handler);
    std::array<char, 256> result{};
    bool written = false;
    if (wire::status::IsAccepted(image.ParseCommand(&file, false)))
        written = handler->Dispatcher()->WriteFlashImage(
            &image.Data, result, kBlockTransfer, static_cast<unsigned>(image.STARTADDRESS), image.REBOOT > 0,
            image.BOOTMODEFLASHIMAGE > 0, image.CMP > 0 ? 1 : 0, "FLSSTO", wire::agreed::FlashImageGuard,
            alwaysReconnect, false, false, false, false);
    else
        WriteResultText(result, "WriteFlashImage failed - Illegal file parameters");
    if (!written) AfxMessageBox(result.data());
}

void CMainFrame::OnReadFlashImage()
{
    CCaptureApp* app = GetCaptureApp();
    if (!app || !app->m_pDevice || app->DeviceIsBusy()) return;
    HDEVICE_COMMAND_HANDLER* handler = app->m_pDevice->GetCommandHandler();
    if (!handler || !handler->Dispatcher()) return;
    g_bEscapeAbort = 0;
    std::array<char, 256> result{};
    // The device answers with the image, which the flash image callback saves.
    if (!handler->Dispatcher()->ReadFlashImage(result, kBlockTransfer, ~0u, ~0u, false, true, 0, "FLSRET",
                                               wire::agreed::FlashImageGuard))
        AfxMessageBox(result.data());
}
