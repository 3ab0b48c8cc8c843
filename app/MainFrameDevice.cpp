// The frame's side of the serial link: the two messages, the hot-plug
// watcher's idle pass, and what the device's command handler last said it can do.
#include "app/CaptureApp.h"
#include "app/DeviceWatcher.h"
#include "app/MainFrame.h"
#include "device/Device.h"

void CMainFrame::ReadDeviceAnswers(CDevice* device, MainFrameValues* values) {
    // The command handler's answers come with the device object's own handler.
    values->deviceExists = device != nullptr;
}

void CMainFrame::OnIdleUpdate() {
    CMDIFrameWnd::OnIdleUpdate();
    if (m_pDeviceWatcher) m_pDeviceWatcher->FollowPort();
}

LRESULT CMainFrame::OnSerCommData() {
    // The application's reader of unsolicited input takes the bytes and re-arms the monitor.
    CCaptureApp* app = GetCaptureApp();
    return app ? app->ProcessSerialInput() : 0;
}

LRESULT CMainFrame::OnDeviceDetected() {
    // The Command Center hides its sub-device selector here; it comes with the Command Center.
    return 1;
}
