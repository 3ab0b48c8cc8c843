/*
 * Runs the modeless window from which a user types device commands or works through a script of
 * them. The typed text, the insert mode and the auto-save choice live in members that are read
 * from the controls before an action and written back after it. A typed command passes through the
 * history on its way to the device's command handler, which is looked up afresh for each send.
 * Script lines live in a list object, and the list box is just a picture of it, redrawn after a
 * change. The window's place and history go to the profile when it closes.
 */
#include "app/CommandCenterDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QMoveEvent>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStyle>
#include <QCheckBox>

#include <cstring>
#include <vector>

#include "C_MFX/DlgTempl.h"
#include "app/SettingsInts.h"
#include "app/CaptureApp.h"
#include "devcomm/WireConstants.h"
#include "services/MessagePump.h"
#include "devcomm/DeviceCommandHandler.h"
#include "device/object/Device.h"
#include "framework/qt/FileDialog.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "framework/gui/WaitCursor.h"
#include "framework/qt/WinApp.h"
#include "framework/qt/WindowPlace.h"
#include "strings/HString.h"
#include "workbench/SymbolRequests.h"

namespace {

// These are Win32 style bits whose meaning depends on the control's class: 0x3 is an automatic
// check box on a button but a drop-down list on a combo box, so each belongs with its own atom in
// the table below.
constexpr DWORD kAutoCheckBox = 0x3;
constexpr DWORD kAutoRadio = 0x9;
constexpr DWORD kDropDown = 0x2;  // combo box styles
constexpr DWORD kDropDownList = 0x3;
constexpr DWORD kAutoHScroll = 0x40;

// One control of the template. Position and size are in dialog units, not pixels, so they scale
// with the dialog's font.
struct Item {
    short x, y, cx, cy;
    int id;
    DWORD style;
    WORD atom;
    const char* text;
};

// The usual bits of a control that can take the focus. Table rows that spell out their bits
// without WS_VISIBLE start hidden: the two list-mode buttons and the sub-device pair.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// A title bar's icon, buttons and the gaps between them, in title-bar heights.
constexpr int kTitleBarBoxes = 6;

// Dialog 127, in template order; the list panel is what lies right of x = 123.
const Item kItems[] = {
    {77, 3, 33, 9, CCommandCenterDlg::IDC_OPEN_LIST, WS_CHILD | WS_TABSTOP, kButtonAtom, "Open list"},
    {110, 3, 8, 9, CCommandCenterDlg::IDC_LIST_HELP, WS_CHILD | WS_TABSTOP, kButtonAtom, "?"},
    {2, 34, 118, 15, CCommandCenterDlg::IDC_SEND_COMMAND, kChild | BS_DEFPUSHBUTTON, kButtonAtom, "&Send Command"},
    {2, 3, 70, 8, CCommandCenterDlg::IDC_COMMAND_LABEL, WS_CHILD | WS_VISIBLE, kStaticAtom, "Enter Menu Command:"},
    {2, 78, 117, 14, CCommandCenterDlg::IDC_DISPLAY_ALL, kChild, kButtonAtom, "Display All Settings"},
    {2, 113, 118, 14, CCommandCenterDlg::IDC_FIRMWARE_REV, kChild, kButtonAtom, "Display Firmware Rev"},
    {2, 95, 117, 14, CCommandCenterDlg::IDC_SETTING_RANGES, kChild, kButtonAtom, "Display Setting Ranges"},
    {2, 129, 117, 15, CCommandCenterDlg::IDC_COMMAND_BARCODE, kChild | WS_DISABLED, kButtonAtom,
     "&Build Command Bar Code"},
    {2, 148, 117, 14, CCommandCenterDlg::IDC_CLONE_BARCODE, kChild | WS_DISABLED, kButtonAtom, "Build &Clone Bar Code"},
    {2, 14, 116, 56, CCommandCenterDlg::IDC_COMMAND, kChild | WS_VSCROLL | kDropDown | kAutoHScroll, kComboBoxAtom, ""},
    {2, 55, 117, 14, CCommandCenterDlg::IDC_SEND_NON_MENU, kChild, kButtonAtom, "Send Non Menu Command"},
    {2, 168, 117, 14, CCommandCenterDlg::IDC_SEND_RAW, kChild, kButtonAtom, "Send Raw Command"},
    {2, 191, 40, 8, CCommandCenterDlg::IDC_SUB_DEVICE_LABEL, WS_CHILD, kStaticAtom, "Sub-Device:"},
    {39, 187, 32, 110, CCommandCenterDlg::IDC_SUB_DEVICE, WS_CHILD | WS_TABSTOP | kDropDownList, kComboBoxAtom, ""},
    {199, 3, 216, 146, CCommandCenterDlg::IDC_SCRIPT, kChild | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, kListBoxAtom, ""},
    {125, 186, 29, 18, CCommandCenterDlg::IDC_LOAD, kChild, kButtonAtom, "Load"},
    {382, 185, 45, 17, CCommandCenterDlg::IDC_SEND_ALL, kChild, kButtonAtom, "Send All"},
    {264, 186, 54, 18, CCommandCenterDlg::IDC_SCRIPT_SEND, kChild, kButtonAtom, "Send Command"},
    {125, 154, 83, 13, CCommandCenterDlg::IDC_AUTO_SAVE, kChild | kAutoCheckBox, kButtonAtom, "Auto save images to:"},
    {127, 12, 42, 17, CCommandCenterDlg::IDC_INSERT, kChild, kButtonAtom, "Insert ==>"},
    {124, 98, 68, 14, CCommandCenterDlg::IDC_DELETE, kChild, kButtonAtom, "Delete"},
    {124, 116, 67, 14, CCommandCenterDlg::IDC_UP, kChild, kButtonAtom, "UP"},
    {124, 135, 67, 14, CCommandCenterDlg::IDC_DOWN, kChild, kButtonAtom, "DOWN"},
    {196, 186, 26, 18, CCommandCenterDlg::IDC_SAVE, kChild, kButtonAtom, "Save"},
    {157, 186, 34, 18, CCommandCenterDlg::IDC_RELOAD, kChild, kButtonAtom, "Reload"},
    {123, 3, 51, 8, CCommandCenterDlg::IDC_EDIT_GROUP, WS_CHILD | WS_VISIBLE, kStaticAtom, "Edit"},
    {126, 33, 29, 10, CCommandCenterDlg::IDC_TOP, kChild | WS_GROUP | kAutoRadio, kButtonAtom, "Top"},
    {126, 45, 37, 10, CCommandCenterDlg::IDC_ABOVE, kChild | kAutoRadio, kButtonAtom, "Above"},
    {126, 57, 43, 10, CCommandCenterDlg::IDC_REPLACE, kChild | kAutoRadio, kButtonAtom, "Replace"},
    {126, 69, 35, 10, CCommandCenterDlg::IDC_BELOW, kChild | kAutoRadio, kButtonAtom, "Below"},
    {126, 81, 38, 10, CCommandCenterDlg::IDC_BOTTOM, kChild | kAutoRadio, kButtonAtom, "Bottom"},
    {223, 186, 37, 18, CCommandCenterDlg::IDC_SAVE_AS, kChild, kButtonAtom, "Save As..."},
    {139, 170, 288, 11, CCommandCenterDlg::IDC_SCRIPT_FILE, WS_CHILD | WS_VISIBLE, kStaticAtom, "Script File"},
    {176, 12, 20, 16, CCommandCenterDlg::IDC_COPY_TO_COMMAND, kChild, kButtonAtom, "<=="},
    {209, 156, 173, 10, CCommandCenterDlg::IDC_FOLDER, WS_CHILD | WS_VISIBLE, kStaticAtom, "Folder"},
    {395, 150, 32, 17, CCommandCenterDlg::IDC_CHANGE_FOLDER, kChild, kButtonAtom, "Change"},
    {74, 185, 45, 17, CCommandCenterDlg::IDC_SHRINK, kChild, kButtonAtom, "Shrink <="},
    {320, 186, 59, 18, CCommandCenterDlg::IDC_SCRIPT_SEND_NON_MENU, kChild, kButtonAtom, "Send NonMenu"},
};

// The position here is the insert mode itself, 0 for Top up to 4 for Bottom. ReadControls stores
// that index and OnInsert hands it to the list, so the order cannot change on its own.
constexpr int kRadioIds[] = {CCommandCenterDlg::IDC_TOP, CCommandCenterDlg::IDC_ABOVE, CCommandCenterDlg::IDC_REPLACE,
                             CCommandCenterDlg::IDC_BELOW, CCommandCenterDlg::IDC_BOTTOM};

std::vector<FileDialogFilter> ListFilters()
{
    return {{"Text Files (*.txt)", "*.txt"}, {"Script Files (*.scr)", "*.scr"}, {"All Files (*.*)", "*.*"}};
}

// A final "." or "!" dropped, for a non-menu command.
CString WithoutTerminator(const CString& text)
{
    // The empty text is tested first because there is no last character to index. One terminator
    // goes at most: "ABC." gives "ABC", and "ABC.." gives "ABC.".
    const char last = text.IsEmpty() ? '\0' : text[text.GetLength() - 1];
    return last == '.' || last == '!' ? text.Left(text.GetLength() - 1) : text;
}

}  // namespace

// Builds the window from the table, then sets it up in an order that matters: the members get
// their defaults before RefreshControls copies them to the controls, and the panel is folded away
// before the window is first shown.
CCommandCenterDlg::CCommandCenterDlg(QWidget* parent)
{
    CDlgTempl templ;
    templ.SetHeader(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 430, 206);
    templ.SetFont(8, u"MS Sans Serif");
    for (const Item& item : kItems)
        templ.AddItem(item.x, item.y, item.cx, item.cy, static_cast<WORD>(item.id), item.style, item.atom, item.text);
    const DLGTEMPLATE* built = templ.CreateTemplate();
    // Made with no parent, the window belongs to the main window, as the
    // framework's modeless dialogs do: it stays above it and goes with it.
    if (!parent) parent = AfxGetMainWnd();
    // On failure the object exists without a window. IsWindowOpen is then false, which makes the
    // application clear its View toggle at the next update.
    if (!built || !CreateIndirect(built, parent, templ.GetTemplateSize())) return;
    setWindowTitle(QStringLiteral("Command Center"));
    // The label takes its whole text: the system's font runs wider than the
    // template's, and the space up to the list-mode button is free.
    if (QWidget* label = GetDlgItem(IDC_COMMAND_LABEL))
        label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
    // The activated signal comes from a choice by the user, not from a selection made in code, so
    // filling the box sends no address to the device.
    if (auto* subDevice = qobject_cast<QComboBox*>(GetDlgItem(IDC_SUB_DEVICE)))
        QObject::connect(subDevice, &QComboBox::activated, this, [this] { OnSubDeviceChange(); });
    if (GetSettingsInt("DisplaySerialCommandDialogOpenList", 0)) {
        if (QWidget* button = GetDlgItem(IDC_OPEN_LIST)) button->show();
        // The switch flips the stored mode, so it is stored the other way first.
        WriteSettingsInt("SerComList", GetSettingsInt("SerComList", 0) ? 0 : 1);
        OnOpenList();
    }
    HideSubDevice();
    // The symbol buttons need the image documents to show a symbol in.
    for (int id : {IDC_COMMAND_BARCODE, IDC_CLONE_BARCODE})
        if (QWidget* button = GetDlgItem(id)) button->setEnabled(CanShowSymbols());
    m_bAutoSave = TRUE;
    m_strAutoSaveFolder = DefaultAutoSaveFolder();
    // The list panel starts hidden.
    m_bShrunk = false;
    // OnShrink flips the flag, so false beforehand makes this call fold the panel and record the
    // full width for a later expansion.
    OnShrink();
    RefreshControls();
    show();
}

CCommandCenterDlg::~CCommandCenterDlg()
{
    // A window closed by the user is hidden and has stored its settings in OnCancel already, so it
    // is not stored a second time here.
    if (IsWindowOpen()) StoreSettings();
    // The window may go with its parent frame before the application deletes it.
    if (CCaptureApp* app = GetCaptureApp(); app && app->m_pCommandCenter == this) app->m_pCommandCenter = nullptr;
}

CString CCommandCenterDlg::DefaultAutoSaveFolder()
{
    return FromQPath(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) +
                     QStringLiteral("/SnapImages"));
}

// A window that is merely hidden counts as closed. The application relies on this for its View
// toggle, and the destructor for deciding whether to store.
bool CCommandCenterDlg::IsWindowOpen() const { return IsCreated() && isVisible(); }

// Both lookups give null when the window was never built or the control is of another class, so
// callers test the result.
QComboBox* CCommandCenterDlg::CommandBox() const { return qobject_cast<QComboBox*>(GetDlgItem(IDC_COMMAND)); }
QListWidget* CCommandCenterDlg::ScriptList() const { return qobject_cast<QListWidget*>(GetDlgItem(IDC_SCRIPT)); }

bool CCommandCenterDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (QComboBox* box = CommandBox()) {
        if (!box->isEditable()) {
            box->setEditable(true);
            // No inline completion: its Enter would only take the completion
            // instead of pressing the default button.
            box->setCompleter(nullptr);
            box->setInsertPolicy(QComboBox::NoInsert);
            box->lineEdit()->setMaxLength(kMaxCommand);
            // Its keys pass the dialog's pre-translation too.
            box->lineEdit()->installEventFilter(this);
        }
        m_bRefreshing = true;
        box->clear();
        m_bRefreshing = false;
        // Reads as many slots as list mode stores, whichever mode is on. Blank slots are skipped,
        // so the box has no gaps even where the profile does.
        for (int i = 0; i < CCommandHistory::kStoredListMode; ++i) {
            CString key;
            key.Format(CCommandHistory::kKey, i);
            const CWinApp* app = AfxGetApp();
            const CString entry = app ? app->GetProfileString(CCaptureApp::kSettings, key) : CString();
            if (!entry.IsEmpty()) box->addItem(ToQString(entry));
        }
    }
    // 400 and 100 serve when no place was stored. The position is read back after KeepOnScreen
    // because that may have moved the window, and StoreSettings writes these members rather than
    // asking the window.
    move(GetSettingsInt("SerCmdWndLeft", 400), GetSettingsInt("SerCmdWndTop", 100));
    KeepOnScreen(this);
    m_nLeft = x();
    m_nTop = y();
    return true;
}

int CCommandCenterDlg::StoredHistoryLength() const
{
    return GetSettingsInt("DisplaySerialCommandDialogOpenList", 0) ? CCommandHistory::kStoredListMode
                                                                   : CCommandHistory::kStored;
}

void CCommandCenterDlg::StoreSettings()
{
    CWinApp* app = AfxGetApp();
    if (!app) return;
    app->WriteProfileInt(CCaptureApp::kSettings, "SerCmdWndLeft", m_nLeft);
    app->WriteProfileInt(CCaptureApp::kSettings, "SerCmdWndTop", m_nTop);
    QComboBox* box = CommandBox();
    // Slots beyond the end of the box are written as empty text. Otherwise a history that has
    // become shorter would get its old entries back at the next start: with three entries, slot 3
    // and those after it are blanked.
    for (int i = 0; i < StoredHistoryLength(); ++i) {
        CString key;
        key.Format(CCommandHistory::kKey, i);
        const CString entry = box && i < box->count() ? FromQString(box->itemText(i)) : CString();
        app->WriteProfileString(CCaptureApp::kSettings, key, entry);
    }
}

// Closing just hides the window; the object stays until the application deletes it, on the next
// opening or toggle. The settings are stored first because the destructor skips a hidden window.
void CCommandCenterDlg::OnCancel()
{
    StoreSettings();
    hide();
}

void CCommandCenterDlg::moveEvent(QMoveEvent* event)
{
    CDialog::moveEvent(event);
    m_nLeft = x();
    m_nTop = y();
}

void CCommandCenterDlg::ReadControls()
{
    if (QComboBox* box = CommandBox()) m_strCommand = FromQString(box->currentText()).Left(kMaxCommand);
    // The index of the checked button becomes the insert mode. With none checked, the earlier mode
    // stays.
    for (int i = 0; i < 5; ++i)
        if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(kRadioIds[i])); radio && radio->isChecked())
            m_nInsertMode = i;
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(IDC_AUTO_SAVE))) m_bAutoSave = box->isChecked();
}

// Copies the members to the controls, replacing whatever is in the edit field with m_strCommand.
// Text typed since the last ReadControls is therefore lost unless it was read first. The flag is
// up for the whole copy, marking these changes as the program's own.
void CCommandCenterDlg::RefreshControls()
{
    m_bRefreshing = true;
    if (QComboBox* box = CommandBox()) box->setEditText(ToQString(m_strCommand));
    // The clamp keeps the index within the five buttons whatever value the member holds.
    if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(kRadioIds[std::clamp(m_nInsertMode, 0, 4)])))
        radio->setChecked(true);
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(IDC_AUTO_SAVE))) box->setChecked(m_bAutoSave);
    SetDlgItemPath(IDC_SCRIPT_FILE, m_strScriptFile);
    SetDlgItemPath(IDC_FOLDER, m_strAutoSaveFolder);
    m_bRefreshing = false;
}

void CCommandCenterDlg::SetCommandText(const CString& text)
{
    m_strCommand = text;
    RefreshControls();
}

void CCommandCenterDlg::HideSubDevice()
{
    if (QWidget* w = GetDlgItem(IDC_SUB_DEVICE)) w->hide();
    if (QWidget* w = GetDlgItem(IDC_SUB_DEVICE_LABEL)) w->hide();
}

// Gives the way to the device, or null when the port is closed, the device is busy or there is no
// device. Senders ask again each time rather than keep the pointer, and send nothing on null.
HDEVICE_COMMAND_HANDLER* CCommandCenterDlg::Handler() const
{
    CCaptureApp* app = GetCaptureApp();
    // Nothing goes out while the device object is in a connection of its own.
    if (!app || !app->m_serComm.IsOpen() || app->DeviceIsBusy()) return nullptr;
    return app->InputCommandHandler();
}

void CCommandCenterDlg::OnSubDeviceChange()
{
    auto* box = qobject_cast<QComboBox*>(GetDlgItem(IDC_SUB_DEVICE));
    HDEVICE_COMMAND_HANDLER* handler = Handler();
    if (!box || !handler) return;
    // The first entry, or no selection, stands for an empty address; any later entry is sent as
    // its own text in Latin-1.
    const QByteArray text = box->currentIndex() > 0 ? box->currentText().toLatin1() : QByteArray();
    const HSTRING address(reinterpret_cast<const unsigned char*>(text.constData()), static_cast<unsigned>(text.size()),
                          true, false, false);
    handler->SetScannerAddress(&address, false);
}

void CCommandCenterDlg::OnCommand(int id, int notifyCode)
{
    switch (id) {
    case IDC_SEND_COMMAND: OnSendCommand(); break;
    case IDC_SEND_NON_MENU: OnSendNonMenu(); break;
    case IDC_SEND_RAW: OnSendRaw(); break;
    case IDC_DISPLAY_ALL: OnDisplayAllSettings(); break;
    case IDC_SETTING_RANGES: OnDisplaySettingRanges(); break;
    case IDC_FIRMWARE_REV: OnDisplayFirmwareRev(); break;
    case IDC_COMMAND_BARCODE: OnBuildCommandBarCode(); break;
    case IDC_CLONE_BARCODE: OnBuildCloneBarCode(); break;
    case IDC_LOAD: OnLoad(); break;
    case IDC_RELOAD: OnReload(); break;
    case IDC_SAVE: OnSave(); break;
    case IDC_SAVE_AS: OnSaveAs(); break;
    case IDC_SCRIPT_SEND: OnScriptSendCommand(); break;
    case IDC_SCRIPT_SEND_NON_MENU: OnScriptSendNonMenu(); break;
    case IDC_SEND_ALL: OnSendAll(); break;
    case IDC_INSERT: OnInsert(); break;
    case IDC_DELETE: OnDelete(); break;
    case IDC_UP: OnUp(); break;
    case IDC_DOWN: OnDown(); break;
    case IDC_COPY_TO_COMMAND: OnCopyToCommand(); break;
    case IDC_SHRINK: OnShrink(); break;
    case IDC_CHANGE_FOLDER: OnChangeFolder(); break;
    case IDC_LIST_HELP: OnHelp(); break;
    case IDC_OPEN_LIST: OnOpenList(); break;
    // The list box also reports other events under this id; just the double click acts.
    case IDC_SCRIPT:
        if (notifyCode == LBN_DBLCLK) OnScriptDblClk();
        break;
    default: break;
    }
}

// Rebuilds the history from the box, adds the command by the rules of the current mode, and
// refills the box if the result differs. The box itself is the store while the window lives; the
// profile is written on closing.
void CCommandCenterDlg::UpdateHistory(const CString& text)
{
    QComboBox* box = CommandBox();
    if (!box) return;
    CCommandHistory history;
    for (int i = 0; i < box->count(); ++i)
        history.Append(FromQString(box->itemText(i)));
    const std::vector<CString> before = history.Entries();
    const bool listMode = GetSettingsInt("SerComList", 0) != 0;
    history.Add(text, listMode);
    // An order that stays is left alone, with the edit field's selection.
    if (history.Entries() == before) {
        if (!listMode) box->setCurrentIndex(history.Find(text));
        return;
    }
    // Clearing the box also empties its edit field, so the command is selected again after the
    // refill to put its text back. The flag covers the whole exchange.
    m_bRefreshing = true;
    box->clear();
    for (const CString& entry : history.Entries())
        box->addItem(ToQString(entry));
    box->setCurrentIndex(history.Find(text));
    m_bRefreshing = false;
}

// Fetches the typed command and records it. A menu command gets its terminator before it enters
// the history, so the history holds the form that is sent; the other kinds are kept as typed. An
// empty field gives empty text and leaves the history alone.
CString CCommandCenterDlg::TakeCommand(SendKind kind)
{
    ReadControls();
    CString text = m_strCommand;
    if (text.IsEmpty()) return text;
    if (kind == SendKind::Menu) text = WithMenuTerminator(text);
    m_strCommand = text;
    UpdateHistory(text);
    return text;
}

void CCommandCenterDlg::SendFromBox(SendKind kind)
{
    // The history is updated before the handler is looked up, so a command is remembered even when
    // the port is closed and nothing can be sent.
    const CString text = TakeCommand(kind);
    if (text.IsEmpty()) return;
    HDEVICE_COMMAND_HANDLER* handler = Handler();
    if (!handler) return;
    // The abort flag is shared by the whole program, and a stop left from an earlier operation
    // would still be set.
    g_bEscapeAbort = 0;
    switch (kind) {
    case SendKind::Menu: handler->PostMenuCommand(text); break;
    case SendKind::NonMenu: handler->PostNCommand(text, ""); break;
    case SendKind::Raw: handler->SendRaw(text); break;
    }
}

void CCommandCenterDlg::OnSendCommand() { SendFromBox(SendKind::Menu); }
void CCommandCenterDlg::OnSendNonMenu() { SendFromBox(SendKind::NonMenu); }
void CCommandCenterDlg::OnSendRaw() { SendFromBox(SendKind::Raw); }

// Asks twice: first for the number of the current table, to print as a heading, then for the
// settings themselves. A failed first query costs only the heading, and the second still goes out.
void CCommandCenterDlg::OnDisplayAllSettings()
{
    CCaptureApp* app = GetCaptureApp();
    const bool reads = app && app->m_pDevice && app->m_serComm.IsOpen() && !app->DeviceIsBusy();
    if (reads) {
        CString reply;
        g_bEscapeAbort = 0;
        // The reply must hold six leading characters and two closing ones, the first of that pair
        // being ASCII ACK. The number is what lies between: a reply of 10 characters gives Mid(6,
        // 2), its seventh and eighth.
        if (app->m_pDevice->SendMenuCommand(wire::menu::CurrentTableQuery, reply, 1000) && reply.GetLength() >= 8 &&
            reply[reply.GetLength() - 2] == 0x06) {
            const CString number = reply.Mid(6, reply.GetLength() - 8);
            app->AppendScanText("\r\n**** Settings For Workgroup " + number + " ****\r\n\r\n");
        }
    }
    SetCommandText("?.");
    // The conditions that rule out a direct read also make Handler give null, so the ordinary send
    // does no more here than add the query to the history.
    if (!reads) {
        OnSendCommand();
        return;
    }
    // The answer is read whole here rather than echoed as it arrives: a list
    // that stops part way is not the device's settings and is not shown as them.
    const CString command = TakeCommand(SendKind::Menu);
    CString reply;
    g_bEscapeAbort = 0;
    if (app->m_pDevice->SendMenuCommand(command, reply, kAllSettingsMs)) {
        app->AppendDeviceText(reply);
        return;
    }
    // A lost port is reported even if nothing had arrived. With the port still there, an empty
    // reply ends quietly and a partial one is replaced by the failure text, in the scan window and
    // on the status bar.
    const bool lost = app->m_serComm.IsPortLost();
    // A device that says nothing shows nothing, as before it was asked.
    if (!lost && reply.IsEmpty()) return;
    const char* failure = lost ? kSettingsLost : kSettingsCut;
    app->AppendScanText(CString("\r\n**** ") + failure + " ****\r\n");
    app->ShowStatusText(failure);
}

void CCommandCenterDlg::OnDisplaySettingRanges()
{
    SetCommandText("*.");
    OnSendCommand();
}

void CCommandCenterDlg::OnDisplayFirmwareRev()
{
    SetCommandText("REV?.");
    OnSendCommand();
}

void CCommandCenterDlg::OnBuildCommandBarCode()
{
    ReadControls();
    BuildAztecSymbol(m_strCommand);
}

void CCommandCenterDlg::OnBuildCloneBarCode()
{
    CString clone;
    {
        // The inner block ends the wait cursor before any message box can appear.
        CWaitCursor wait;
        if (CCaptureApp* app = GetCaptureApp(); app && app->m_pDevice) clone = app->m_pDevice->BuildCloneCommand();
    }
    if (clone.IsEmpty()) {
        AfxMessageBox(kNoSettings, MB_OK);
        return;
    }
    BuildAztecSymbol(clone);
    SetCommandText(clone);
}

// Changes the caller's text: a missing terminator is added in place, so the clone command is shown
// in the box in the form that was encoded. Empty text becomes "." and the length test keeps the
// index off it.
void CCommandCenterDlg::BuildAztecSymbol(CString& text)
{
    const int length = text.GetLength();
    if (length == 0 || (text[length - 1] != '.' && text[length - 1] != '!')) text += ".";
    // The request's buffer holds kSymbolBuffer bytes with the terminator; a longer
    // text is more than any symbol holds, so it fails as the encoder would.
    if (text.GetLength() >= kSymbolBuffer) {
        AfxMessageBox(kAztecSymbolFailed, MB_OK);
        return;
    }
    std::vector<BYTE> buffer(kSymbolBuffer, 0);
    // One byte more than the length is copied, for the terminating zero. The length test above
    // leaves room for it: the longest text let through is kSymbolBuffer - 1 characters.
    std::memcpy(buffer.data(), static_cast<const char*>(text), size_t(text.GetLength()) + 1);
    ShowCommandSymbol(true, buffer.data(), text.GetLength());
}

// Redraws the list box from m_list, one row a line, so a row number is also a line number.
// Clearing drops the selection, which is then restored from m_nCurrent; a negative value leaves no
// row selected.
void CCommandCenterDlg::ShowList()
{
    QListWidget* list = ScriptList();
    if (!list) return;
    list->clear();
    for (const CString& line : m_list.Lines())
        list->addItem(ToQString(line));
    if (m_list.m_nCurrent >= 0) list->setCurrentRow(m_list.m_nCurrent);
}

bool CCommandCenterDlg::PromptForList(CString& path, bool open)
{
    // Saving confirms before it replaces a file.
    CFileDialog dialog(open ? TRUE : FALSE, OFN_HIDEREADONLY | (open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT));
    dialog.m_filters = ListFilters();
    dialog.m_fileName = path;
    // Cancelling leaves the caller's path as it was.
    if (dialog.DoModal() != IDOK) return false;
    path = dialog.GetPathName();
    // The default extension.
    if (!path.IsEmpty() && QFileInfo(ToQPath(path)).suffix().isEmpty()) path += ".txt";
    return !path.IsEmpty();
}

BOOL CCommandCenterDlg::ReadScriptFile(const CString& path)
{
    CString refusal;
    // A read can fail without a reason to show; the user is told only when the list supplies one.
    // The list box is not redrawn on failure.
    if (!m_list.Read(path, &refusal)) {
        if (!refusal.IsEmpty()) AfxMessageBox(refusal, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    ShowList();
    return TRUE;
}

BOOL CCommandCenterDlg::WriteScriptFile(const CString& path)
{
    // An empty list is not written, so an existing file is not replaced by an empty one. FALSE
    // also keeps callers from adopting the path.
    if (m_list.GetCount() == 0) return FALSE;
    if (!m_list.Write(path)) {
        AfxMessageBox(kCannotSave, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

void CCommandCenterDlg::OnLoad()
{
    CString path;
    if (!PromptForList(path, true)) return;
    // The path is adopted only after a successful read, so a refused file does not become the
    // target of a later Save or Reload.
    if (ReadScriptFile(path)) m_strScriptFile = path;
    RefreshControls();
}

void CCommandCenterDlg::OnReload()
{
    if (m_strScriptFile.IsEmpty()) return;
    ReadScriptFile(m_strScriptFile);
}

void CCommandCenterDlg::OnSave()
{
    // RefreshControls at the end writes m_strCommand into the edit field, so what the user has
    // typed is taken first.
    ReadControls();
    CString path = m_strScriptFile;
    // A path shorter than two characters counts as no file yet, and the user is asked for one.
    if (path.GetLength() < 2 && !PromptForList(path, false)) return;
    if (WriteScriptFile(path)) m_strScriptFile = path;
    RefreshControls();
}

void CCommandCenterDlg::OnSaveAs()
{
    ReadControls();
    CString path = m_strScriptFile;
    if (!PromptForList(path, false)) return;
    if (WriteScriptFile(path)) m_strScriptFile = path;
    RefreshControls();
}

// True means stop: the list is empty and the user has been told to load one.
bool CCommandCenterDlg::NeedsList()
{
    if (m_list.GetCount() > 0) return false;
    AfxMessageBox(kLoadFirst, MB_OK);
    return true;
}

// Sends the selected line and moves on, so repeated presses walk through the script. With no
// selection it starts at the first line. A blank line sends nothing but is still stepped over.
void CCommandCenterDlg::OnScriptSendCommand()
{
    if (NeedsList()) return;
    if (QListWidget* list = ScriptList()) m_list.m_nCurrent = list->currentRow();
    const int current = m_list.m_nCurrent < 0 ? 0 : m_list.m_nCurrent;
    const CString line = m_list.GetLine(current);
    if (!line.IsEmpty())
        if (HDEVICE_COMMAND_HANDLER* handler = Handler()) handler->PostMenuCommand(WithMenuTerminator(line));
    m_list.m_nCurrent = current;
    if (m_list.StepOn()) AfxMessageBox(kEndOfList, MB_OK);
    ShowList();
}

// Sends the line that was clicked and leaves the selection there, unlike the button, which steps
// on.
void CCommandCenterDlg::OnScriptDblClk()
{
    QListWidget* list = ScriptList();
    if (!list || list->currentRow() < 0) return;
    const CString line = m_list.GetLine(list->currentRow());
    if (line.IsEmpty()) return;
    if (HDEVICE_COMMAND_HANDLER* handler = Handler()) handler->PostMenuCommand(WithMenuTerminator(line));
}

void CCommandCenterDlg::OnScriptSendNonMenu()
{
    if (NeedsList()) return;
    QListWidget* list = ScriptList();
    // No selection means the first line. The selection does not move afterwards, and the line goes
    // out without its final "." or "!".
    const int current = list && list->currentRow() >= 0 ? list->currentRow() : 0;
    const CString line = m_list.GetLine(current);
    if (line.IsEmpty()) return;
    if (HDEVICE_COMMAND_HANDLER* handler = Handler()) handler->PostNCommand(WithoutTerminator(line), "");
}

void CCommandCenterDlg::OnSendAll()
{
    if (NeedsList()) return;
    QListWidget* list = ScriptList();
    // This loop only runs the highlight down to the last row. The lines go out together below, as
    // the one command that the list composes.
    for (int i = 0; list && i < m_list.GetCount(); ++i)
        list->setCurrentRow(i);
    const CString command = m_list.SendAllCommand();
    if (command.IsEmpty()) return;
    if (HDEVICE_COMMAND_HANDLER* handler = Handler()) handler->PostMenuCommand(command);
}

void CCommandCenterDlg::OnInsert()
{
    // Brings in both the text to insert and the chosen radio button, which the list needs for the
    // position.
    ReadControls();
    if (QListWidget* list = ScriptList()) m_list.m_nCurrent = list->currentRow();
    m_list.Insert(m_strCommand, m_nInsertMode);
    ShowList();
}

void CCommandCenterDlg::OnDelete()
{
    // The user may have picked another row since the last redraw, so the list's own position is
    // brought up to date before it is changed. The move handlers do the same.
    if (QListWidget* list = ScriptList()) m_list.m_nCurrent = list->currentRow();
    m_list.DeleteCurrent();
    ShowList();
}

void CCommandCenterDlg::OnUp()
{
    if (QListWidget* list = ScriptList()) m_list.m_nCurrent = list->currentRow();
    m_list.MoveUp();
    ShowList();
}

void CCommandCenterDlg::OnDown()
{
    if (QListWidget* list = ScriptList()) m_list.m_nCurrent = list->currentRow();
    m_list.MoveDown();
    ShowList();
}

void CCommandCenterDlg::OnCopyToCommand()
{
    QListWidget* list = ScriptList();
    if (!list || list->currentRow() < 0) return;
    SetCommandText(m_list.GetLine(list->currentRow()));
}

// Converts the panel's dialog units to pixels with the dialog's own font, so the result follows
// the font actually in use.
int CCommandCenterDlg::PanelWidth() const { return MapDialogRect(QRect(0, 0, kPanelUnits, 1)).width(); }

// Estimates the width that shows the whole title: its text in bold plus room for the icon and
// buttons. With a bar 24 pixels high that room is 6 * 24 = 144 pixels.
int CCommandCenterDlg::TitleWidth() const
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int bar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return QFontMetrics(bold).horizontalAdvance(windowTitle()) + kTitleBarBoxes * bar;
}

// Switches between the narrow and the full window. The controls hidden on the way in are
// remembered, and just those are shown on the way out, so a control that was hidden for another
// reason stays hidden.
void CCommandCenterDlg::OnShrink()
{
    const QPoint place = pos();
    m_bShrunk = !m_bShrunk;
    if (m_bShrunk) {
        // Taken before the width is fixed to the smaller value, because a title wider than the
        // narrow form makes the full width impossible to recover by adding the panel back.
        m_nExpandedWidth = width();
        setFixedWidth(std::max(width() - PanelWidth(), TitleWidth()));
    } else {
        setFixedWidth(m_nExpandedWidth > 0 ? m_nExpandedWidth : width() + PanelWidth());
    }
    // A window kept wider for its title shows none of the hidden panel.
    const int panelLeft = MapDialogRect(QRect(kPanelLeftUnits, 0, 1, 1)).left();
    for (QWidget* control : ControlParent()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->x() < panelLeft) continue;
        // isHidden tells whether a control was itself hidden. The constructor calls this before
        // the window is shown, when isVisible would be false for all the controls and none would
        // be recorded.
        if (m_bShrunk && !control->isHidden()) {
            control->hide();
            m_hiddenPanel.push_back(control);
        }
    }
    if (!m_bShrunk) {
        for (QWidget* control : m_hiddenPanel)
            if (control) control->show();
        m_hiddenPanel.clear();
    }
    move(place);
    SetDlgItemText(IDC_SHRINK, m_bShrunk ? "Expand =>" : "Shrink <=");
}

void CCommandCenterDlg::OnChangeFolder()
{
    const QString chosen = QFileDialog::getExistingDirectory(AfxGetMainWnd(), QStringLiteral("Select a folder:"),
                                                             ToQPath(m_strAutoSaveFolder));
    // A cancelled dialog returns an empty name and the folder stays as it was.
    if (chosen.isEmpty()) return;
    m_strAutoSaveFolder = FromQPath(chosen);
    RefreshControls();
}

void CCommandCenterDlg::OnHelp()
{
    AfxMessageBox(
        "LEFT DOUBLE CLICK - to send a menu command.\r\nRIGHT DOUBLE CLICK - to send a nonmenu command.\r\nDRAG - "
        "drag commands in the list to re-arrange.\r\nDELETE - use the delete key to remove commands from the list.",
        MB_OK, "Command box help");
}
