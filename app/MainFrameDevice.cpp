// The frame's side of the serial link: the two messages, what the device's
// command handler last said it can do, and Auto Baud Detect.
#include "app/CaptureApp.h"
#include "app/DeviceWatcher.h"
#include "app/MainFrame.h"
#include "services/MessagePump.h"
#include "devcomm/DeviceCommandHandler.h"
#include "device/object/Device.h"
#include "device/ui/WidgetForms.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "resources/StringResources.h"

void CMainFrame::ReadDeviceAnswers(CDevice* device, MainFrameValues* values)
{
    values->deviceExists = device != nullptr;
    HDEVICE_COMMAND_HANDLER* handler = device ? device->GetCommandHandler() : nullptr;
    if (!handler) return;
    values->imageShip = handler->SupportsImageShip(false);
    values->matrixCommands = handler->SupportsMatrixCommands(false);
    values->captureArmed = handler->IsCaptureArmed();
    values->previewMode = handler->IsPreviewMode();
}

void CMainFrame::OnIdleUpdate()
{
    CMDIFrameWnd::OnIdleUpdate();
    if (m_pDeviceWatcher) m_pDeviceWatcher->FollowPort();
    // A connection's report holds only while its port is open: a device
    // unplugged closes the port, and the pane no longer says it is connected.
    CCaptureApp* app = GetCaptureApp();
    const CString connected = CDevice::kConnectedText;
    if (app && !app->m_serComm.IsOpen() && MessageText().Left(connected.GetLength()) == connected)
        SetMessageText(orv::res::LoadResourceString(orv::res::AFX_IDS_IDLEMESSAGE));
}

void CMainFrame::SwitchPreviewOff()
{
    CCaptureApp* app = GetCaptureApp();
    HDEVICE_COMMAND_HANDLER* handler = app && app->m_pDevice ? app->m_pDevice->GetCommandHandler() : nullptr;
    // While the handler identifies the device its answers are being learnt
    // anew and read as none: that is no reason to end a preview.
    if (handler && handler->IsPreviewMode() && !handler->IsIdentifying())
        handler->SetPreviewMode(false, 4, 6, 30, false);
}

LRESULT CMainFrame::OnSerCommData()
{
    // The application's reader of unsolicited input takes the bytes and re-arms the monitor.
    CCaptureApp* app = GetCaptureApp();
    return app ? app->ProcessSerialInput() : 0;
}

LRESULT CMainFrame::OnDeviceDetected()
{
    CCaptureApp* app = GetCaptureApp();
    if (app && app->m_pCommandCenter) app->m_pCommandCenter->HideSubDevice();
    return 1;
}

void CMainFrame::OnAutoBaudDetect()
{
    CCaptureApp* app = GetCaptureApp();
    // F10 inside a running connection's waits: that connection goes on alone.
    if (!app || !app->m_pDevice || app->DeviceIsBusy()) return;
    while (true) {
        // A port that went away is re-opened by its return, not by a search.
        if (!app->m_serComm.IsOpen() && !app->m_serComm.GetReplugSettings().IsEmpty()) return;
        g_bEscapeAbort = 0;
        CString settings;
        const int result = Connect(*app->m_pDevice, &settings, Pane(0), nullptr);
        if (result == CCaptureApp::kConnectFailedResult && !g_bEscapeAbort && AfxGetMainWnd()) {
            if (AfxMessageBox(app->ConnectFailedText(), MB_RETRYCANCEL | MB_ICONEXCLAMATION, "Orvane", this) == IDRETRY)
                continue;
            return;
        }
        app->RestoreMenuBeep();
        return;
    }
}
