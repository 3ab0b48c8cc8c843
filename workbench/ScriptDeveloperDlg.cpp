// The developer window itself: its template, start, keys, views, place and
// the source files. Compiling and test runs are in ScriptDeveloperTest.cpp,
// the device's script engine in DeviceScriptCommands.cpp.
#include "workbench/ScriptDeveloperDlg.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "device/object/Device.h"
#include "framework/qt/FileDialog.h"
#include "framework/qt/MDIFrameWnd.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "framework/qt/WinApp.h"
#include "framework/qt/WindowPlace.h"
#include "scriptvm/VLTL.h"
#include "workbench/DialogItems.h"
#include "workbench/ScriptTestCallbacks.h"
#include "workbench/ScriptText.h"
#include "workbench/ScriptWorkbenchFiles.h"
#include "workbench/SymbolRequests.h"

namespace {

using D = CScriptDeveloperDlg;
constexpr DWORD kTab = WS_TABSTOP;
// Controls listed without this, such as the listing, start hidden.
constexpr DWORD kVisible = kChildVisible | kTab;
constexpr DWORD kBox = kVisible | WS_BORDER | ES_MULTILINE;  // a rich edit
constexpr DWORD kLine = kVisible | WS_BORDER;                // an edit
constexpr DWORD kButton = kVisible;

// Template 110; the labels of the host boxes and the version boxes stand left of them.
constexpr DialogItem kItems[] = {
    {7, 16, 72, 8, D::IDC_SAMPLE_LABEL, kChildVisible, kStaticAtom, "Sample Data To Edit"},
    {95, 14, 430, 14, D::IDC_SAMPLE, kBox, kEditAtom, ""},
    {7, 34, 84, 8, IDC_STATIC, kChildVisible, kStaticAtom, "Host Command To Send"},
    {95, 32, 430, 14, D::IDC_HOST_COMMAND, kBox, kEditAtom, ""},
    {7, 51, 84, 8, IDC_STATIC, kChildVisible, kStaticAtom, "Host Data To Send"},
    {96, 49, 429, 14, D::IDC_HOST_DATA, kBox, kEditAtom, ""},
    {7, 66, 21, 8, D::IDC_RESULT_LABEL, kChildVisible, kStaticAtom, "Result"},
    {96, 66, 429, 44, D::IDC_RESULT, kBox | ES_READONLY | WS_VSCROLL, kEditAtom, ""},
    {7, 78, 56, 10, D::IDC_COMPRESSION, kVisible | kAutoCheckBox, kButtonAtom, "Compression"},
    {7, 93, 62, 8, IDC_STATIC, WS_CHILD, kStaticAtom, "Flash Disk Version:"},
    {71, 91, 24, 12, D::IDC_FLASH_DISK_VERSION, WS_CHILD | WS_BORDER | ES_READONLY, kEditAtom, ""},
    {7, 105, 62, 8, IDC_STATIC, kChildVisible, kStaticAtom, "Compiler Version:"},
    {71, 103, 24, 14, D::IDC_COMPILER_VERSION, kLine | ES_READONLY, kEditAtom, ""},
    {7, 118, 518, 181, D::IDC_LISTING, WS_CHILD | kTab | WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL, kEditAtom,
     ""},
    {7, 131, 518, 180, D::IDC_SOURCE, kBox | WS_VSCROLL, kEditAtom, ""},
    {7, 317, 140, 14, D::IDC_CURSOR_STATUS, kLine | ES_READONLY, kEditAtom, ""},
    {151, 317, 40, 14, D::IDC_STATUS_SPARE, kLine | ES_READONLY, kEditAtom, ""},
    {7, 334, 52, 14, D::IDC_LOAD_SOURCE, kButton, kButtonAtom, "Load Source"},
    {7, 351, 52, 14, D::IDC_SAVE_SOURCE, kButton, kButtonAtom, "Save Source"},
    {7, 368, 52, 14, D::IDC_SAVE_BINARY, kButton, kButtonAtom, "Save Binary"},
    {70, 334, 56, 14, D::IDC_SAVE_TO_SYMBOL, kButton | WS_DISABLED, kButtonAtom, "Save To Symbol"},
    {70, 351, 56, 14, D::IDC_PROGRAM_ACTIVE, kButton | WS_DISABLED, kButtonAtom, "Program Active"},
    {70, 368, 56, 14, D::IDC_SAVE_TO_AZTEC, WS_CHILD | kTab, kButtonAtom, "Save To Aztec"},
    {137, 334, 64, 14, D::IDC_LOAD_FROM_DEVICE, kButton, kButtonAtom, "Load From Device"},
    {137, 351, 64, 14, D::IDC_SAVE_TO_DEVICE, kButton, kButtonAtom, "Save To Device"},
    {137, 368, 64, 14, D::IDC_DIRECTORY, kButton, kButtonAtom, "Directory"},
    {137, 385, 64, 14, D::IDC_REMOVE, kButton, kButtonAtom, "Remove"},
    {212, 334, 58, 14, D::IDC_LOAD_AND_RUN, kButton, kButtonAtom, "Load And Run"},
    {212, 351, 58, 14, D::IDC_TERMINATE, kButton, kButtonAtom, "Terminate"},
    {281, 334, 60, 14, D::IDC_HOST_DATA_BUTTON, kButton, kButtonAtom, "Host Data"},
    {281, 351, 60, 14, D::IDC_HOST_COMMAND_BUTTON, kButton, kButtonAtom, "Host Command"},
    {352, 334, 48, 14, D::IDC_ERRORS, kButton, kButtonAtom, "Errors On"},
    {411, 334, 52, 14, D::IDC_TEST, kButton, kButtonAtom, "Test"},
    {411, 351, 52, 14, D::IDC_TEST_FROM_FILE, kButton, kButtonAtom, "Test From File"},
    {475, 334, 50, 14, D::IDC_VIEW_BINARY, kButton, kButtonAtom, "View Binary"},
    {475, 334, 50, 14, D::IDC_VIEW_TEXT, kButton, kButtonAtom, "View Text"},
    {475, 372, 50, 14, IDCANCEL, kButton, kButtonAtom, "Exit"},
};

constexpr int kTabStops = 32;
// A quarter of an inch, as an inch has 1440 twips; 32 stops of 360 reach 11520 twips, or 8 inches.
constexpr int kTabStopTwips = 360;

// Callers test the result for null and go without saved settings when there is no application
// object.
CWinApp* App() { return AfxGetApp(); }

}  // namespace

CScriptDeveloperDlg::CScriptDeveloperDlg(int mode, QWidget* parent, CDevice* device)
    : m_nMode(mode), m_pOwner(parent), m_pDevice(device)
{
    // The program ends when its main window closes, whether or not this one is
    // open; its owner deletes it then.
    setAttribute(Qt::WA_QuitOnClose, false);
    CDlgTempl templ;
    // The window is created here rather than by a separate call, and it is modeless: the
    // constructor returns while it is open. If the template or the window cannot be made, the
    // object exists without a window.
    FillDialogTemplate(templ, 532, 403, u"VLTL Developer", kItems, WS_VISIBLE);
    const DLGTEMPLATE* built = templ.CreateTemplate();
    if (!built || !CreateIndirect(built, parent, templ.GetTemplateSize())) return;
    if (!parent) StayAboveMainWindow(this);
}

CScriptDeveloperDlg::~CScriptDeveloperDlg()
{
    // A window still open when its owner deletes it has not been through OnCancel, so its place is
    // saved here.
    if (IsWindowOpen()) OnDestroy();
    // The global points at a member of this object and would dangle after it. It is cleared only
    // if it is this window's box, as it may by now point at another's.
    if (g_pScriptResultEdit == &m_editResult) g_pScriptResultEdit = nullptr;
}

void CScriptDeveloperDlg::DoDataExchange()
{
    // A missing control, or one of another class, casts to null. The ids looked up with box are
    // those with ES_MULTILINE in the template; the single-line edits use line.
    auto box = [this](int id) { return qobject_cast<QPlainTextEdit*>(GetDlgItem(id)); };
    auto line = [this](int id) { return qobject_cast<QLineEdit*>(GetDlgItem(id)); };
    auto button = [this](int id) { return qobject_cast<QAbstractButton*>(GetDlgItem(id)); };
    m_btnErrors = button(IDC_ERRORS);
    m_editCursorStatus = line(IDC_CURSOR_STATUS);
    m_editHostData.Attach(box(IDC_HOST_DATA));
    m_editCompilerVersion = line(IDC_COMPILER_VERSION);
    m_editFlashDiskVersion = line(IDC_FLASH_DISK_VERSION);
    m_checkCompression = qobject_cast<QCheckBox*>(GetDlgItem(IDC_COMPRESSION));
    m_editHostCommand.Attach(box(IDC_HOST_COMMAND));
    m_btnViewText = button(IDC_VIEW_TEXT);
    m_btnViewBinary = button(IDC_VIEW_BINARY);
    m_editListing.Attach(box(IDC_LISTING));
    m_editResult.Attach(box(IDC_RESULT));
    m_editSource.Attach(box(IDC_SOURCE));
    m_editSample.Attach(box(IDC_SAMPLE));
}

bool CScriptDeveloperDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Comes before everything below, since the members are unbound until then and the set-up that
    // follows calls through Widget() without a test.
    DoDataExchange();

    // The one-line boxes keep to their line; the source scrolls both ways.
    for (CRichEditCtrl* one : {&m_editSample, &m_editHostCommand, &m_editHostData}) {
        one->Widget()->setLineWrapMode(QPlainTextEdit::NoWrap);
        one->Widget()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        one->Widget()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    m_editSource.Widget()->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editSource.Widget()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editSource.Widget()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    QueryErrorState();
    // Mode 1 is the main script form; any other value is titled as the Tabrine one.
    SetWindowText(m_nMode == 1 ? "Main Script Developer" : "Tabrine Developer");

    // The last saved place, or 120, 100 when none is stored. The keys do not depend on the mode,
    // so both forms share one place and the one closed last decides it.
    if (CWinApp* app = App())
        move(app->GetProfileInt("Settings", "VLTLDeveloperLeft", 120),
             app->GetProfileInt("Settings", "VLTLDeveloperTop", 100));
    KeepOnScreen(this);
    // Read after KeepOnScreen, so that the members hold the place in effect and not the stored
    // one.
    m_nLeft = x();
    m_nTop = y();
    raise();

    for (CRichEditCtrl* edit : {&m_editSource, &m_editListing, &m_editResult})
        edit->SetDefaultFont("Courier");
    // The limit has to be in place before the resize handler adds to it; otherwise growth would
    // start from the control's default.
    m_editSource.LimitText(kSourceLimit);
    m_editSource.SetRequestResize([this] { OnSourceRequestResize(); });
    // Evenly spaced, so one distance serves all kTabStops stops.
    static_assert(kTabStops * kTabStopTwips == 11520);
    m_editSource.SetTabStopTwips(kTabStopTwips);
    QObject::connect(m_editSource.Widget(), &QPlainTextEdit::cursorPositionChanged, this,
                     [this] { UpdateCursorStatus(); });
    // The line total can change while the caret stays put, for instance when Delete removes the
    // line end just after it, so the caret signal alone is not enough.
    QObject::connect(m_editSource.Widget(), &QPlainTextEdit::blockCountChanged, this, [this] { UpdateCursorStatus(); });
    // The two connections report later changes only, so the first status is written by hand.
    UpdateCursorStatus();

    // The window starts in the text view. The two view buttons occupy the same rectangle in the
    // template, so one must be hidden whenever the other shows; OnViewBinary and OnViewText keep
    // to this.
    m_editSource.ShowWindow(true);
    m_editListing.ShowWindow(false);
    if (m_btnViewBinary) m_btnViewBinary->show();
    if (m_btnViewText) m_btnViewText->hide();
    if (m_checkCompression) m_checkCompression->setChecked(false);
    // The symbol buttons need the image documents to show a symbol in.
    for (int id : {IDC_SAVE_TO_SYMBOL, IDC_PROGRAM_ACTIVE})
        if (QWidget* item = GetDlgItem(id)) item->setEnabled(CanShowSymbols());

    if (m_editFlashDiskVersion) m_editFlashDiskVersion->setText(QString::fromLatin1(kFlashDiskVersion));
    // Zeroed, so the version reads as an empty string if the query writes nothing. The query is
    // made inside a compiler session of its own, closed again at once.
    char16_t version[32] = {};
    VLT_OpenKorvoCompilerSession();
    VLT_GetKorvoVersion(version);
    VLT_CloseKorvoCompilerSession();
    if (m_editCompilerVersion) m_editCompilerVersion->setText(ToQString(NarrowScriptText(version)));
    return true;
}

void CScriptDeveloperDlg::OnCommand(int id, int)
{
    // Ids without a case, such as the compression check box, do nothing here. A new button needs
    // its entry in kItems and a case in this switch.
    switch (id) {
    case IDC_TEST: OnTest(); break;
    case IDC_TEST_FROM_FILE: OnTestFromFile(); break;
    case IDC_LOAD_SOURCE: OnLoadSource(); break;
    case IDC_SAVE_SOURCE: OnSaveSource(); break;
    case IDC_SAVE_BINARY: OnSaveBinary(); break;
    case IDC_VIEW_BINARY: OnViewBinary(); break;
    case IDC_VIEW_TEXT: OnViewText(); break;
    case IDC_ERRORS: OnErrorsOnOff(); break;
    case IDC_DIRECTORY: OnDirectory(); break;
    case IDC_TERMINATE: OnTerminate(); break;
    case IDC_LOAD_FROM_DEVICE: OnLoadFromDevice(); break;
    case IDC_REMOVE: OnRemove(); break;
    case IDC_SAVE_TO_DEVICE: OnSaveToDevice(); break;
    case IDC_HOST_COMMAND_BUTTON: OnHostCommand(); break;
    case IDC_HOST_DATA_BUTTON: OnHostData(); break;
    case IDC_LOAD_AND_RUN: OnLoadAndRun(); break;
    case IDC_PROGRAM_ACTIVE: OnProgramActive(); break;
    case IDC_SAVE_TO_SYMBOL: OnSaveToSymbol(); break;
    default: break;
    }
}

void CScriptDeveloperDlg::OnCancel()
{
    // Destroys the window; the object stays with its owner.
    if (!IsWindowOpen()) return;
    // Has to run before hide, because OnDestroy takes the position from the window only while it
    // is visible.
    OnDestroy();
    hide();
}

void CScriptDeveloperDlg::OnDestroy()
{
    m_bDestroyed = true;
    // The move reported while the window first showed may predate its frame.
    if (isVisible()) {
        m_nLeft = x();
        m_nTop = y();
    }
    // Written under the keys that OnInitDialog reads. For a hidden window the values are those of
    // the last move or of the start.
    if (CWinApp* app = App()) {
        app->WriteProfileInt("Settings", "VLTLDeveloperLeft", m_nLeft);
        app->WriteProfileInt("Settings", "VLTLDeveloperTop", m_nTop);
    }
}

void CScriptDeveloperDlg::moveEvent(QMoveEvent* event)
{
    CDialog::moveEvent(event);
    // Remembered at each move, so that OnDestroy has a place to save even when the window is no
    // longer visible.
    m_nLeft = x();
    m_nTop = y();
}

void CScriptDeveloperDlg::UpdateCursorStatus()
{
    // Either control may be unbound, in which case there is nothing to show or nowhere to show it.
    if (!m_editCursorStatus || !m_editSource.IsBound()) return;
    int start = 0, end = 0;
    m_editSource.GetSel(start, end);
    // With a selection, the status describes its start and not the end where the caret may be.
    const int line = m_editSource.LineFromChar(start);
    CString text;
    text.Format("Line %d  Col %d  Total lines %d", line + 1, start - m_editSource.LineIndex(line) + 1,
                m_editSource.GetLineCount());
    m_editCursorStatus->setText(ToQString(text));
}

void CScriptDeveloperDlg::OnSourceRequestResize()
{
    // Each change in the height of the text raises the limit by another kSourceGrowth, so the room
    // grows as lines are added. The limit is not lowered again when text is removed.
    m_editSource.LimitText(m_editSource.GetLimitText() + kSourceGrowth);
}

void CScriptDeveloperDlg::OnViewBinary()
{
    // Only visibility changes here: the source keeps its text, caret and undo history, and the
    // listing shows whatever was last put into it.
    m_editSource.ShowWindow(false);
    if (m_btnViewBinary) m_btnViewBinary->hide();
    m_editListing.ShowWindow(true);
    if (m_btnViewText) m_btnViewText->show();
}

void CScriptDeveloperDlg::OnViewText()
{
    // The reverse of OnViewBinary, step for step; a control added to one view has to be switched
    // in both.
    m_editListing.ShowWindow(false);
    if (m_btnViewText) m_btnViewText->hide();
    m_editSource.ShowWindow(true);
    if (m_btnViewBinary) m_btnViewBinary->show();
}

// Keys ---------------------------------------------------------------------

bool CScriptDeveloperDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // A key no control took travels up to the dialog; it is pre-translated
        // once, where it first arrived.
        auto* widget = static_cast<QWidget*>(watched);
        // Qt hands an ignored key to the parent widget as the same event object, so a matching
        // pointer seen at an ancestor means the key is travelling. The ancestor test is needed
        // because a later key may be allocated at the same address; one that arrives at the same
        // widget again counts as new, as a widget is not its own ancestor.
        const bool travelling = event == m_pLastKey && m_pKeyTarget && widget->isAncestorOf(m_pKeyTarget);
        m_pLastKey = event;
        // Recorded before the event is passed on, because PreTranslateMessage uses it to find the
        // box a Tab was meant for.
        m_pKeyTarget = widget;
        // Goes straight to QDialog and so passes over the CDialog step. Otherwise an accelerator
        // pressed in an edit that ignores it would send its command once more for each parent on
        // the way up.
        if (travelling) return QDialog::eventFilter(watched, event);
    }
    return CDialog::eventFilter(watched, event);
}

bool CScriptDeveloperDlg::PreTranslateMessage(QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Qt reports Shift+Tab as Key_Backtab, so both are handled alike.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        for (CRichEditCtrl* edit : {&m_editSource, &m_editSample, &m_editResult})
            if (edit->IsBound() && m_pKeyTarget == edit->Widget()) {
                // Takes the place of any selection and can be undone. ReplaceSel respects the text
                // limit, so a full box gets no tab, though the key is still used up.
                edit->ReplaceSel("\t", true);
                edit->Widget()->setFocus();
                return true;
            }
        return true;  // no moving between controls by Tab
    }
    // The main window's accelerators work here too, their commands going the
    // way of the window's owner; the key goes on as it is.
    if (const UINT id = key->isAutoRepeat() ? 0 : MainWindowAcceleratorOf(key))
        if (auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd())) frame->SendCommand(id);
    // False leaves the key to the focused control, also after a command was sent. Auto-repeated
    // keys yield id 0 above, so holding an accelerator down sends its command once.
    return false;
}

// Files ------------------------------------------------------------------------

CString CScriptDeveloperDlg::PromptScriptFile(bool open, const char* defaultExt, const char* filter)
{
    // Opening accepts only a file that exists; saving asks before it replaces one.
    CFileDialog dialog(open, open ? OFN_HIDEREADONLY | OFN_FILEMUSTEXIST : OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    dialog.m_defaultExt = defaultExt;
    dialog.m_filters = ScriptFileFilters(filter);
    CWinApp* app = App();
    if (app) dialog.m_initialDir = app->GetProfilePath("Settings", "InitScriptDir");
    // An empty path stands for a cancelled dialog, and callers must test for it before using the
    // result.
    if (dialog.DoModal() != IDOK) return CString();
    const CString path = dialog.GetPathName();
    // Stored only after OK, so cancelling leaves the remembered folder alone. Loading and saving
    // share it: a file loaded from one folder makes the next save start there.
    if (app) app->WriteProfilePath("Settings", "InitScriptDir", FolderOf(path));
    return path;
}

void CScriptDeveloperDlg::OnLoadSource()
{
    const CString path = PromptScriptFile(true, "KO", kSourceFileFilter);
    if (path.IsEmpty()) return;
    CString text, refusal;
    if (!ReadScriptSource(path, text, refusal)) {
        // A failure without a refusal text ends quietly, and in either case the source already in
        // the box is kept.
        if (!refusal.IsEmpty()) AfxMessageBox(refusal, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Must come before SetWindowText, which cuts what it is given to the limit and would drop the
    // end of a long file. The limit is only ever raised here: a text of 1000 characters needs 1000
    // + kSourceGrowth, and a higher limit stays. CR LF counts as two in this length but as one in
    // the box, so the estimate errs on the roomy side.
    if (m_editSource.GetLimitText() < text.GetLength() + kSourceGrowth)
        m_editSource.LimitText(text.GetLength() + kSourceGrowth);
    m_editSource.SetWindowText(text);
}

void CScriptDeveloperDlg::OnSaveSource()
{
    const CString path = PromptScriptFile(false, "KO", kSourceFileFilter);
    if (path.IsEmpty()) return;
    // Line ends come back as CR LF, whatever the loaded file used, so saving a file with lone LF
    // or CR line ends changes them.
    const CString text = m_editSource.GetWindowText();
    // The length is passed along, so the write does not depend on a closing null. A failed write
    // is reported and the text stays in the box for another try.
    if (!WriteWholeFile(path, static_cast<const char*>(text), static_cast<size_t>(text.GetLength())))
        AfxMessageBox(CannotWriteText(path), MB_OK | MB_ICONEXCLAMATION);
}
