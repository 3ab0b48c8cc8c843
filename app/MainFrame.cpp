/*
 * Creates the main window and handles its close, its drops and the serial link's two messages.
 * LoadFrame builds the menu, toolbar and status bar in turn, then attaches the chrome and the
 * device watcher. ReadValues takes a fresh snapshot of the application, port and profile, from
 * which the toolbar is built. Closing stores the window's placement and, once accepted, tells the
 * application.
 */
#include "app/MainFrame.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <vector>

#include "app/TemplateDocuments.h"
#include "app/CaptureApp.h"
#include "app/DeviceWatcher.h"
#include "framework/gui/QtText.h"
#include "framework/qt/WinApp.h"
#include "resources/StringResources.h"
#include "framework/gui/WindowMessage.h"

using namespace orv::res;

namespace {

constexpr const char* kSettingsSection = "Settings";
constexpr const char* kShowStateKey = "Main Window ShowState";

// The framework's show commands for a window's placement.
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;

// The local files a drag carries; links to elsewhere are no files to open.
std::vector<CString> DroppedFiles(const QMimeData* data)
{
    std::vector<CString> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) files.push_back(FromQPath(url.toLocalFile()));
    return files;
}

int ShowCommandOf(const QWidget& window)
{
    // A window minimized from the maximized state can report both, so minimized is tested first
    // and wins.
    if (window.isMinimized()) return SW_SHOWMINIMIZED;
    if (window.isMaximized()) return SW_SHOWMAXIMIZED;
    return SW_SHOWNORMAL;
}

}  // namespace

CMainFrame::CMainFrame()
{
    setObjectName("CMainFrame");
    if (CWinApp* app = AfxGetApp()) m_nFrameBuffer = app->GetProfileInt("ImageDump", "Buffer", 0);
}

// Defined here because the header only forward-declares CDeviceWatcher, and the unique_ptr needs
// the complete type to delete it.
CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::LoadFrame(UINT resourceId)
{
    setWindowTitle(QString::fromLatin1(LoadResourceString(AFX_IDS_APP_TITLE)));
    const MainFrameValues values = ReadValues();
    // A failure here or in the next two creation steps returns at once and leaves the frame part
    // built, with no chrome hooks and no watcher.
    if (!ShowMenu(resourceId)) return FALSE;
    QObject::connect(MDIClient(), &QMdiArea::subWindowActivated, this,
                     [this](QMdiSubWindow* child) { FollowActiveChild(child); });
    CreateAccelerators(resourceId);
    if (!CreateToolBar(resourceId, values)) return FALSE;
    if (!CreateStatusBar()) return FALSE;
    m_palHandler.HookWindow(this);
    m_captionPainter.Install(this, [] { return GetActiveDocumentTitle(); });
    m_coolMenus.Install(this);
    m_coolMenus.LoadToolbar(resourceId);
    // The watcher holds a plain pointer to the application's port, so the port must outlive it.
    // Without a CCaptureApp there is no watcher and DeviceWatcher() returns null.
    if (CCaptureApp* app = GetCaptureApp()) m_pDeviceWatcher = std::make_unique<CDeviceWatcher>(&app->m_serComm);
    // Comes last because the idle pass also works with the watcher made just above.
    OnIdleUpdate();
    return TRUE;
}

MainFrameValues CMainFrame::ReadValues() const
{
    MainFrameValues v;
    CCaptureApp* app = GetCaptureApp();
    // Without the application the defaults of MainFrameValues stand: port closed, resolution 1, 8
    // bits.
    if (!app) return v;
    v.portOpen = app->m_serComm.IsOpen();
    if (v.portOpen) app->m_serComm.GetSettings(v.portSettings);
    ReadDeviceAnswers(app->m_pDevice, &v);
    v.resolution = app->m_nResolution;
    v.dumpLeft = app->m_nDumpLeft;
    v.bits = app->m_nBits;
    v.useAimer = app->m_bUseAimer;
    // The connection puts the imager's largest picture into the right and bottom edges.
    v.maxImageWidth = app->m_nDumpRight;
    v.maxImageHeight = app->m_nDumpBottom;
    v.advancedUserPrivileges = app->GetProfileInt(kSettingsSection, "AdvancedUserPrivileges", 0);
    v.tabrineScriptDeveloper = app->GetProfileInt(kSettingsSection, "TabrineScriptDeveloper", 0);
    v.mainScriptDeveloper = app->GetProfileInt(kSettingsSection, "MainScriptDeveloper", 0);
    v.setmasterExe = app->m_strSetmasterExe;
    v.legacySetmasterExe = app->m_strLegacySetmasterExe;
    v.codewellExe = app->m_strCodewellExe;
    v.decoderRevision = app->m_strDecoderRevision;
    return v;
}

bool CMainFrame::event(QEvent* e)
{
    // The serial link's messages arrive as Qt events whose type is the message number. Returning
    // true ends their handling here; other events must reach the base class.
    switch (static_cast<UINT>(e->type())) {
    case WM_SERCOMM_DATA: OnSerCommData(); return true;
    case WM_DEVICE_DETECTED: OnDeviceDetected(); return true;
    default: return CMDIFrameWnd::event(e);
    }
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    // Written before the base class handles the close, so the placement is stored even when the
    // close is then refused.
    if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(kSettingsSection, kShowStateKey, ShowCommandOf(*this));
    CMDIFrameWnd::closeEvent(e);
    // File > Exit and the close box both end here: the program ends with its window.
    if (e->isAccepted())
        if (CCaptureApp* app = GetCaptureApp()) app->OnMainFrameClosed();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e)
{
    if (!DroppedFiles(e->mimeData()).empty()) e->acceptProposedAction();
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* e)
{
    if (!DroppedFiles(e->mimeData()).empty()) e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* e)
{
    // The paths are copied out now because the mime data belongs to the drop and cannot be relied
    // on when the timer runs. With the frame as the timer's context, the call is dropped if the
    // frame is destroyed first.
    std::vector<CString> files = DroppedFiles(e->mimeData());
    if (files.empty()) return;
    e->acceptProposedAction();
    // The files open once the drop is over: a message box about one of them must
    // not hold the file manager's drag.
    QTimer::singleShot(0, this, [this, files = std::move(files)] {
        activateWindow();
        raise();
        for (const CString& file : files)
            if (CCaptureApp* app = GetCaptureApp()) app->OpenChosenFile(file);
    });
}
