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
// A scan that falls on the check spoils one asking; the device answers the next.
constexpr int kAfterLoadChecks = 3;

}  // namespace

void CMainFrame::OnAutoBaudDetect() { SearchForDevice(nullptr, false); }

bool CMainFrame::AskToRetryConnecting()
{
    CCaptureApp* app = GetCaptureApp();
    // A device that comes back while the question is up has its port opened
    // again by the hot-plug watcher: that answers Retry.
    return AfxMessageBoxUntil(
               app->ConnectFailedText(), MB_RETRYCANCEL | MB_ICONEXCLAMATION, "Orvane", this,
               [app] { return app->m_serComm.IsOpen(); }, IDRETRY) == IDRETRY;
}

void CMainFrame::SearchForDevice(const char* notice, bool awaitReturn)
{
    CCaptureApp* app = GetCaptureApp();
    // F10 inside a running connection's waits: that connection goes on alone.
    if (!app || !app->m_pDevice || app->DeviceIsBusy()) return;
    while (true) {
        // A port that went away is re-opened by its return, not by a search.
        if (!app->m_serComm.IsOpen() && !app->m_serComm.GetReplugSettings().IsEmpty()) {
            if (awaitReturn && AfxGetMainWnd() && AskToRetryConnecting()) continue;
            return;
        }
        g_bEscapeAbort = 0;
        CString settings;
        CWidgetReport shown(Pane(0), nullptr);
        CSearchNotice report(shown, notice);
        const int result = app->m_pDevice->Connect(&settings, &report);
        if (result == CCaptureApp::kConnectFailedResult && !g_bEscapeAbort && AfxGetMainWnd()) {
            if (AskToRetryConnecting()) continue;
            return;
        }
        app->RestoreMenuBeep();
        return;
    }
}

void CMainFrame::ReconnectAfterLoad(const CString& deviceLine, unsigned long long unreadBefore,
                                    unsigned long long unreadAfterLoad)
{
    CCaptureApp* app = GetCaptureApp();
    if (!app || !app->m_pDevice || app->DeviceIsBusy()) return;
    CSerComm& port = app->m_serComm;
    // What went unread, and when.
    auto lostNotice = [&]() -> const char* {
        const bool duringLoad = unreadAfterLoad != unreadBefore;
        const bool whileLooking = app->InputNotRead() != unreadAfterLoad;
        if (duringLoad && whileLooking) return kLoadAndSearchScanDataLost;
        if (duringLoad) return kLoadScanDataLost;
        return whileLooking ? kSearchScanDataLost : "";
    };
    CString now;
    if (!deviceLine.IsEmpty()) {
        // An open throws away what has arrived: only a load that left the port
        // elsewhere (a loader's fast link) has it opened again.
        if (!port.GetSettings(now) || now != deviceLine)
            port.Open(deviceLine, TRUE, app->m_pDevice->UsesCts(), FALSE, FALSE);
        for (int check = 0; check < kAfterLoadChecks && port.GetSettings(now) && now == deviceLine; ++check) {
            app->ParseInputUntilQuiet(kAfterLoadQuietMs);
            g_bEscapeAbort = 0;
            const unsigned long long unreadAtCheck = app->InputNotRead();
            CString scans;
            const BOOL present =
                app->m_pDevice->VerifyDevicePresent([&scans](const CString& bytes) { scans += bytes; });
            app->ParseReceivedInput(scans);
            if (present) {
                app->RestoreMenuBeep();
                SetMessageText(CDevice::kConnectedText + deviceLine + lostNotice());
                return;
            }
            // A check that met nothing of the device's own is its answer: none.
            if (scans.IsEmpty() && app->InputNotRead() == unreadAtCheck) break;
        }
    }
    // The search throws away what it reads at the wrong rates, and says so while it runs.
    SearchForDevice(kScanDataNotRead, true);
    if (const char* notice = lostNotice(); *notice) SetMessageText(CString(MessageText()) + notice);
}
