#pragma once
// The script developer window: a modeless workbench for programs in the Korvo
// device script language. It compiles the source box with the script library,
// shows the listing or the compiler's error, runs the compiled image on the
// sample data with the library's processor (the run and its delays block the
// window), keeps sources (".KO") and images (".KOX") in files, and drives the
// device's script engine (DeviceScriptCommands.cpp).
//
// Mode 1 is the "Main Script Developer", mode 0 the "Tabrine Developer": they
// differ only in the device commands they send and the caption. Exit, ESC and
// the close box destroy the window (it hides and stores its place); the object
// stays with its owner.
//
// Save To Symbol and Program Active render symbols, which this window does not
// do yet: their buttons stay disabled.
#include <QPointer>

#include "framework/CString.h"
#include "framework/qt/CDialog.h"
#include "strings/HString.h"
#include "workbench/RichEditCtrl.h"

class CDevice;
class HDEVICE_COMMAND_HANDLER;
class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QMoveEvent;

class CScriptDeveloperDlg : public CDialog {
public:
    enum : int {
        IDC_SAMPLE_LABEL = 1119,
        IDC_SAMPLE = 1118,
        IDC_HOST_COMMAND = 1129,
        IDC_HOST_DATA = 1144,
        IDC_RESULT_LABEL = 1120,
        IDC_RESULT = 1121,
        IDC_COMPRESSION = 1137,
        IDC_FLASH_DISK_VERSION = 1140,
        IDC_COMPILER_VERSION = 1141,
        IDC_LISTING = 1117,
        IDC_SOURCE = 1116,
        IDC_CURSOR_STATUS = 1151,
        IDC_STATUS_SPARE = 1152,
        IDC_LOAD_SOURCE = 1122,
        IDC_SAVE_SOURCE = 1123,
        IDC_SAVE_BINARY = 1128,
        IDC_SAVE_TO_SYMBOL = 1155,
        IDC_PROGRAM_ACTIVE = 1157,
        IDC_SAVE_TO_AZTEC = 1156,
        IDC_LOAD_FROM_DEVICE = 1124,
        IDC_SAVE_TO_DEVICE = 1125,
        IDC_DIRECTORY = 1134,
        IDC_REMOVE = 1135,
        IDC_LOAD_AND_RUN = 1133,
        IDC_TERMINATE = 1136,
        IDC_HOST_DATA_BUTTON = 1145,
        IDC_HOST_COMMAND_BUTTON = 1130,
        IDC_ERRORS = 1138,
        IDC_TEST = 1115,
        IDC_TEST_FROM_FILE = 1146,
        IDC_VIEW_BINARY = 1126,
        IDC_VIEW_TEXT = 1127,
    };
    static constexpr int kSourceLimit = 131072;
    static constexpr int kSourceGrowth = 65536;
    static constexpr int kListingRoom = 2048;
    static constexpr int kResultTextSize = 160;
    static constexpr int kStoreProtocol = 5;  // block transfer with compression method 6
    static constexpr const char* kCompilerError = "Compiler error>\r\n";
    static constexpr const char* kFlashDiskVersion = "V1.1";
    static constexpr const char* kSampleSourceId = "9]Z9";

    // Creates and shows the modeless window at once. device: the device object
    // whose engine the device commands drive (none: they find no device).
    CScriptDeveloperDlg(int mode, QWidget* parent = nullptr, CDevice* device = nullptr);
    ~CScriptDeveloperDlg() override;

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnOK() override {}
    void OnCancel() override;
    bool PreTranslateMessage(QEvent* event) override;

    // Compiles source: on success the image; always the listing; on failure the
    // error text ("Compiler error>" and the compiler's message).
    bool CompileSource(const CString& source, HSTRING* image, HSTRING* listing, HSTRING* error);
    // The listing into the listing box, its limit raised first when needed.
    void ShowListing(const HSTRING& listing);

    // Buttons.
    void OnTest();
    void OnTestFromFile();
    void OnLoadSource();
    void OnSaveSource();
    void OnSaveBinary();
    void OnViewBinary();
    void OnViewText();
    void OnSourceRequestResize();
    // The device's script engine (DeviceScriptCommands.cpp).
    void QueryErrorState();
    void OnErrorsOnOff();
    void OnDirectory();
    void OnTerminate();
    void OnLoadFromDevice();
    void OnRemove();
    void OnSaveToDevice();
    void OnHostCommand();
    void OnHostData();
    void OnLoadAndRun();
    // Symbols of device commands (ScriptDeveloperSymbols.cpp).
    void OnProgramActive();
    void OnSaveToSymbol();

    // The window is there (the user has not closed it).
    bool IsWindowOpen() const { return IsCreated() && !m_bDestroyed; }
    int Mode() const { return m_nMode; }
    void UpdateCursorStatus();

    int m_nMode;
    bool m_bErrorsOn = false;
    QAbstractButton* m_btnErrors = nullptr;
    QLineEdit* m_editCursorStatus = nullptr;
    CRichEditCtrl m_editHostData;
    QLineEdit* m_editCompilerVersion = nullptr;
    QLineEdit* m_editFlashDiskVersion = nullptr;
    QCheckBox* m_checkCompression = nullptr;
    CRichEditCtrl m_editHostCommand;
    QAbstractButton* m_btnViewText = nullptr;
    QAbstractButton* m_btnViewBinary = nullptr;
    CRichEditCtrl m_editListing;
    CRichEditCtrl m_editResult;
    CRichEditCtrl m_editSource;
    CRichEditCtrl m_editSample;
    int m_nLeft = 0;
    int m_nTop = 0;
    QWidget* m_pOwner;

protected:
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DoDataExchange();
    void OnDestroy();
    HDEVICE_COMMAND_HANDLER* Handler() const;
    // The parent of the modal dialogs.
    QWidget* ModalParent();
    // Runs image on the sample data with the test callbacks writing to the Result box.
    void RunOnSample(const HSTRING& image);
    // Compiles the source box for a command; on failure the error and the
    // listing are shown and false returned, on success the listing.
    bool CompileForCommand(HSTRING& image);
    // A direct frame out on the port, and the reply read back into the Result box.
    void SendDirectFrame(const HSTRING& frame, unsigned replyBytes, unsigned replyMs);
    // The program list of a list command into list; false, with the failure
    // shown, when there is none.
    bool FetchProgramList(const char* command, CString& list);
    CString PromptScriptFile(bool open, const char* defaultExt, const char* filter);

    CDevice* m_pDevice;
    bool m_bDestroyed = false;
    // The key press last pre-translated, and its control: a key a control
    // leaves unhandled reaches the dialog a second time.
    const QEvent* m_pLastKey = nullptr;
    QPointer<QWidget> m_pKeyTarget;
};
