#include "app/CaptureApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <dlfcn.h>

#include <cstring>

#include "app/FilePrompt.h"
#include "app/TemplateDocuments.h"
#include "app/MainFrame.h"
#include "app/ShellRegistration.h"
#include "app/SingleInstance.h"
#include "app/SplashDlg.h"
#include "services/MessagePump.h"
#include "app/VendorSettings.h"
#include "devcomm/DeviceCommandHandler.h"
#include "device/object/Device.h"
#include "device/object/MenuBeep.h"
#include "device/kinds/ImageDevice.h"
#include "device/data/CompatibilityTable.h"
#include "device/data/DeviceName.h"
#include "device/ui/WidgetForms.h"
#include "framework/BuildVersion.h"
#include "framework/InstallPaths.h"
#include "framework/qt/CDialog.h"
#include "framework/qt/DocTemplate.h"
#include "framework/qt/FileDialog.h"
#include "framework/qt/MDIFrameWnd.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "imageview/DibDoc.h"
#include "imageview/ImgView.h"
#include "imageview/JpegViewerDlg.h"
#include "imageview/TdxDoc.h"
#include "imaging/Dib.h"
#include "resources/ResourceIds.h"
#include "workbench/SymbolRequests.h"

const CString g_strUserRevision = CString("User Revision: ") + BuildVersion();
const CString g_strProjectRevision = "$ProjectRevision: Last Checkpoint: 4.5 $";

namespace {

// The integer settings read at start-up, in the order they are read.
struct IntSetting {
    const char* key;
    int defaultValue;
    int CCaptureApp::*member;
    BOOL CCaptureApp::*flag = nullptr;  // for a yes/no member instead
};

void Read(CCaptureApp& app, const IntSetting& setting)
{
    const int value = app.GetProfileInt(CCaptureApp::kSettings, setting.key, setting.defaultValue);
    if (setting.flag)
        app.*setting.flag = value != 0;
    else
        app.*setting.member = value;
}

const IntSetting kSnapshotSettings[] = {
    {"Resolution", 1, &CCaptureApp::m_nResolution},
    {"Dump left", 0, &CCaptureApp::m_nDumpLeft},
    {"Dump top", 0, &CCaptureApp::m_nDumpTop},
    {"Dump right", 640, &CCaptureApp::m_nDumpRight},
    {"Dump bottom", 480, &CCaptureApp::m_nDumpBottom},
    {"Bits", 8, &CCaptureApp::m_nBits},
    {"New Window", 0, nullptr, &CCaptureApp::m_bNewWindow},
    {"DemoModeEnable", 1, nullptr, &CCaptureApp::m_bDemoModeEnable},
    {"ViewSerialCmdWindow", 1, nullptr, &CCaptureApp::m_bViewSerialCmdWindow},
    {"Use Aimer", 1, nullptr, &CCaptureApp::m_bUseAimer},
};

const IntSetting kCodeAndPreviewSettings[] = {
    {"CodeCompression", 6, &CCaptureApp::m_nCodeCompression},
    {"PreviewModeSubsampleRate", 4, &CCaptureApp::m_nPreviewSubsampleRate},
    {"PreviewModeFormat", 6, &CCaptureApp::m_nPreviewFormat},
    {"PreviewModeJPEGQualityFactor", 30, &CCaptureApp::m_nPreviewJpegQuality},
};

CString WithSlash(CString folder)
{
    if (!folder.IsEmpty() && folder.Right(1) != "/") folder += '/';
    return folder;
}

// The framework's show commands.
void ShowWithCommand(QWidget* window, int showCommand)
{
    switch (showCommand) {
    case 3:  // maximised
        window->showMaximized();
        break;
    case 2:  // minimised
    case 6:
    case 7: window->showMinimized(); break;
    default:  // a hidden main window would leave the program unreachable
        window->showNormal();
        break;
    }
}

}  // namespace

CCaptureApp* GetCaptureApp() { return dynamic_cast<CCaptureApp*>(AfxGetApp()); }

CString GetVersionText()
{
    const int dot = g_strUserRevision.Find('.');
    return "Version " + (dot > 0 ? g_strUserRevision.Mid(dot - 1) : g_strUserRevision);
}

CCaptureApp::CCaptureApp() : m_pVendorSettings(std::make_unique<CVendorSettings>()) { SetImageDocHost(this); }

CCaptureApp::~CCaptureApp()
{
    if (&ImageDocHost() == this) SetImageDocHost(nullptr);
    AcceptHandedFiles({});
    SetSymbolDocumentOpener({});
    // ExitInstance normally did this; an application that never started up has
    // nothing here but its port.
    if (CMDIFrameWnd::ApplicationTarget() == this) CMDIFrameWnd::SetApplicationTarget(nullptr);
    delete m_pCommandCenter;
    m_pCommandCenter = nullptr;
    FreeDecoderLibrary();
    delete m_pDevice;
    m_pDevice = nullptr;
}

BOOL CCaptureApp::InitInstance()
{
    SetProfileRegistryKey(m_pVendorSettings->m_strCompanyRegKey);
    ReadAppPaths();
    CreateDevice();
    if (!LoadDeviceDataFile()) {
        AfxMessageBox(kDeviceDataFileMissing, MB_OK);
        return FALSE;
    }
    LoadCompatibilityFile();
    PrepareSplash();
    LoadDecoderLibrary();
    // A binary: beside the program, whichever folder holds the data.
    RegisterDisplayControl(WithSlash(AfxGetProgramDir()));

    // The main frame from frame resource 2, shown further down.
    auto* frame = new CMainFrame;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    if (!frame->LoadFrame(orv::res::IDR_MAINFRAME)) {
        delete frame;
        m_pSplash.reset();
        return FALSE;
    }
    m_pMainFrame = frame;
    AfxSetMainWnd(frame);
    CMDIFrameWnd::SetApplicationTarget(this);
    // Its band is the connection's status line until it goes.
    ShowSplash();

    InitCommandLine();
    RegisterDocTemplates();
    LoadProfileSettings(kRecentFiles);
    ReadSettings();

    frame->setAcceptDrops(true);
    ShowWithCommand(frame, GetProfileInt(kSettings, "Main Window ShowState", 3));
    if (m_pSplash) m_pSplash->ShowSplashWindow(true);

    OpenCommandLineFile(FALSE);
    ConnectLoop();
    CloseSplash();

    // The scan data window (CaptureAppInput.cpp) and the Command Center over
    // it, unless a file was named.
    if (!HasCommandLineFile()) {
        OpenScanDataWindow();
        if (m_bViewSerialCmdWindow) OpenCommandCenter(GetTemplateFrame(m_pScanTemplate));
    }

    m_serComm.StartNotification(m_pMainFrame);
    // Files that later programs hand over open here (and those that came during start-up now).
    AcceptHandedFiles([this](const CString& path) { OpenHandedFile(path); });
    return TRUE;
}

int CCaptureApp::ExitInstance()
{
    AcceptHandedFiles({});
    const int rate = m_serComm.GetBaudRate();
    if (rate > 0) WriteProfileInt(kSettings, "LastBaudRate", rate);
    FreeDecoderLibrary();
    SetSymbolDocumentOpener({});
    CloseDemoScreens(nullptr);
    m_serComm.Close();
    delete m_pDevice;
    m_pDevice = nullptr;
    delete m_pCommandCenter;
    m_pCommandCenter = nullptr;
    for (CDialog** developer : {&m_pTabrineDeveloper, &m_pMainDeveloper}) {
        ReleaseClosedWindow(*developer);
        delete *developer;
        *developer = nullptr;
    }
    CloseAllDocuments();
    // The frame deletes itself when the user closes it; one still standing goes now.
    if (m_pMainFrame) delete m_pMainFrame.data();
    AfxSetMainWnd(nullptr);
    if (CMDIFrameWnd::ApplicationTarget() == this) CMDIFrameWnd::SetApplicationTarget(nullptr);
    return CCmdLineApp::ExitInstance();
}

void CCaptureApp::OnMainFrameClosed()
{
    // The frame is deleted once closed; a notice posted to it after that would reach freed memory.
    m_serComm.StartNotification(nullptr);
    // Destroying the window stores its history and position.
    delete m_pCommandCenter;
    m_pCommandCenter = nullptr;
    QCoreApplication::quit();
}

void CCaptureApp::EndOnSignal()
{
    g_bEscapeAbort = 1;
    if (m_pSignalEnd) return;
    // From the event loop, never from inside the notice of the signal: that may
    // come through the pump of an exchange that has yet to unwind.
    m_pSignalEnd = std::make_unique<QTimer>();
    QObject::connect(m_pSignalEnd.get(), &QTimer::timeout, [this] { EndWhenIdle(); });
    m_pSignalEnd->start(kSignalEndStepMs);
}

void CCaptureApp::EndWhenIdle()
{
    // Every device command clears the flag as it starts: one that starts after
    // the signal stops too.
    g_bEscapeAbort = 1;
    // An open menu, question or file dialog goes as its close box closes it.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }
    // The start-up goes on to its end (a connection stopped as ESC stops it),
    // and a busy wait to its caller's, before the main window may go.
    if (!IsInEventLoop() || IsPumpingMessages() || QThread::currentThread()->loopLevel() > 1) return;
    m_pSignalEnd->stop();
    if (m_pMainFrame)
        m_pMainFrame->close();
    else
        QCoreApplication::quit();
}

void CCaptureApp::ReadAppPaths()
{
    auto read = [this](const CString& key, CString& exe, CString* dir) -> bool {
        const CString defaultEntry = key + "/Default";
        const CString pathEntry = key + "/Path";
        const CString exeValue = GetProfilePath(kAppPaths, defaultEntry);
        const CString dirValue = GetProfilePath(kAppPaths, pathEntry);
        const bool present = !exeValue.IsEmpty() || !dirValue.IsEmpty();
        if (present) {
            exe = exeValue;
            if (dir) *dir = dirValue;
        }
        return present;
    };
    auto onPath = [](const CString& key, CString& exe, CString* dir) {
        const QString found = QStandardPaths::findExecutable(ToQPath(key));
        if (found.isEmpty()) return;
        exe = FromQPath(found);
        if (dir) *dir = WithSlash(FromQPath(QFileInfo(found).absolutePath()));
    };

    CString unused;
    if (read(m_pVendorSettings->m_strApplicationPath, unused, &m_strInstallDir))
        m_strInstallDir = WithSlash(m_strInstallDir);
    else
        m_strInstallDir = WithSlash(orv::install::DataFolder().c_str());

    if (!read(m_pVendorSettings->m_strSetmasterRunFile, m_strSetmasterExe, &m_strSetmasterDir))
        onPath(m_pVendorSettings->m_strSetmasterRunFile, m_strSetmasterExe, &m_strSetmasterDir);
    if (!read(m_pVendorSettings->m_strLegacySetmasterRunFile, m_strLegacySetmasterExe, &m_strLegacySetmasterDir))
        onPath(m_pVendorSettings->m_strLegacySetmasterRunFile, m_strLegacySetmasterExe, &m_strLegacySetmasterDir);
    if (!read("Codewell (Full)", m_strCodewellExe, nullptr) && !read("Codewell (Basic)", m_strCodewellExe, nullptr))
        onPath("Codewell", m_strCodewellExe, nullptr);
}

void CCaptureApp::CreateDevice()
{
    auto* device = m_pDevice ? dynamic_cast<CImageDevice*>(m_pDevice)
                             : new CImageDevice(this, nullptr, nullptr, nullptr, nullptr, this);
    if (!m_pDevice) m_pDevice = device;
    if (device) device->m_bShowTransferBox = GetProfileInt(kSettings, "ShowGauge", 1);

    const int port = GetProfileInt(kSettings, "Com Port", 1);
    m_serComm.SetPortNumber(port);
    for (const auto& [number, path] : ReadPortDevices())
        m_serComm.SetPortDevice(number, path);
    m_serComm.ProbePort(port);
    if (HDEVICE_COMMAND_HANDLER* handler = m_pDevice->GetCommandHandler())
        handler->WakeupOnEveryCommand = GetProfileInt(kSettings, "WakeupDeviceOnEveryCommand", 0) != 0;
    CString minEntry, maxEntry;
    minEntry.Format("Com%dMinBaud", port);
    maxEntry.Format("Com%dMaxBaud", port);
    m_serComm.SetRateLimits(GetProfileInt(kSettings, minEntry, -1), GetProfileInt(kSettings, maxEntry, -1));
    m_pDevice->SetSerComm(&m_serComm);
}

std::map<int, CString> CCaptureApp::ReadPortDevices() const
{
    // "Com<n>Device" names the device behind "COMn" (a simulator's terminal, say).
    static const QRegularExpression portDevice(QStringLiteral("^Com(\\d+)Device$"),
                                               QRegularExpression::CaseInsensitiveOption);
    std::map<int, CString> devices;
    for (const CString& entry : GetProfileEntries(kSettings)) {
        const QRegularExpressionMatch match = portDevice.match(ToQString(entry));
        if (match.hasMatch()) devices[match.captured(1).toInt()] = GetProfilePath(kSettings, entry);
    }
    return devices;
}

BOOL CCaptureApp::LoadDeviceDataFile()
{
    return CDeviceName::LoadDeviceDataFile(m_strInstallDir + m_pVendorSettings->m_strDeviceFile);
}

BOOL CCaptureApp::LoadCompatibilityFile()
{
    const CString path = m_strInstallDir + CCompatibilityTable::kFileName;
    if (!QFileInfo::exists(ToQPath(path))) return FALSE;
    if (DeviceCompatibilityTable().Load(path)) return TRUE;
    AfxMessageBox("Unable to read " + path + ".\r\nOnly devices of the same base number count as compatible.",
                  MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

void CCaptureApp::RegisterDocTemplates()
{
    if (!m_pBitmapTemplate) {
        m_pBitmapTemplate = new CMultiDocTemplate(
            orv::res::IDR_BITMAPTYPE, CDibDoc::kTemplateStrings, [] { return new CDibDoc; },
            [] { return new CMDIChildWnd; }, [] { return new CImgView; });
        AddDocTemplate(m_pBitmapTemplate);
    }
    // Command symbols open as new bitmap documents under a temporary name.
    SetSymbolDocumentOpener([this](std::unique_ptr<CDib> dib) {
        auto* document = dynamic_cast<CDibDoc*>(NewDocumentWithTempName(m_pBitmapTemplate));
        if (!document) return false;
        document->SetDib(dib.release());
        return true;
    });
    if (!m_pTdxTemplate) {
        m_pTdxTemplate = new CMultiDocTemplate(
            orv::res::IDR_TDXTYPE, CTdxDoc::kTemplateStrings, [] { return new CTdxDoc; },
            [] { return new CMDIChildWnd; }, [] { return new CImgView; });
        AddDocTemplate(m_pTdxTemplate);
    }
    // These two types, and not the scan data text, open from the desktop.
    RegisterShellFileTypes(m_strInstallDir, FromQPath(QCoreApplication::applicationFilePath()));
    ScanDataTemplate();
}

BOOL CCaptureApp::PromptForFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openDialog,
                                    CDocTemplate* docTemplate)
{
    return PromptFileName(fileName, titleId, flags, openDialog, docTemplate);
}

void CCaptureApp::SetCurrentImageView(CImgView* view)
{
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->m_pCurrentView = view;
}

void CCaptureApp::SetCommandCenterText(const CString& text)
{
    if (m_pCommandCenter) m_pCommandCenter->SetCommandText(text);
}

CImageDevice* CCaptureApp::ImagingDevice() const { return dynamic_cast<CImageDevice*>(m_pDevice); }

void CCaptureApp::LoadDecoderLibrary()
{
    // The program's folder first, then the loader's own search.
    LoadDecoderLibrary(WithSlash(AfxGetProgramDir()) + kDecoderLibrary);
    LoadDecoderLibrary(kDecoderLibrary);
}

void CCaptureApp::LoadDecoderLibrary(const CString& path)
{
    if (m_hDecoderLib) return;
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    m_hDecoderLib = library;
    if (auto revision = reinterpret_cast<QzGetDecoderRevStringFn>(dlsym(library, "qzGetDecoderRevString"))) {
        char text[kQzRevisionBytes] = {};
        revision(text);
        text[sizeof text - 1] = '\0';
        m_strDecoderRevision = text;
        m_strDecoderRevision.TrimRight();
    }
    m_pfnQzDecode = reinterpret_cast<QzDecodeFn>(dlsym(library, "qzDecode"));
    m_pfnQzGetDecodeTime = reinterpret_cast<QzGetDecodeTimeFn>(dlsym(library, "qzGetDecodeTime"));
}

void CCaptureApp::FreeDecoderLibrary()
{
    if (!m_hDecoderLib) return;
    m_pfnQzDecode = nullptr;
    m_pfnQzGetDecodeTime = nullptr;
    dlclose(m_hDecoderLib);
    m_hDecoderLib = nullptr;
}

void CCaptureApp::ReadSettings()
{
    for (const IntSetting& setting : kSnapshotSettings)
        Read(*this, setting);
    m_nReconnectionAction = GetProfileInt(kSettings, "AdvancedUserPrivileges", 0) != 0
                                ? GetProfileInt(kSettings, "ReconnectionActionAfterFirmwareDownload", 1)
                                : 1;
    for (const IntSetting& setting : kCodeAndPreviewSettings)
        Read(*this, setting);
    m_serComm.SetDTRMode(GetProfileInt(kSettings, "DTRConfiguration", 0));
}

int CCaptureApp::ConnectLoop()
{
    for (;;) {
        const int skipAutoDetect = GetProfileInt(kSettings, "SkipAutoDetect", 0);
        const int lastRate = GetProfileInt(kSettings, "LastBaudRate", 115200);
        CString settings;
        m_serComm.FormatSettings(settings, lastRate, 'N', 8, 1);
        // Without detection the port speaks for itself; with it, a refusal is
        // said once, by the question after the search.
        m_serComm.SetRefusalsQuiet(skipAutoDetect == 0);
        m_serComm.Open(settings, TRUE, FALSE, FALSE, FALSE);
        m_serComm.SetRefusalsQuiet(FALSE);
        if (skipAutoDetect != 0) return -1;

        const int result = ConnectDevice(settings);
        if (result == kConnectFound) {
            g_bEscapeAbort = 0;
            int width = 0, height = 0;
            if (HDEVICE_COMMAND_HANDLER* handler = m_pDevice->GetCommandHandler())
                if (handler->GetMaxImageSize(&width, &height)) {
                    m_nDumpRight = width;
                    m_nDumpBottom = height;
                }
            RestoreMenuBeep();
            return result;
        }
        if (result == kConnectEscaped) return result;
        // The question must not sit under the splash, which stays on top.
        const bool splash = m_pSplash && m_pSplash->IsShowing();
        if (splash) m_pSplash->ShowSplashWindow(false);
        const int answer =
            AfxMessageBox(ConnectFailedText(), MB_RETRYCANCEL | MB_ICONEXCLAMATION, kAppTitle, m_pMainFrame.data());
        if (answer != IDRETRY) return result;
        if (splash) m_pSplash->ShowSplashWindow(true);
    }
}

CString CCaptureApp::ConnectFailedText() const
{
    const CString refused = DescribeRefusal(m_serComm.GetRefusal());
    return refused.IsEmpty() ? CString(kConnectFailed) : refused;
}

void CCaptureApp::RestoreMenuBeep()
{
    if (!m_pDevice) return;
    CString scans;
    SetMenuBeep(*m_pDevice, true, [&scans](const CString& bytes) { scans += bytes; });
    ParseReceivedInput(scans);
}

int CCaptureApp::ConnectDevice(CString& settings)
{
    return m_pDevice ? DeviceConnect(*m_pDevice, &settings, StatusTextWindow(), nullptr) : kConnectFailedResult;
}

QWidget* CCaptureApp::StatusTextWindow() const
{
    // The splash's band while the splash is there; once it has closed itself, the status bar.
    if (m_pSplash && m_pSplash->IsShowing())
        if (QWidget* band = m_pSplash->Band()) return band;
    // The frame's message pane, where the menu prompts show too.
    auto* frame = dynamic_cast<CMDIFrameWnd*>(m_pMainFrame.data());
    if (frame && frame->Pane(0)) return frame->Pane(0);
    return m_pMainFrame ? m_pMainFrame->statusBar() : nullptr;
}

void CCaptureApp::OnFileOpen()
{
    CString name;
    if (!PromptFileName(name, orv::res::AFX_IDS_OPENFILE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE, nullptr)) return;
    OpenChosenFile(name);
}

void CCaptureApp::OpenHandedFile(const CString& path)
{
    // The program comes to the front with the file, as the desktop's shell open brings it.
    if (QWidget* frame = m_pMainFrame) {
        frame->setWindowState((frame->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        frame->raise();
        frame->activateWindow();
    }
    OpenChosenFile(path);
}

BOOL CCaptureApp::OpenChosenFile(const CString& name)
{
    // A JPEG saved from a device image is that image's document while it is open.
    if (IsJpegFileName(name) && !FindOpenDocument(name)) return CJpegViewerDlg::Open(name) != nullptr;
    return OpenDocumentFile(name) != nullptr;
}

bool CCaptureApp::ReleaseClosedWindow(CDialog*& window)
{
    if (!window) return false;
    if (window->IsCreated() && window->isVisible()) return true;
    delete window;
    window = nullptr;
    return false;
}
