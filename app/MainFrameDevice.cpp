// The frame's side of the serial link: the two messages, what the device's
// command handler last said it can do, and Auto Baud Detect.
#include "app/CaptureApp.h"
#include "app/DeviceWatcher.h"
#include "app/MainFrame.h"
#include "services/MessagePump.h"
#include "devcomm/DeviceCommandHandler.h"
#include "device/object/Device.h"
#include "device/port/SerComm.h"
#include "services/qt/WidgetReport.h"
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

namespace {

// The search's status texts with a notice after each "Checking ..." line.
class CSearchNotice : public IOperationReport {
public:
    CSearchNotice(IOperationReport& shown, const char* notice) : m_shown(shown), m_notice(notice) {}
    void SetRange(int lower, int upper) override { m_shown.SetRange(lower, upper); }
    void SetPosition(int position) override { m_shown.SetPosition(position); }
    void SetStepText(int step, const CString& text) override { m_shown.SetStepText(step, text); }
    void SetStatusText(const CString& text) override
    {
        m_shown.SetStatusText(m_notice && text.Left(kChecking.GetLength()) == kChecking ? text + m_notice : text);
    }
    void HoldMouse(bool hold) override { m_shown.HoldMouse(hold); }

private:
    inline static const CString kChecking = "Checking ";
    IOperationReport& m_shown;
    const char* m_notice;
};

// The answers and scans the device sends right after a load: read whole into
// the scan window before the port is asked anything.
constexpr unsigned kAfterLoadQuietMs = 100;

}  // namespace

void CMainFrame::OnAutoBaudDetect() { SearchForDevice(nullptr); }

void CMainFrame::SearchForDevice(const char* notice)
{
    CCaptureApp* app = GetCaptureApp();
    // F10 inside a running connection's waits: that connection goes on alone.
    if (!app || !app->m_pDevice || app->DeviceIsBusy()) return;
    while (true) {
        // A port that went away is re-opened by its return, not by a search.
        if (!app->m_serComm.IsOpen() && !app->m_serComm.GetReplugSettings().IsEmpty()) return;
        g_bEscapeAbort = 0;
        CString settings;
        CWidgetReport shown(Pane(0), nullptr);
        CSearchNotice report(shown, notice);
        const int result = app->m_pDevice->Connect(&settings, &report);
        if (result == CCaptureApp::kConnectFailedResult && !g_bEscapeAbort && AfxGetMainWnd()) {
            if (AfxMessageBox(app->ConnectFailedText(), MB_RETRYCANCEL | MB_ICONEXCLAMATION, "Orvane", this) == IDRETRY)
                continue;
            return;
        }
        app->RestoreMenuBeep();
        return;
    }
}

void CMainFrame::ReconnectAfterLoad(const CString& deviceLine, unsigned long long unreadBefore)
{
    CCaptureApp* app = GetCaptureApp();
    if (!app || !app->m_pDevice || app->DeviceIsBusy()) return;
    CSerComm& port = app->m_serComm;
    auto lost = [&] { return app->InputNotRead() != unreadBefore; };
    CString now;
    if (!deviceLine.IsEmpty()) {
        // An open throws away what has arrived: only a load that left the port
        // elsewhere (a loader's fast link) has it opened again.
        if (!port.GetSettings(now) || now != deviceLine)
            port.Open(deviceLine, TRUE, app->m_pDevice->UsesCts(), FALSE, FALSE);
        if (port.GetSettings(now) && now == deviceLine) {
            app->ParseInputUntilQuiet(kAfterLoadQuietMs);
            g_bEscapeAbort = 0;
            if (app->m_pDevice->VerifyDevicePresent()) {
                // The presence check ends with a purge of its own, counted too.
                SetMessageText(CDevice::kConnectedText + deviceLine + (lost() ? kLoadScanDataLost : ""));
                app->RestoreMenuBeep();
                return;
            }
        }
    }
    // The search throws away what it reads at the wrong rates, and says so while
    // it runs; only what was lost before it is said after it.
    const bool lostBeforeSearch = lost();
    SearchForDevice(kScanDataNotRead);
    if (lostBeforeSearch) SetMessageText(CString(MessageText()) + kLoadScanDataLost);
}
