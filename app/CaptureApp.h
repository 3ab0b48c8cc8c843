#pragma once
// The application object: the one CCaptureApp of the program, made in main
// right after the QApplication. It owns the serial port and the device object,
// holds the user's settings in memory, starts up (InitInstance: settings,
// device object, device data file, decoder library, main frame, document
// templates, the connection with its Retry/Cancel prompt) and shuts down
// (ExitInstance). Other parts of the shell reach it through AfxGetApp() and
// read its members directly.
//
// The App Paths of the program and its siblings are entries of the profile,
// section "App Paths": "<key name>/Default" and "<key name>/Path" (the key's
// default value and its "Path" value). A sibling with no entry is looked for on
// PATH; the program's own folder, with no entry, is the running program's folder.
#include <QMainWindow>
#include <QPointer>

#include <map>
#include <memory>

#include "app/CmdLineApp.h"
#include "app/CommandCenterDlg.h"
#include "devcomm/Callbacks.h"
#include "device/port/SerComm.h"
#include "framework/CRect.h"
#include "framework/CString.h"
#include "framework/Types.h"
#include "framework/qt/CmdTarget.h"
#include "imageview/ImageDocHost.h"
#include "outside/imgread32/ImgRead32.h"

class CDevice;
class CDibDoc;
class CSplashDlg;
class CDialog;
class CDocTemplate;
class CDocument;
class HDEVICE_COMMAND_HANDLER;
class CVendorSettings;
class QTimer;
class QWidget;

// The application is also the last target of the frame's command route: the
// View toggles of the scan data window and the Command Center are its own. It
// is the image documents' host (the decoder binding, the scan data window,
// the file prompt) from its construction on.
class CCaptureApp : public CCmdLineApp,
                    public HREADER_MESSAGE_SINK,
                    public HCODE_TRANSFER_SINK,
                    public CCmdTarget,
                    public CImageDocHost {
public:
    static constexpr const char* kDecoderLibrary = "libimgread32.so";
    static constexpr const char* kDeviceDataFileMissing =
        "Unable to Locate Device Data File.  Please Contact Program Vendor.";
    static constexpr const char* kConnectFailed = "Failed to Connect to Device.\r\nPull the trigger once and retry.";
    static constexpr const char* kScanWindowTitle = "Serial Scan Data Window";
    static constexpr const char* kSettings = "Settings";
    static constexpr const char* kAppPaths = "App Paths";
    static constexpr const char* kCorruptImage = "Corrupt image";
    static constexpr const char* kCorruptJpeg = "Corrupt JPEG image";
    static constexpr const char* kImageWarning = "%s parameter %s was invalid; otherwise, image is OK";
    static constexpr const char* kJpegUploadTitle = "Uploading JPEG image from the device...";
    static constexpr const char* kPushedJpegFile = "temp.jpg";
    static constexpr int kRecentFiles = 8;
    // How often the way out after a signal looks whether it may go on.
    static constexpr int kSignalEndStepMs = 50;
    // The device's answer to Connect.
    enum ConnectResult { kConnectFailedResult = 0, kConnectEscaped = 1, kConnectFound = 2 };

    // Reads the vendor settings file at once; starts nothing else.
    CCaptureApp();
    ~CCaptureApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    // The main window is closing (File > Exit, its close box): the monitor
    // stops posting to it, the Command Center closes with it, and the event
    // loop ends, so that ExitInstance runs whatever other window is open.
    void OnMainFrameClosed();
    // A signal that ends the session (ExitSignals.h): what is under way stops
    // as ESC stops it, an open question or file dialog is closed as its close
    // box closes it, and once the event loop is back at its top the main
    // window closes as File > Exit closes it. Later signals change nothing.
    void EndOnSignal();

    // --- Unsolicited input and the scan data window (CaptureAppInput.cpp) ---
    // The parser of unsolicited input, run on WM_SERCOMM_DATA: nothing while
    // the port is closed, a parse is under way or the device library is busy
    // (its activity code not 0); else it reads what waits, hands recognised
    // sequences to their receivers and echoes the rest to the scan data
    // window, then re-arms the monitor and clears m_bParsingInput, whatever
    // happened in between. The length of the last piece echoed.
    int ProcessSerialInput();
    // The same for what the device goes on sending after an exchange that did not
    // wait for its answers: parsed until the line has been quiet for quietMs (at
    // most a few seconds), so that no exchange started next takes part of it.
    void ParseInputUntilQuiet(unsigned quietMs);
    // Device input an exchange read and did not take as its answer: parsed as
    // if it had been read from the port, ahead of what waits there.
    void ParseReceivedInput(const CString& bytes);
    // Appends text to the scan data window; dropped while there is none.
    void AppendScanText(const CString& text) override;
    // The device's own bytes in the scan data window, as the parser echoes
    // them: control characters spelled out while "Expand Control Chars" is on.
    void AppendDeviceText(const CString& bytes);
    // The scan data window's template (resource 5), made once into m_pScanTemplate.
    CDocTemplate* ScanDataTemplate();
    // The scan data document, opened hidden, titled and shown as its frame
    // last was; null when it cannot be made.
    CDocument* OpenScanDataWindow();
    // The command handler whose dispatcher takes the tagged commands the
    // device starts and whose readers take pushed images; null without one.
    virtual HDEVICE_COMMAND_HANDLER* InputCommandHandler();
    // --- end of unsolicited input ---

    // --- Pictures the device pushes without a tagged command (CaptureAppPushes.cpp) ---
    // After "]!!)" type "bT(": the 28 header characters, then the picture in
    // the type's coding (0 packed bits, 1 run lengths, 8 TDX nibble code),
    // shown in a TDX window (8) or a bitmap window with the header's origin
    // and step. FALSE only for another type. A header or picture that does
    // not come whole shows nothing and says so in the status bar.
    BOOL ReceiveRawImagePush(int type);
    // After FF D8 FF E0: the rest of the JPEG file up to the chunk with the
    // device's "IMGSHP" trailer, written to "temp.jpg" in the program's folder
    // and shown in a bitmap window. A stream without its end-of-image marker
    // is no picture ("Corrupt JPEG image"). ESC or the progress window's
    // Cancel ends a stream that never brings its trailer. Always TRUE.
    BOOL ReceiveJpegPush();
    // The bitmap document (TDX: the TDX document) that a received picture goes
    // into, titled after a fresh temporary file with extension: the first of
    // the template's documents when reuse is asked and there is one, else a new
    // one in its own window. Null when none can be made.
    CDibDoc* ReceivedImageDocument(bool tdx, bool reuse, const CString& extension);
    // Whether the document's window shows a picture yet (a new window does not).
    static bool ShowsPicture(CDibDoc* document);
    // A received picture in a window of its own: zoomed up when it is small.
    static void ZoomUpFreshPicture(CDibDoc* document);
    // A received picture goes into the first open window of its kind.
    bool ReuseImageWindow(bool evenWithNewWindow) const;
    // A word for the user in the main window's status bar: a failure, which
    // gives way to the idle text once a later picture arrives whole.
    void ShowStatusText(const CString& text);
    void PictureArrivedWhole();
    CString m_strFailureStatus;
    // --- end of pushed pictures ---

    // --- What the device library hands over (CaptureAppCallbacks.cpp) ---
    // A shipped or pushed image: shown in a bitmap window with the image as it
    // came, and auto-saved when the Command Center asks for it.
    void ImageReceived(int* status, std::span<char> text, HTAG_IMAGE_SHIP* command) override;
    // The decode result written into the scan data window; acknowledged with
    // DECACK when the device asks (HOSTACK).
    void DecodeResultReceived(int* status, std::span<char> text, HTAG_DECODE_RESULT* command) override;
    // The whole framed command written to a ".FMG" file the user names.
    void FlashImageReceived(int* status, std::span<char> text, HTAG_CODE_IMAGE* command) override;
    // Bytes of device input that reached no window since start-up: what the
    // port threw away and what the library's reader recognised as nothing. Two
    // readings tell whether anything the device sent in between went unread.
    unsigned long long InputNotRead() const;
    // Saves the document as the next "Image_NNNN.<extension>" of the Command
    // Center's folder, made when missing, never over a file that is there. A
    // folder that takes no picture is reported once, until a save succeeds.
    void AutoSaveImage(CDibDoc* document, const CString& extension);
    // --- end of the library's callbacks ---

    // The steps of start-up that stand on their own (InitInstance runs them in order).
    // The App Paths of the program and its two siblings.
    void ReadAppPaths();
    // The device object and the port, wired from the settings.
    void CreateDevice();
    // The devices the settings name for port numbers ("Com<n>Device"), by number.
    std::map<int, CString> ReadPortDevices() const;
    // The product table from m_strInstallDir + the vendor "DeviceFile".
    BOOL LoadDeviceDataFile();
    // The product families from "QZCompat.dat" beside the device data file, so
    // that equivalent base numbers count as compatible. Without the file only
    // equal base numbers are; a file that is there but cannot be read says so.
    BOOL LoadCompatibilityFile();
    // The document templates, in this order: bitmap documents (resource 3) and
    // TDX documents (4) in image windows, then the scan data window (5).
    void RegisterDocTemplates();
    // Loads the decoder library by name (the program's folder first) and binds
    // its entry points; when it does not load, everything stays null or empty.
    void LoadDecoderLibrary();
    // The same for a library named by path.
    void LoadDecoderLibrary(const CString& path);
    void FreeDecoderLibrary();
    // The settings table, read into the members in its order.
    void ReadSettings();
    // The connect loop: open the port at the last rate and, unless automatic
    // detection is off, detect and identify the device, asking Retry/Cancel on
    // failure. The last Connect result (or -1 when it was not run).
    int ConnectLoop();
    // The Retry/Cancel question after a failed connection: why the port was
    // refused when it was (not there, not the user's to open, held by another
    // program), else the trigger advice for a device that did not answer.
    CString ConnectFailedText() const;
    // After a connection: the device's menu beep back on ("mnubep1!"), its
    // answer taken here and not looked at. A scan the device sends meanwhile
    // reaches the scan data window.
    void RestoreMenuBeep();

    // The demonstration screens (DemoScreens.cpp): called by the parser of
    // unsolicited input right after it recognised a screen's prefix; each reads
    // the rest of the message from the port and shows it in its screen.
    void ShowTransportDemo();
    void ShowMedicalDemo();
    void ShowManufacturingDemo();
    void ShowShipmentDemo();
    // Destroys every demonstration screen that still has a window, except keep;
    // with keep null also those whose window the user closed.
    void CloseDemoScreens(CDialog* keep);

    // Application commands (CaptureAppCommands.cpp).
    void OnFileOpen();
    // Every open of a file the user named (File > Open, the recent-file list,
    // the command line, a drop, a hand-over): a JPEG name (".jpg" or ".jpeg" at
    // its end, in any case, as the program saves them) in a viewer of its own
    // unless that file is already open as a document, any other as a document.
    BOOL OpenChosenFile(const CString& name) override;
    // A file a later program handed over: the main window comes to the front
    // and the file opens as File > Open opens it.
    void OpenHandedFile(const CString& path);
    // Help > About: the About form of the splash window, modal.
    void OnAppAbout();
    // Help > Help Topics and F1: the user guide's contents page in the
    // desktop's browser (HelpTopics.cpp); a missing guide says so.
    void OnHelpTopics();
    // View > Scan Data Window: the scan window shown or hidden; checked while shown.
    void OnViewScanData();
    void OnUpdateViewScanData(CCmdUI* ui);
    // View > Serial Command Window: the Command Center made or destroyed, the
    // choice stored in "ViewSerialCmdWindow"; checked while it is wanted.
    void OnViewCommandCenter();
    void OnUpdateViewCommandCenter(CCmdUI* ui);
    // A new Command Center over parent (none: a window of its own).
    void OpenCommandCenter(QWidget* parent);
    bool OnCmdMsg(UINT id) override;
    bool OnUpdateCmdUI(CCmdUI* ui) override;
    bool HasCommandHandler(UINT id) const override;

    // The image documents' host.
    QzDecodeFn DecoderDecode() const override { return m_pfnQzDecode; }
    QzGetDecodeTimeFn DecoderDecodeTime() const override { return m_pfnQzGetDecodeTime; }
    CString DecoderRevisionText() const override { return m_strDecoderRevision; }
    BOOL PromptForFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openDialog,
                           CDocTemplate* docTemplate) override;
    void SetCurrentImageView(CImgView* view) override;
    void SetCommandCenterText(const CString& text) override;
    CImageDevice* ImagingDevice() const override;

    // While the device object runs a connection, a presence check or a
    // revision report, its waits pump messages: no other device command may
    // start then, and the parser of unsolicited input must not take the bytes.
    bool DeviceIsBusy() const;

    // Deletes the object of a modeless window the user closed (its window is
    // gone or hidden) and clears the pointer, so a new one can be made. True
    // when the pointer is still set (the window is open).
    static bool ReleaseClosedWindow(CDialog*& window);

    // The main window made at start-up.
    QMainWindow* GetMainFrame() const { return m_pMainFrame; }

    // --- The splash and About windows (CaptureAppSplash.cpp) ---
    // The splash's picture file (the install folder and the vendor's
    // "SplashScreen"; empty without one) and text area.
    CString SplashPicturePath() const;
    static CRect SplashTextArea();
    // The owner line of both windows: the program's name and the vendor's company.
    CString OwnerLine() const;
    // The splash window object with its texts, not yet shown.
    void PrepareSplash();
    // Shows the prepared splash for 30 seconds over the start-up.
    void ShowSplash();
    // Closes the splash (when it is still there), waits until it has gone and
    // deletes it.
    void CloseSplash();
    // The splash while start-up runs; null after it.
    CSplashDlg* Splash() const { return m_pSplash.get(); }
    // --- end of the splash ---

    CDevice* m_pDevice = nullptr;
    CSerComm m_serComm;
    int m_nResolution = 1;
    int m_nDumpLeft = 0;
    int m_nDumpTop = 0;
    int m_nDumpRight = 640;
    int m_nDumpBottom = 480;
    int m_nBits = 8;
    BOOL m_bNewWindow = FALSE;
    BOOL m_bDemoModeEnable = TRUE;
    BOOL m_bViewSerialCmdWindow = TRUE;
    BOOL m_bUseAimer = TRUE;
    int m_nReconnectionAction = 1;
    int m_nCodeCompression = 6;
    int m_nPreviewSubsampleRate = 4;
    int m_nPreviewFormat = 6;
    int m_nPreviewJpegQuality = 30;
    CString m_strSetmasterExe;
    CString m_strSetmasterDir;
    CString m_strLegacySetmasterExe;
    CString m_strLegacySetmasterDir;
    CString m_strCodewellExe;
    CString m_strDecoderRevision;
    QzDecodeFn m_pfnQzDecode = nullptr;
    QzGetDecodeTimeFn m_pfnQzGetDecodeTime = nullptr;
    // The modeless windows the application owns.
    CCommandCenterDlg* m_pCommandCenter = nullptr;
    CDialog* m_pTabrineDeveloper = nullptr;
    CDialog* m_pMainDeveloper = nullptr;
    // Owned by the application's template list once added.
    CDocTemplate* m_pTdxTemplate = nullptr;
    CDocTemplate* m_pBitmapTemplate = nullptr;
    CDocTemplate* m_pScanTemplate = nullptr;
    CDialog* m_pTransportDemo = nullptr;
    CDialog* m_pMedicalDemo = nullptr;
    CDialog* m_pManufacturingDemo = nullptr;
    CDialog* m_pShipmentDemo = nullptr;
    // The program's folder with a trailing '/'; empty when unknown.
    CString m_strInstallDir;
    void* m_hDecoderLib = nullptr;
    BYTE m_bParsingInput = FALSE;
    std::unique_ptr<CVendorSettings> m_pVendorSettings;

protected:
    // One detection and identification over the open port: the device's Connect
    // (a ConnectResult); settings receives the settings found.
    virtual int ConnectDevice(CString& settings);

private:
    // Where the connection reports its progress: the status bar of the main frame.
    QWidget* StatusTextWindow() const;

    // One step of EndOnSignal's way out, repeated until the main window closes.
    void EndWhenIdle();

    QPointer<QMainWindow> m_pMainFrame;
    std::unique_ptr<QTimer> m_pSignalEnd;
    std::unique_ptr<CSplashDlg> m_pSplash;
    // The auto-save folder whose refusal the user was last told of.
    CString m_strAutoSaveRefusedFolder;
};

// The one application object, or null.
CCaptureApp* GetCaptureApp();

// The version text of the splash and About windows: "Version " and the user
// revision from the character before its first '.'.
CString GetVersionText();
extern const CString g_strUserRevision;
extern const CString g_strProjectRevision;
