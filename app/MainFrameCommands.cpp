// The frame's message map and the handlers of its own commands.
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "app/CaptureApp.h"
#include "app/TempFileNames.h"
#include "app/SettingsInts.h"
#include "app/MainFrame.h"
#include "app/PreferencesDlg.h"
#include "framework/gui/QtText.h"
#include "services/MessagePump.h"
#include "device/ui/CommPortDlg.h"
#include "memblock/GlobalMemory.h"
#include "framework/gui/Clipboard.h"
#include "framework/qt/DocTemplate.h"
#include "framework/qt/MessageBox.h"
#include "framework/qt/WinApp.h"
#include "imageview/DibDoc.h"
#include "imaging/Dib.h"
#include "workbench/ScriptDeveloperDlg.h"

using namespace orv::res;

// How a command's item is enabled: by the framework's default, or by the
// frame's own rule (CMainFrame::UpdateRule).
enum class Enabling { Default, Rule };

// One row per command the frame knows.
struct CMainFrame::MessageMapEntry {
    UINT id;
    // Null marks a row that only carries an update rule. HasCommandHandler and OnCmdMsg then treat
    // the id as if the frame had no row and ask the base class.
    void (*handler)(CMainFrame&, UINT);
    // Read by OnUpdateCmdUI alone. It has no bearing on whether a command runs: OnCmdMsg calls the
    // handler of a Rule row without consulting the rule.
    Enabling enabling;
};

namespace {

using Frame = CMainFrame;

}  // namespace

// Walks the table from the top, so the first row with the id wins and a second row for it would
// never be reached. The result points into static storage and stays valid; null means the frame
// does not know the command.
const CMainFrame::MessageMapEntry* CMainFrame::FindEntry(UINT id)
{
    // Built once, on the first call. The lambdas capture nothing, which is what lets them convert
    // to plain function pointers. The id is handed on so that one handler can serve several
    // commands, as OnResolution does for three. A new row marked Rule also needs a case in
    // UpdateRule or UpdatePane: their default branch leaves the item untouched, and the base class
    // is not asked.
    static const MessageMapEntry kMap[] = {
        {ID_FILE_OPEN, [](Frame& f, UINT) { f.OnFileOpen(); }, Enabling::Default},
        {ID_OPEN_COMM_PORT, [](Frame& f, UINT) { f.OnOpenCommPort(); }, Enabling::Default},
        {ID_FILE_PREFERENCES, [](Frame& f, UINT) { f.OnPreferences(); }, Enabling::Default},
        {ID_ADVANCED_PREFERENCES, [](Frame& f, UINT) { f.OnAdvancedPreferences(); }, Enabling::Rule},
        {ID_CLOSE_ALL_WINDOWS, [](Frame& f, UINT) { f.OnCloseAllWindows(); }, Enabling::Default},
        {ID_PASTE_IMAGE, [](Frame& f, UINT) { f.OnPasteImage(); }, Enabling::Rule},
        {ID_STOP_READER, [](Frame& f, UINT) { f.OnStopReader(); }, Enabling::Default},
        {ID_ALT_STOP_READER, [](Frame& f, UINT) { f.OnStopReader(); }, Enabling::Default},
        {ID_SELECT_ALL, [](Frame& f, UINT) { f.OnSelectAll(); }, Enabling::Rule},
        {ID_AUTO_BAUD_DETECT, [](Frame& f, UINT) { f.OnAutoBaudDetect(); }, Enabling::Default},
        // The device commands (DeviceMenuCommands.cpp).
        {ID_HOLD_POWER, [](Frame& f, UINT) { f.OnHoldPower(); }, Enabling::Rule},
        {ID_REMOVE_POWER_HOLD, [](Frame& f, UINT) { f.OnRemovePowerHold(); }, Enabling::Rule},
        {ID_SNAPSHOT, [](Frame& f, UINT) { f.OnSnapshot(); }, Enabling::Rule},
        {ID_FULL_RESOLUTION, [](Frame& f, UINT command) { f.OnResolution(command); }, Enabling::Rule},
        {ID_HALF_RESOLUTION, [](Frame& f, UINT command) { f.OnResolution(command); }, Enabling::Rule},
        {ID_QUARTER_RESOLUTION, [](Frame& f, UINT command) { f.OnResolution(command); }, Enabling::Rule},
        {ID_ENTIRE_IMAGE_REGION, [](Frame& f, UINT command) { f.OnImageRegion(command); }, Enabling::Rule},
        {ID_LARGE_CENTER_REGION, [](Frame& f, UINT command) { f.OnImageRegion(command); }, Enabling::Rule},
        {ID_GRAY_SCALE_IMAGE, [](Frame& f, UINT command) { f.OnBits(command); }, Enabling::Rule},
        {ID_BLACK_WHITE_IMAGE, [](Frame& f, UINT command) { f.OnBits(command); }, Enabling::Rule},
        {ID_USE_AIMER, [](Frame& f, UINT) { f.OnUseAimer(); }, Enabling::Rule},
        {ID_CANCEL_SNAPSHOT, [](Frame& f, UINT) { f.OnCancelSnapshot(); }, Enabling::Rule},
        {ID_PREVIEW_MODE, [](Frame& f, UINT) { f.OnPreviewMode(); }, Enabling::Rule},
        {ID_LOAD_FIRMWARE_ROM, [](Frame& f, UINT command) { f.OnLoadFirmware(command); }, Enabling::Rule},
        {ID_LOAD_FIRMWARE_RAM, [](Frame& f, UINT command) { f.OnLoadFirmware(command); }, Enabling::Rule},
        {ID_REPORT_FIRMWARE_REVISION, [](Frame& f, UINT) { f.OnReportFirmwareRevision(); }, Enabling::Default},
        {ID_TRIGGER_ON, [](Frame& f, UINT command) { f.OnTrigger(command); }, Enabling::Rule},
        {ID_TRIGGER_OFF, [](Frame& f, UINT command) { f.OnTrigger(command); }, Enabling::Rule},
        {ID_SEND_IMAGE, [](Frame& f, UINT) { f.OnSendImage(); }, Enabling::Rule},
        {ID_DOWNLOAD_BOOT_CODE, [](Frame& f, UINT) { f.OnDownloadBootCode(); }, Enabling::Rule},
        {ID_FORCE_BOOT_MODE, [](Frame& f, UINT) { f.OnForceBootMode(); }, Enabling::Rule},
        {ID_CUSTOMER_DEFAULT, [](Frame& f, UINT) { f.OnCustomerDefault(); }, Enabling::Rule},
        {ID_WRITE_FLASH_IMAGE, [](Frame& f, UINT) { f.OnWriteFlashImage(); }, Enabling::Rule},
        {ID_READ_FLASH_IMAGE, [](Frame& f, UINT) { f.OnReadFlashImage(); }, Enabling::Rule},
        {ID_FRAME_BUFFER_0, [](Frame& f, UINT command) { f.OnFrameBuffer(command); }, Enabling::Rule},
        {ID_FRAME_BUFFER_1, [](Frame& f, UINT command) { f.OnFrameBuffer(command); }, Enabling::Rule},
        {ID_SETMASTER, [](Frame& f, UINT) { f.OnSetmaster(); }, Enabling::Rule},
        {ID_CODEWELL, [](Frame& f, UINT) { f.OnCodewell(); }, Enabling::Rule},
        {ID_DECODE_IMAGE, nullptr, Enabling::Rule},  // handled by the image document
        {ID_TABRINE_DEVELOPER, [](Frame& f, UINT command) { f.OnScriptDeveloper(command); }, Enabling::Rule},
        {ID_MAIN_SCRIPT_DEVELOPER, [](Frame& f, UINT command) { f.OnScriptDeveloper(command); }, Enabling::Rule},
        {ID_SCRIPT_WINDOW, nullptr, Enabling::Rule},  // no window handles it
        {ID_INDICATOR_PORT, nullptr, Enabling::Rule},
        {ID_INDICATOR_CURSOR, nullptr, Enabling::Rule},
        {ID_INDICATOR_ZOOM, nullptr, Enabling::Rule},
        {ID_INDICATOR_COLOR, nullptr, Enabling::Rule},
    };
    for (const MessageMapEntry& entry : kMap)
        if (entry.id == id) return &entry;
    return nullptr;
}

// Makes the same test as OnCmdMsg, row and non-null handler, before turning to the base class. The
// two must stay in step, or a command would be reported as handled and then not run here, or the
// reverse.
bool CMainFrame::HasCommandHandler(UINT id) const
{
    const MessageMapEntry* entry = FindEntry(id);
    return (entry && entry->handler) || CMDIFrameWnd::HasCommandHandler(id);
}

// The frame's own row comes first; the base class sees only commands that have no handler here.
// The result is true once a handler was called, even if it returned early, as OnPasteImage does
// when the clipboard will not open.
bool CMainFrame::OnCmdMsg(UINT id)
{
    const MessageMapEntry* entry = FindEntry(id);
    if (entry && entry->handler) {
        entry->handler(*this, id);
        return true;
    }
    return CMDIFrameWnd::OnCmdMsg(id);
}

bool CMainFrame::OnUpdateCmdUI(CCmdUI* ui)
{
    const MessageMapEntry* entry = FindEntry(ui->m_nID);
    // Unknown ids and Default rows both go to the base class, so the values below are read only
    // for items that have a rule.
    if (!entry || entry->enabling != Enabling::Rule) return CMDIFrameWnd::OnUpdateCmdUI(ui);
    const MainFrameValues values = ReadValues();
    // The status bar's panes come through the same path as menu items and buttons, told apart only
    // by this pointer. Once either function has run the item counts as updated, even where its
    // rule changes nothing, as for ID_SELECT_ALL.
    if (ui->m_pPane)
        UpdatePane(ui, values);
    else
        UpdateRule(ui, values);
    return true;
}

// Handlers -------------------------------------------------------------------------

void CMainFrame::OnFileOpen()
{
    // The application's File Open: the same prompt and the same choice of window.
    if (CCaptureApp* app = GetCaptureApp()) app->OnFileOpen();
}

// Closes the documents of both templates, bitmaps first. Either template may be null and is then
// skipped, without keeping the other from being closed.
void CMainFrame::OnCloseAllWindows()
{
    CCaptureApp* app = GetCaptureApp();
    if (!app) return;
    for (CDocTemplate* docTemplate : {app->m_pBitmapTemplate, app->m_pTdxTemplate}) {
        if (!docTemplate) continue;
        // Each document's place is taken before it closes: closing removes it from the list.
        std::vector<CDocument*> documents;
        for (const auto& document : docTemplate->GetDocuments())
            documents.push_back(document.get());
        // These are borrowed pointers, since the template's list owns the documents. Each is used
        // for one call and must not be touched after it.
        for (CDocument* document : documents)
            document->OnCloseDocument();
    }
}

// Turns the clipboard's picture into an open document in stages: packed block, CDib, CDibDoc, then
// window. Each stage is checked before the next, so a failure leaves no document behind. Only a
// clipboard that cannot be opened is reported; one without a usable picture ends the command
// silently.
void CMainFrame::OnPasteImage()
{
    CClipboard clipboard;
    if (!clipboard.Open()) {
        AfxMessageBox("Failed to open Clipboard");
        return;
    }
    HGLOBAL packed = ClipboardDib(clipboard.Data());
    if (!packed) return;
    auto dib = std::make_unique<CDib>(packed);
    // The block is this function's to free, and the CDib has to be built from it first. Freeing it
    // here, ahead of the checks below, covers every later return; nothing after this line may use
    // packed.
    GlobalFree(packed);
    CCaptureApp* app = GetCaptureApp();
    CDocTemplate* bitmaps = app ? app->m_pBitmapTemplate : nullptr;
    // A picture the bitmap reader refuses opens no empty window.
    if (!bitmaps || dib->IsEmpty()) return;
    // Ownership of the picture passes from the unique_ptr to the document here. Up to this point
    // an early return deletes it.
    auto* document = new CDibDoc(dib.release());
    CString name;
    // The pasted picture has no file of its own, so it gets a generated BMP name, used as both
    // path and title. The modified flag is cleared after these calls, so the new document starts
    // as unmodified.
    MakeTempFileName(name, "BMP");
    document->SetPathName(name, FALSE);
    document->SetTitle(name);
    document->SetModifiedFlag(FALSE);
    // The document joins its template before a frame is made for it, and the frame's initial
    // update comes last, when document and window both exist.
    bitmaps->AddDocument(document);
    CMDIChildWnd* frame = bitmaps->CreateNewFrame(document);
    bitmaps->InitialUpdateFrame(frame, document, TRUE);
}

// Only raises a global flag; the running operation has to notice it. SearchForDevice clears it
// before connecting and reads it afterwards: if it is set, a failed connection is taken as stopped
// by the user and no retry question appears. Two commands in the map lead here.
void CMainFrame::OnStopReader() { g_bEscapeAbort = 1; }

// Empty, but not without effect: its row in the map makes OnCmdMsg return true, so the command
// ends here and does not reach the base class.
void CMainFrame::OnSelectAll() {}

void CMainFrame::OnResolution(UINT id)
{
    CCaptureApp* app = GetCaptureApp();
    if (!app) return;
    // Full gives 1, half 2, and any other id 4. UpdateRule uses the same mapping to place the
    // check mark, so the two must change together.
    app->m_nResolution = id == ID_FULL_RESOLUTION ? 1 : id == ID_HALF_RESOLUTION ? 2 : 4;
    app->WriteProfileInt(CCaptureApp::kSettings, "Resolution", app->m_nResolution);
}

void CMainFrame::OnBits(UINT id)
{
    CCaptureApp* app = GetCaptureApp();
    if (!app) return;
    // Gray scale is kept as 8 and black and white as 1, the numbers UpdateRule compares for the
    // two check marks.
    app->m_nBits = id == ID_GRAY_SCALE_IMAGE ? 8 : 1;
    app->WriteProfileInt(CCaptureApp::kSettings, "Bits", app->m_nBits);
}

void CMainFrame::OnUseAimer()
{
    CCaptureApp* app = GetCaptureApp();
    if (!app) return;
    app->m_bUseAimer = !app->m_bUseAimer;
    app->WriteProfileInt(CCaptureApp::kSettings, "Use Aimer", app->m_bUseAimer ? 1 : 0);
}

void CMainFrame::OnFrameBuffer(UINT id)
{
    // The member is set even without an application object; only saving the choice needs one.
    // UpdateRule checks the item whose number equals this member.
    m_nFrameBuffer = id == ID_FRAME_BUFFER_0 ? 0 : 1;
    if (CWinApp* app = AfxGetApp()) app->WriteProfileInt("ImageDump", "Buffer", m_nFrameBuffer);
}

namespace {

// An empty path is ruled out first, so a program that was never configured counts as absent.
bool FileExists(const CString& path) { return !path.IsEmpty() && QFileInfo::exists(ToQPath(path)); }

// Started on its own, with no arguments and never through a shell; a program
// that does not start says nothing.
void StartProgram(const CString& exe, const CString& folder)
{
    // A detached process goes on running after this program ends. Qt starts it in the caller's
    // working directory when the folder is empty, as in OnCodewell.
    QProcess::startDetached(ToQPath(exe), {}, ToQPath(folder));
}

}  // namespace

void CMainFrame::OnSetmaster()
{
    CCaptureApp* app = GetCaptureApp();
    // The port is not closed under a connection that is still running.
    if (!app || app->DeviceIsBusy()) return;
    // Setmaster talks to the device itself: the port stays closed until the user connects again.
    app->m_serComm.Close();
    g_bEscapeAbort = 0;
    const bool matrix = ReadValues().matrixCommands;
    // Each kind of device has a preferred program and falls back to the other. With matrix
    // commands the current one runs if it exists, otherwise the legacy one; without them the
    // legacy one runs if it exists, otherwise the current one. If neither exists, a start is still
    // tried and fails silently, but UpdateRule keeps the item disabled in that case.
    const bool current = matrix ? FileExists(app->m_strSetmasterExe) : !FileExists(app->m_strLegacySetmasterExe);
    if (current)
        StartProgram(app->m_strSetmasterExe, app->m_strSetmasterDir);
    else
        StartProgram(app->m_strLegacySetmasterExe, app->m_strLegacySetmasterDir);
}

void CMainFrame::OnCodewell()
{
    if (CCaptureApp* app = GetCaptureApp()) StartProgram(app->m_strCodewellExe, CString());
}

void CMainFrame::OnScriptDeveloper(UINT id)
{
    CCaptureApp* app = GetCaptureApp();
    if (!app) return;
    const int mode = id == ID_MAIN_SCRIPT_DEVELOPER ? 1 : 0;
    // A reference to the application's own pointer, so that releasing a closed window and storing
    // a new one both act on the field itself. Each mode has its own field, so one window of each
    // kind can be open at the same time.
    CDialog*& developer = mode == 1 ? app->m_pMainDeveloper : app->m_pTabrineDeveloper;
    // A window the user closed leaves its object behind; an open one stays as it is.
    if (CCaptureApp::ReleaseClosedWindow(developer)) return;
    developer = new CScriptDeveloperDlg(mode, nullptr, app->m_pDevice);
}

void CMainFrame::OnPreferences()
{
    CPreferencesDlg dialog(this);
    dialog.DoModal();
}

void CMainFrame::OnAdvancedPreferences()
{
    // Only an advanced user has the item; the command alone opens nothing for another.
    if (GetSettingsInt("AdvancedUserPrivileges", 0) == 0) return;
    CAdvancedPreferencesDlg dialog(this);
    dialog.DoModal();
}

void CMainFrame::OnOpenCommPort()
{
    CCaptureApp* app = GetCaptureApp();
    // Nor re-opened under it.
    if (!app || app->DeviceIsBusy()) return;
    // The dialog works on the application's one port object, the same that connections use, which
    // is why a busy device is ruled out first.
    CCommPortDlg dialog(&app->m_serComm, this);
    dialog.DoModal();
}
