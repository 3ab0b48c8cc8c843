// The application's own commands, at the end of the frame's command route:
// File Open, Print Setup, Help > About, Help > Help Topics and the View toggles of the scan
// data window and the Command Center.
#include "app/CaptureApp.h"
#include "app/CommandCenterDlg.h"
#include "app/StickyChildWnd.h"
#include "app/TemplateDocuments.h"
#include "device/object/Device.h"
#include "framework/qt/CmdUI.h"
#include "resources/ResourceIds.h"

using namespace orv::res;

bool CCaptureApp::HasCommandHandler(UINT id) const
{
    switch (id) {
    case ID_FILE_OPEN:
    case ID_FILE_PRINT_SETUP:
    case ID_VIEW_SCAN_DATA:
    case ID_VIEW_COMMAND_CENTER:
    case ID_APP_ABOUT:
    case ID_HELP_TOPICS: return true;
    default: return false;
    }
}

bool CCaptureApp::OnCmdMsg(UINT id)
{
    switch (id) {
    case ID_FILE_OPEN: OnFileOpen(); return true;
    case ID_FILE_PRINT_SETUP: OnFilePrintSetup(); return true;
    case ID_VIEW_SCAN_DATA: OnViewScanData(); return true;
    case ID_VIEW_COMMAND_CENTER: OnViewCommandCenter(); return true;
    case ID_APP_ABOUT: OnAppAbout(); return true;
    case ID_HELP_TOPICS: OnHelpTopics(); return true;
    default: return false;
    }
}

bool CCaptureApp::OnUpdateCmdUI(CCmdUI* ui)
{
    switch (ui->m_nID) {
    case ID_VIEW_SCAN_DATA: OnUpdateViewScanData(ui); return true;
    case ID_VIEW_COMMAND_CENTER: OnUpdateViewCommandCenter(ui); return true;
    default: return false;
    }
}

void CCaptureApp::OnViewScanData()
{
    // Without a scan data window (a file was named at start-up) nothing happens.
    if (auto* frame = dynamic_cast<CStickyChildWnd*>(GetTemplateFrame(m_pScanTemplate)))
        frame->SetVisible(!frame->IsShown());
}

void CCaptureApp::OnUpdateViewScanData(CCmdUI* ui)
{
    if (auto* frame = dynamic_cast<CStickyChildWnd*>(GetTemplateFrame(m_pScanTemplate)))
        ui->SetCheck(frame->IsShown() ? 1 : 0);
}

void CCaptureApp::OpenCommandCenter(QWidget* parent)
{
    // A window the user closed leaves its object behind; it goes first.
    delete m_pCommandCenter;
    m_pCommandCenter = new CCommandCenterDlg(parent);
}

void CCaptureApp::OnViewCommandCenter()
{
    m_bViewSerialCmdWindow = !m_bViewSerialCmdWindow;
    WriteProfileInt(kSettings, "ViewSerialCmdWindow", m_bViewSerialCmdWindow ? 1 : 0);
    if (m_bViewSerialCmdWindow) {
        OpenCommandCenter(nullptr);
    } else if (m_pCommandCenter) {
        // Destroying the window stores its history and position.
        delete m_pCommandCenter;
        m_pCommandCenter = nullptr;
    }
}

void CCaptureApp::OnUpdateViewCommandCenter(CCmdUI* ui)
{
    // The user may have closed the window with its close box.
    if (!m_pCommandCenter || !m_pCommandCenter->IsWindowOpen()) m_bViewSerialCmdWindow = FALSE;
    ui->SetCheck(m_bViewSerialCmdWindow ? 1 : 0);
}

bool CCaptureApp::DeviceIsBusy() const { return m_pDevice && m_pDevice->IsBusy(); }
