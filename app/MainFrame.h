#pragma once
// The program's MDI frame window: menus, accelerators, toolbar and status bar
// built from the resource tables, the update rules of every item, the two
// messages of the serial link, the hot-plug watcher, and the commands of the
// File, Edit, Device, View and Tools menus. The windows of other parts
// (image documents) come with those parts: their items are present, with
// their update rules, but stay disabled until their handlers exist.
//
// Sources: MainFrame.cpp (creation, close, messages), MainFrameMenus.cpp (the
// widgets from the resources), MainFrameCommands.cpp (the message map and the
// handlers), MainFrameUpdate.cpp (the update rules), MainFrameDevice.cpp (the
// serial link's messages, hot-plug and Auto Baud Detect), DeviceMenuCommands.cpp
// (the Device menu's commands).
#include <QMdiSubWindow>
#include <array>
#include <map>
#include <memory>

#include "C_MFX/CaptionPainter.h"
#include "C_MFX/CoolMenuManager.h"
#include "C_MFX/MfxToolBar.h"
#include "C_MFX/PalMsgHandler.h"
#include "framework/CString.h"
#include "framework/Types.h"
#include "framework/qt/MDIFrameWnd.h"
#include "resources/ResourceIds.h"

class CDevice;
class CDeviceWatcher;
class HDEVICE_COMMAND_HANDLER;
class CImgView;
class QShortcut;

// Everything the update rules read, gathered in one place from the
// application object, its device and the profile. The rules never talk to
// the device: the device's answers here are the command handler's cached ones.
struct MainFrameValues {
    bool portOpen = false;
    bool deviceExists = false;
    bool imageShip = false;
    bool matrixCommands = false;
    bool captureArmed = false;
    bool previewMode = false;
    CString portSettings;  // the open port's settings text
    int resolution = 1;
    int dumpLeft = 0;
    int bits = 8;
    bool useAimer = true;
    // The imager's largest picture, learnt at connection.
    int maxImageWidth = 0;
    int maxImageHeight = 0;
    int advancedUserPrivileges = 0;
    int tabrineScriptDeveloper = 0;
    int mainScriptDeveloper = 0;
    CString setmasterExe;
    CString legacySetmasterExe;
    CString codewellExe;
    CString decoderRevision;  // empty without the decoder library
};

class CMainFrame : public CMDIFrameWnd {
public:
    static constexpr const char* kToolbarTitle = "Orvane Toolbar";
    static constexpr int kCodewellButton = 24;  // toolbar entries, counted from 0
    static constexpr int kDecodeImageButton = 25;
    // The frame's own list of buttons, used only when there is no toolbar resource.
    static constexpr std::array<UINT, 26> kToolbarButtons = {orv::res::ID_FILE_OPEN,
                                                             orv::res::ID_FILE_SAVE,
                                                             orv::res::ID_FILE_PRINT,
                                                             orv::res::ID_APP_ABOUT,
                                                             0,
                                                             orv::res::ID_ZOOM_IN,
                                                             orv::res::ID_ZOOM_OUT,
                                                             0,
                                                             orv::res::ID_BLACK_WHITE_IMAGE,
                                                             orv::res::ID_GRAY_SCALE_IMAGE,
                                                             0,
                                                             orv::res::ID_FULL_RESOLUTION,
                                                             orv::res::ID_HALF_RESOLUTION,
                                                             orv::res::ID_QUARTER_RESOLUTION,
                                                             0,
                                                             orv::res::ID_SNAPSHOT,
                                                             orv::res::ID_CANCEL_SNAPSHOT,
                                                             orv::res::ID_USE_AIMER,
                                                             orv::res::ID_PREVIEW_MODE,
                                                             0,
                                                             orv::res::ID_LOAD_FIRMWARE_ROM,
                                                             orv::res::ID_REPORT_FIRMWARE_REVISION,
                                                             0,
                                                             orv::res::ID_SETMASTER,
                                                             orv::res::ID_CODEWELL,
                                                             orv::res::ID_DECODE_IMAGE};

    CMainFrame();
    ~CMainFrame() override;

    // The frame's creation from frame resource resourceId: menu, accelerators,
    // toolbar, status bar and the hot-plug watcher. False when the toolbar or
    // the status bar cannot be made.
    BOOL LoadFrame(UINT resourceId = orv::res::IDR_MAINFRAME);

    // Shows menu resourceId (2 for the frame, 3 to 5 for the documents) in the
    // menu bar; the frame builds each menu once and keeps it.
    bool ShowMenu(UINT resourceId);
    UINT ShownMenu() const { return m_nShownMenu; }
    QMenu* FindPopup(UINT resourceId, const char* title) const;

    // Device > Auto Baud Detect (F10): the connect loop with its Retry/Cancel
    // question, then "mnubep1!" to the device.
    void OnAutoBaudDetect();
    // The connection after a firmware load: first at deviceLine, the line the
    // device had before the load (a device that kept it is found at once, and
    // what it sends goes on reaching the scan window, also what falls on the
    // check, which is then asked again), then Auto Baud Detect's search, whose
    // status texts say that scan data is not read meanwhile. Device input that
    // reached no window is said after the connection's text, and when: from
    // unreadBefore to unreadAfterLoad (readings of CCaptureApp::InputNotRead as
    // the load began and ended) during the load, after it while the device was
    // looked for.
    void ReconnectAfterLoad(const CString& deviceLine, unsigned long long unreadBefore,
                            unsigned long long unreadAfterLoad);
    static constexpr const char* kLoadingScanDataNotRead =
        "Loading firmware - scan data is not read until the load is over";
    static constexpr const char* kScanDataNotRead = " - scan data is not read until the device is found";
    static constexpr const char* kLoadScanDataLost = " - scan data that arrived during the load was not read";
    static constexpr const char* kSearchScanDataLost =
        " - scan data that arrived while the device was looked for was not read";
    static constexpr const char* kLoadAndSearchScanDataLost =
        " - scan data that arrived during the load and while the device was looked for was not read";
    static constexpr const char* kLoadScanDataLostAlone = "Scan data that arrived during the load was not read";

    // The routes' end points (the message map).
    bool OnCmdMsg(UINT id) override;
    bool OnUpdateCmdUI(CCmdUI* cmdUI) override;
    bool HasCommandHandler(UINT id) const override;
    // The idle pass also keeps the hot-plug watcher on the port's device.
    void OnIdleUpdate() override;

    CMfxToolBar* ToolBar() const { return m_wndToolBar; }
    CCaptionPainter& CaptionPainter() { return m_captionPainter; }
    CDeviceWatcher* DeviceWatcher() const { return m_pDeviceWatcher.get(); }

    // Members read and set by other parts of the shell.
    int m_nFrameBuffer = 0;
    CImgView* m_pCurrentView = nullptr;  // not owned; the image view sets and clears it
    bool m_bBootModeItemPresent = true;
    bool m_bCustomerDefaultItemPresent = true;

protected:
    // What the rules read; tests put their own values in.
    virtual MainFrameValues ReadValues() const;

    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // Files dropped from a file manager open as File > Open opens them.
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

    // WM_SERCOMM_DATA and WM_DEVICE_DETECTED.
    LRESULT OnSerCommData();
    LRESULT OnDeviceDetected();

private:
    struct MessageMapEntry;
    // Auto Baud Detect's loop; notice, when given, follows each rate's status text.
    // A port kept for its device's return is left to it, or with awaitReturn
    // the Retry/Cancel question waits for it.
    void SearchForDevice(const char* notice, bool awaitReturn);
    // The failed connection's Retry/Cancel question: true for Retry.
    bool AskToRetryConnecting();
    // The command handler's cached answers (MainFrameDevice.cpp).
    static void ReadDeviceAnswers(CDevice* device, MainFrameValues* values);
    static const MessageMapEntry* FindEntry(UINT id);

    // Creation steps.
    std::vector<QMenu*> BuildMenu(UINT resourceId);
    void CreateAccelerators(UINT resourceId);
    bool CreateToolBar(UINT resourceId, const MainFrameValues& values);
    bool CreateStatusBar();
    QAction* PrepareAction(UINT id);
    // The active document's menu, or the frame's own when no document window is active.
    void FollowActiveChild(QMdiSubWindow* child);

    // Handlers (MainFrameCommands.cpp).
    void OnFileOpen();
    void OnOpenCommPort();
    void OnPreferences();
    void OnAdvancedPreferences();
    void OnCloseAllWindows();
    // The clipboard's picture in a new bitmap window under a fresh temporary name.
    void OnPasteImage();
    void OnStopReader();
    void OnSelectAll();
    void OnResolution(UINT id);
    void OnBits(UINT id);
    void OnUseAimer();
    void OnFrameBuffer(UINT id);
    void OnSetmaster();
    void OnCodewell();
    // Tools > Tabrine Developer (mode 0) and Main Script Developer (mode 1).
    void OnScriptDeveloper(UINT id);

    // The Device menu (DeviceMenuCommands.cpp).
    void OnHoldPower();
    void OnRemovePowerHold();
    void OnImageRegion(UINT id);
    void OnSnapshot();
    void OnCancelSnapshot();
    void OnTrigger(UINT id);
    void OnPreviewMode();
    void OnLoadFirmware(UINT id);
    void OnReportFirmwareRevision();
    void OnDownloadBootCode();
    void OnSendImage();
    void OnForceBootMode();
    void OnCustomerDefault();
    void OnWriteFlashImage();
    void OnReadFlashImage();
    // The command handler of the device on the open port; with no port open,
    // "No Device Connected" and null. Null too while a connection runs.
    HDEVICE_COMMAND_HANDLER* ConnectedHandler();

    // Update rules (MainFrameUpdate.cpp); values are read once per rule.
    void UpdateRule(CCmdUI* ui, const MainFrameValues& v);
    void RemoveAdvancedItem(CCmdUI* ui, const MainFrameValues& v, bool* presenceFlag);
    void UpdatePane(CCmdUI* ui, const MainFrameValues& v);
    // Preview needs image shipping and the matrix commands: without them it is off.
    void SwitchPreviewOff();

    // The window chrome: palette realisation passed on to the views, the
    // toolbar, menus with the toolbar's pictures and shortcut texts, and the
    // caption with the active document's title.
    CPalMsgHandler m_palHandler;
    CMfxToolBar* m_wndToolBar = nullptr;  // a child widget of the frame
    CCoolMenuManager m_coolMenus;
    CCaptionPainter m_captionPainter;
    std::map<UINT, std::vector<QMenu*>> m_popups;  // each menu resource's top-level popups, built once
    UINT m_nShownMenu = 0;
    std::unique_ptr<CDeviceWatcher> m_pDeviceWatcher;
};
