// Start-up of the application object with a temporary profile and data folder:
// the device data file, the settings table, the connect loop and the exit.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMdiArea>

#include "app/VendorSettings.h"
#include "device/object/Device.h"
#include "device/kinds/ImageDevice.h"
#include "framework/BuildVersion.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

using Startup = ShellFixture;

TEST_F(Startup, MissingDeviceDataFileEndsStartUpWithTheVendorMessage)
{
    MessageBoxRecorder boxes;
    EXPECT_FALSE(App().InitInstance());
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_STREQ(boxes.Calls()[0].text, "Unable to Locate Device Data File.  Please Contact Program Vendor.");
    EXPECT_EQ(boxes.Calls()[0].type, MB_OK);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);  // nothing of the window side was made
    EXPECT_EQ(App().connectCalls, 0);
    App().ExitInstance();
}

TEST_F(Startup, SettingsTableDefaultsAndStoredValues)
{
    struct Row {
        const char* key;
        int CCaptureApp::*member;
        int defaultValue;
        BOOL CCaptureApp::*flag = nullptr;
    };
    const Row rows[] = {
        {"Resolution", &CCaptureApp::m_nResolution, 1},
        {"Dump left", &CCaptureApp::m_nDumpLeft, 0},
        {"Dump top", &CCaptureApp::m_nDumpTop, 0},
        {"Dump right", &CCaptureApp::m_nDumpRight, 640},
        {"Dump bottom", &CCaptureApp::m_nDumpBottom, 480},
        {"Bits", &CCaptureApp::m_nBits, 8},
        {"New Window", nullptr, 0, &CCaptureApp::m_bNewWindow},
        {"DemoModeEnable", nullptr, 1, &CCaptureApp::m_bDemoModeEnable},
        {"ViewSerialCmdWindow", nullptr, 1, &CCaptureApp::m_bViewSerialCmdWindow},
        {"Use Aimer", nullptr, 1, &CCaptureApp::m_bUseAimer},
        {"ReconnectionActionAfterFirmwareDownload", &CCaptureApp::m_nReconnectionAction, 1},
        {"CodeCompression", &CCaptureApp::m_nCodeCompression, 6},
        {"PreviewModeSubsampleRate", &CCaptureApp::m_nPreviewSubsampleRate, 4},
        {"PreviewModeFormat", &CCaptureApp::m_nPreviewFormat, 6},
        {"PreviewModeJPEGQualityFactor", &CCaptureApp::m_nPreviewJpegQuality, 30},
    };
    auto get = [this](const Row& row) { return row.flag ? int(App().*row.flag) : App().*row.member; };
    // Members that differ from the defaults before the read, so a missed key shows.
    for (const Row& row : rows) {
        if (row.flag)
            App().*row.flag = !row.defaultValue;
        else
            App().*row.member = -77;
    }
    App().ReadSettings();
    for (const Row& row : rows)
        EXPECT_EQ(get(row), row.defaultValue) << row.key;

    App().WriteProfileInt("Settings", "AdvancedUserPrivileges", 1);
    int value = 100;
    for (const Row& row : rows)
        App().WriteProfileInt("Settings", row.key, row.flag ? !row.defaultValue : value++);
    App().ReadSettings();
    value = 100;
    for (const Row& row : rows)
        EXPECT_EQ(get(row), row.flag ? !row.defaultValue : value++) << row.key;
}

TEST_F(Startup, ReconnectionActionIsOneWithoutAdvancedPrivileges)
{
    struct Case {
        int advanced;  // -1: not stored
        int stored;    // -1: not stored
        int expected;
    };
    const Case cases[] = {{-1, 2, 1}, {0, 2, 1}, {0, 0, 1}, {1, 2, 2}, {1, 0, 0}, {5, -1, 1}};
    for (const Case& c : cases) {
        App().WriteProfileString("Settings", nullptr, nullptr);
        if (c.advanced >= 0) App().WriteProfileInt("Settings", "AdvancedUserPrivileges", c.advanced);
        if (c.stored >= 0) App().WriteProfileInt("Settings", "ReconnectionActionAfterFirmwareDownload", c.stored);
        App().ReadSettings();
        EXPECT_EQ(App().m_nReconnectionAction, c.expected) << c.advanced << " " << c.stored;
    }
}

TEST_F(Startup, ConnectLoopRetriesUntilFoundThenSendsTheBeep)
{
    MessageBoxRecorder boxes;
    boxes.Answer(IDRETRY);
    App().answers = {CCaptureApp::kConnectFailedResult, CCaptureApp::kConnectFound};
    App().CreateDevice();
    EXPECT_EQ(App().ConnectLoop(), CCaptureApp::kConnectFound);
    EXPECT_EQ(App().connectCalls, 2);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    // COM1 names a device that is not there: the question says so, in place of the trigger advice.
    EXPECT_EQ(boxes.Calls()[0].text, "The scanner on COM1 (" + FromQString(m_root.path()) +
                                         "/no-such-port) is not connected.\r\nConnect it and retry, or choose its "
                                         "port in File > Preferences.");
    EXPECT_STREQ(boxes.Calls()[0].caption, "Orvane");
    EXPECT_EQ(boxes.Calls()[0].type, MB_RETRYCANCEL | MB_ICONEXCLAMATION);
}

TEST_F(Startup, ConnectLoopEndsOnCancelOrEscapeAndSkipsWhenAutoDetectIsOff)
{
    App().CreateDevice();
    {
        MessageBoxRecorder boxes;
        boxes.Answer(IDCANCEL);
        App().answers = {CCaptureApp::kConnectFailedResult, CCaptureApp::kConnectFound};
        EXPECT_EQ(App().ConnectLoop(), CCaptureApp::kConnectFailedResult);
        EXPECT_EQ(App().connectCalls, 1);
        EXPECT_EQ(boxes.Calls().size(), 1u);
    }
    {
        MessageBoxRecorder boxes;
        App().connectCalls = 0;
        App().answers = {CCaptureApp::kConnectEscaped};
        EXPECT_EQ(App().ConnectLoop(), CCaptureApp::kConnectEscaped);
        EXPECT_EQ(App().connectCalls, 1);
        EXPECT_TRUE(boxes.Calls().empty());
    }
    {
        MessageBoxRecorder boxes;
        App().connectCalls = 0;
        App().WriteProfileInt("Settings", "SkipAutoDetect", 1);
        EXPECT_EQ(App().ConnectLoop(), -1);
        EXPECT_EQ(App().connectCalls, 0);
        EXPECT_TRUE(boxes.Calls().empty());  // even though no port could be opened
        EXPECT_FALSE(App().m_serComm.IsOpen());
    }
}

TEST_F(Startup, StartsWithTheDataFileAndShowsTheFrameAsStored)
{
    CopyDeviceDataFile();
    MessageBoxRecorder boxes;
    boxes.Answer(IDCANCEL);
    App().WriteProfileInt("Settings", "Main Window ShowState", 1);
    App().WriteProfileInt("Settings", "Dump right", 321);
    App().WriteProfileInt("Settings", "ShowGauge", 0);
    ASSERT_TRUE(App().InitInstance());
    EXPECT_EQ(App().m_strInstallDir, FromQString(DataDir()) + "/");
    EXPECT_NE(App().m_pDevice, nullptr);
    EXPECT_EQ(App().m_pDevice->GetSerComm(), &App().m_serComm);
    auto* imager = dynamic_cast<CImageDevice*>(App().m_pDevice);
    ASSERT_NE(imager, nullptr);
    EXPECT_EQ(imager->m_bShowTransferBox, 0);  // "ShowGauge" as stored
    EXPECT_EQ(App().m_nDumpRight, 321);
    auto* frame = qobject_cast<QMainWindow*>(AfxGetMainWnd());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame, App().GetMainFrame());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_NE(frame->findChild<QMdiArea*>(), nullptr);
    // No device here: the failure was asked about once and cancelled.
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(App().ExitInstance(), 0);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(App().m_pDevice, nullptr);
    // The port never opened, so no rate was saved.
    EXPECT_EQ(App().GetProfileInt("Settings", "LastBaudRate", -5), -5);
}

TEST_F(Startup, CompanyRegKeyNamesTheProfileStore)
{
    // Without an explicit file the profile lives in the program's folder under
    // the configuration folder, in the file the vendor's registry key names.
    CCaptureApp app;
    app.SetProfileRegistryKey(app.m_pVendorSettings->m_strCompanyRegKey);
    EXPECT_EQ(app.GetProfileFile(), FromQString(m_root.path()) + "/config/orvane/veltrane-systems-inc.ini");
    app.SetProfileRegistryKey("..\\Elsewhere/Inc");
    EXPECT_EQ(app.GetProfileFile(), FromQString(m_root.path()) + "/config/orvane/_-elsewhere-inc.ini");
}

TEST_F(Startup, SiblingPathsFromTheStoreOrPath)
{
    App().WriteProfileString("App Paths", "QZSetmasterRun2003.exe/Default", "/opt/sm/QZSetmasterRun2003.exe");
    App().WriteProfileString("App Paths", "QZSetmasterRun2003.exe/Path", "/opt/sm");
    App().WriteProfileString("App Paths", "Codewell (Basic)/Default", "/opt/cw/basic");
    App().ReadAppPaths();
    EXPECT_EQ(App().m_strSetmasterExe, "/opt/sm/QZSetmasterRun2003.exe");
    EXPECT_EQ(App().m_strSetmasterDir, "/opt/sm");
    EXPECT_EQ(App().m_strCodewellExe, "/opt/cw/basic");
    App().WriteProfileString("App Paths", "Codewell (Full)/Default", "/opt/cw/full");
    App().ReadAppPaths();
    EXPECT_EQ(App().m_strCodewellExe, "/opt/cw/full");

    // Not in the store: found on PATH.
    const QString bin = m_root.path() + "/bin";
    QDir().mkpath(bin);
    QFile legacy(bin + "/QZSetmasterRun.exe");
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    legacy.close();
    legacy.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit());
    App().ReadAppPaths();
    qputenv("PATH", savedPath);
    EXPECT_EQ(App().m_strLegacySetmasterExe, FromQString(bin + "/QZSetmasterRun.exe"));
    EXPECT_EQ(App().m_strLegacySetmasterDir, FromQString(bin + "/"));
}

TEST_F(Startup, DecoderLibraryAbsentLeavesTheBindingEmpty)
{
    // No decoder library is built beside the tests: nothing binds, nothing is said.
    MessageBoxRecorder boxes;
    App().LoadDecoderLibrary();
    if (App().m_hDecoderLib) GTEST_SKIP() << "a decoder library is installed";
    EXPECT_EQ(App().m_pfnQzDecode, nullptr);
    EXPECT_EQ(App().m_pfnQzGetDecodeTime, nullptr);
    EXPECT_TRUE(App().m_strDecoderRevision.IsEmpty());
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(Startup, DecoderLibraryBindsItsEntryPointsAndFreesThemAtExit)
{
    App().LoadDecoderLibrary(ORV_TEST_DECODER);
    ASSERT_NE(App().m_hDecoderLib, nullptr);
    EXPECT_STREQ(App().m_strDecoderRevision, "Test Decoder 1.0");  // trimmed on the right
    ASSERT_TRUE(App().m_pfnQzDecode && App().m_pfnQzGetDecodeTime);
    char result[4096] = {};
    const BYTE pixels[6] = {};
    EXPECT_EQ(App().m_pfnQzDecode(3, 2, pixels, 8, result), 3);
    EXPECT_STREQ(result, "3x2");
    EXPECT_EQ(App().m_pfnQzGetDecodeTime(), 7);
    App().ExitInstance();
    EXPECT_EQ(App().m_hDecoderLib, nullptr);
    EXPECT_EQ(App().m_pfnQzDecode, nullptr);
}

// The user revision carries the build's version, the one the package has.
TEST(VersionText, FromTheUserRevision)
{
    EXPECT_EQ(g_strUserRevision, CString("User Revision: ") + BuildVersion());
    EXPECT_EQ(GetVersionText(), CString("Version ") + BuildVersion());
}

}  // namespace
