#pragma once
// The Command Center: the user's console to the device. What is typed goes
// out as a menu command, a non-menu command or raw bytes through the
// device's command handler; replies are not awaited here but arrive as
// unsolicited input in the scan data window. The command box keeps a history
// of sent commands ("SerCmdListPrev%d", newest first). A side panel, hidden
// until Expand, holds a command list that can be loaded, edited, saved,
// stepped through and sent as one command. The auto-save check box and
// folder are read by the image callback.
//
// Closing the window stores the history and position and hides it; the
// application owns the object.
//
// With "DisplaySerialCommandDialogOpenList" set, "Open list" turns the command
// box into an always-open list (list mode, "SerComList" 1): its entries can be
// dragged into another order with either mouse button, a double-click sends
// one (left: menu command, right: non-menu command), and the Delete key takes
// the current entry out while the edit field is wholly selected.
//
// The two symbol buttons turn the command, or a copy of the device's changed
// settings, into an Aztec symbol in a new image window; they stay disabled
// while the program has no image documents to show one in.
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <vector>

#include "app/CommandList.h"
#include "framework/CString.h"
#include "framework/qt/CDialog.h"

class QComboBox;
class QKeyEvent;
class QListView;
class QListWidget;
class QMouseEvent;
class HDEVICE_COMMAND_HANDLER;

class CCommandCenterDlg : public CDialog {
public:
    enum : int {
        IDC_OPEN_LIST = 1110,
        IDC_LIST_HELP = 1154,
        IDC_SEND_COMMAND = 1051,
        IDC_COMMAND_LABEL = 1059,
        IDC_DISPLAY_ALL = 1075,
        IDC_FIRMWARE_REV = 1077,
        IDC_SETTING_RANGES = 1078,
        IDC_COMMAND_BARCODE = 1080,
        IDC_CLONE_BARCODE = 1081,
        IDC_COMMAND = 1053,
        IDC_SEND_NON_MENU = 1099,
        IDC_SEND_RAW = 1114,
        IDC_SUB_DEVICE_LABEL = 1179,
        IDC_SUB_DEVICE = 1180,
        IDC_SCRIPT = 1195,
        IDC_LOAD = 1191,
        IDC_SEND_ALL = 1194,
        IDC_SCRIPT_SEND = 1197,
        IDC_AUTO_SAVE = 1196,
        IDC_INSERT = 1198,
        IDC_DELETE = 1204,
        IDC_UP = 1205,
        IDC_DOWN = 1206,
        IDC_SAVE = 1207,
        IDC_RELOAD = 1209,
        IDC_EDIT_GROUP = 1224,
        IDC_TOP = 1219,
        IDC_ABOVE = 1220,
        IDC_REPLACE = 1221,
        IDC_BELOW = 1222,
        IDC_BOTTOM = 1223,
        IDC_SAVE_AS = 1225,
        IDC_SCRIPT_FILE = 1211,
        IDC_COPY_TO_COMMAND = 1226,
        IDC_FOLDER = 1227,
        IDC_CHANGE_FOLDER = 1228,
        IDC_SHRINK = 1229,
        IDC_SCRIPT_SEND_NON_MENU = 1199,
    };
    // Shrink and Expand move the right edge by 463 pixels of the dialog's own
    // font (base units 6 x 13): 309 dialog units, just the list panel.
    static constexpr int kPanelUnits = 309;
    static constexpr int kPanelLeftUnits = 123;  // the list panel lies right of it
    static constexpr int kMaxCommand = 2000;
    static constexpr const char* kLoadFirst = "Load commands from file first.";
    static constexpr const char* kEndOfList = "End of the List. Move to the first item.";
    static constexpr const char* kCannotSave = "Cannot save the script in the file you chose!";
    static constexpr const char* kFileFilter =
        "Text Files (*.txt)|*.txt|Script Files (*.scr)|*.scr|All Files (*.*)|*.*||";
    static constexpr int kSymbolBuffer = 4000;
    static constexpr const char* kNoSettings = "Failed to retrieve settings from the device";
    // Display All Settings whose answer did not arrive whole: the device went
    // away in the middle of it, or it stopped (or ESC stopped it) before its end.
    static constexpr const char* kSettingsLost =
        "The device was lost during Display All Settings: its settings are incomplete and are not shown.";
    static constexpr const char* kSettingsCut =
        "The device's settings stopped before their end: they are incomplete and are not shown.";
    // The wait for the whole answer, which grows while it arrives.
    static constexpr DWORD kAllSettingsMs = 5000;
    // The auto-save folder at every creation: "SnapImages" in the user's pictures folder.
    static CString DefaultAutoSaveFolder();

    // Creates the modeless window.
    explicit CCommandCenterDlg(QWidget* parent = nullptr);
    ~CCommandCenterDlg() override;

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnOK() override {}
    // The close box: the history and position are stored, the window hidden.
    void OnCancel() override;

    // Fills the command box; nothing is sent.
    void SetCommandText(const CString& text);
    void HideSubDevice();
    // The selected sub-device's address (none for the first entry) to the
    // command handler, which prefixes commands to a scanner it knows with it.
    void OnSubDeviceChange();
    // The window is there and shown (the user has not closed it).
    bool IsWindowOpen() const;

    void OnSendCommand();
    void OnSendNonMenu();
    void OnSendRaw();
    void OnDisplayAllSettings();
    void OnDisplaySettingRanges();
    void OnDisplayFirmwareRev();
    void OnBuildCommandBarCode();
    void OnBuildCloneBarCode();
    // Appends "." to text unless it ends in "." or "!", then shows its Aztec symbol.
    void BuildAztecSymbol(CString& text);
    void OnLoad();
    void OnReload();
    void OnSave();
    void OnSaveAs();
    BOOL ReadScriptFile(const CString& path);
    BOOL WriteScriptFile(const CString& path);
    void OnScriptSendCommand();
    void OnScriptDblClk();
    void OnScriptSendNonMenu();
    void OnSendAll();
    void OnInsert();
    void OnDelete();
    void OnUp();
    void OnDown();
    void OnCopyToCommand();
    void OnShrink();
    void OnChangeFolder();
    void OnHelp();

    // List mode (CommandCenterListMode.cpp). Switches the command box between
    // drop-down and always-open list, storing position and history first.
    void OnOpenList();
    bool IsListMode() const { return m_bListMode; }
    QListView* OpenList() const { return m_pOpenList; }
    // The list-mode box's entry under a screen point: -2 outside the box,
    // below 1 in the edit field (-1 there when it is no taller than an item),
    // else the entry's index, which may lie past the last entry.
    int ListHitTest(const QPoint& screen) const;
    // The same over the box's rectangle (right and bottom exclusive), the
    // item and edit-field heights and the list's top index.
    static int ListHitTest(const QPoint& p, const QRect& box, int itemHeight, int editHeight, int topIndex);
    // Main-window accelerators while the dialog has the focus, and the
    // list-mode Delete key.
    bool PreTranslateMessage(QEvent* event) override;

    // The history and position into the settings.
    void StoreSettings();
    // The stored history's length: 15, or 50 with the open list enabled.
    int StoredHistoryLength() const;

    // Controls into members, and back.
    void ReadControls();
    void RefreshControls();

    QComboBox* CommandBox() const;
    QListWidget* ScriptList() const;
    const CCommandList& List() const { return m_list; }
    bool IsShrunk() const { return m_bShrunk; }
    // The list panel's width in this dialog's pixels.
    int PanelWidth() const;
    // The narrowest the window gets: its whole title in the bold face of title
    // bars, with room for the title bar's icon and buttons.
    int TitleWidth() const;

    CString m_strCommand;
    int m_nInsertMode = 0;
    CString m_strScriptFile;
    CString m_strAutoSaveFolder;
    int m_nLeft = 0;
    int m_nTop = 0;
    BOOL m_bAutoSave = TRUE;

protected:
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HDEVICE_COMMAND_HANDLER* Handler() const;
    // The command box's text sent one of three ways, with the history updated.
    enum class SendKind { Menu, NonMenu, Raw };
    void SendFromBox(SendKind kind);
    // The command box's text as it is sent that way, entered in the history;
    // empty when there is nothing to send.
    CString TakeCommand(SendKind kind);
    void UpdateHistory(const CString& text);
    void ShowList();
    // The save prompt; false on cancel.
    bool PromptForList(CString& path, bool open);
    bool NeedsList();

    // List mode's parts.
    void SetListMode(bool on);
    void PlaceOpenList();
    QRect ListBoxScreenRect() const;
    int ListTopIndex() const;
    void SetListTopIndex(int top);
    // The mouse over the open list; true when the event was replaced.
    bool ListModeMouse(QMouseEvent* event);
    void ListModeDeleteKey(bool down);
    // A main-window accelerator: its command to the dialog's route, or for
    // Stop Reader to the main window's; true when the key is used up.
    bool RouteAccelerator(QKeyEvent* event);

    CCommandList m_list;
    bool m_bShrunk = false;
    int m_nExpandedWidth = 0;                      // the width before the last Shrink
    std::vector<QPointer<QWidget>> m_hiddenPanel;  // the panel's controls that Shrink hid
    bool m_bRefreshing = false;
    bool m_bListMode = false;
    QListView* m_pOpenList = nullptr;
    // Drag and delete state of list mode: entry indexes, -1 when idle.
    int m_nDragSource = -1;
    int m_nDeleteIndex = -1;
    bool m_bLastReleaseInBox = false;
    // The key press last pre-translated, and where.
    const QEvent* m_pLastKey = nullptr;
    QPointer<QWidget> m_pLastKeyTarget;
};
