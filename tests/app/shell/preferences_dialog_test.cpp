// File > Preferences and Advanced Preferences on the offscreen platform: what
// OK stores and copies, the barcode size's check, the format and quality
// lists, and a port chosen anew that is connected to at once (the device
// simulator on a pseudo-terminal behind it).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/MainFrame.h"
#include "app/PreferencesDlg.h"
#include "devcomm/DeviceCommandHandler.h"
#include "device/object/Device.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "resources/ResourceIds.h"
#include "services/MessagePump.h"
#include "services/qt/QtShellServices.h"
#include "tests/app/shell/MainFrameOnPty.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tools/devsim/DeviceSimulator.h"

using namespace orv::res;
namespace fs = std::filesystem;

namespace {

// Opens the two modal preference dialogs from a real main frame and compares stored settings,
// application members and the serial port with what was done in the dialog. A test writes the
// settings that start-up must see, calls MakeFrame, which reads them, and then WithDialog, which
// sends the menu command and works the dialog from a timer while the command is still running. The
// action given to WithDialog has to close the dialog with OnOK or OnCancel, since the command
// returns only then. Results are checked afterwards through Setting and App().
class PreferencesTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        InstallQtShellServices();
    }
    // The main window pointer is cleared before the frame it points to is destroyed. The simulator
    // goes after the application object, which may still have its serial port open on it.
    void TearDown() override
    {
        SetMessagePump({});
        AfxSetMainWnd(nullptr);
        m_frame.reset();
        m_app.reset();
        m_sim.reset();
        ShellFixture::TearDown();
    }
    // Follows the start-up order by hand, without a connection. Settings meant for the
    // application's members must be written before this call: a later write changes the store but
    // not what ReadSettings took from it.
    void MakeFrame()
    {
        // One test calls this twice on the same data folder, so the file is copied only when it is
        // missing.
        if (!QFile::exists(DataDir() + "/QZDevFil.dat")) CopyDeviceDataFile();
        App().ReadAppPaths();
        App().CreateDevice();
        ASSERT_TRUE(App().LoadDeviceDataFile());
        App().ReadSettings();
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->LoadFrame());
        AfxSetMainWnd(m_frame.get());
    }
    // Runs the command; once its dialog of type T is up, action works it.
    template <typename T>
    bool WithDialog(UINT command, std::function<void(T&)> action)
    {
        // Stays false when the command returns without a dialog of type T having been seen, which
        // is how a test proves that a command was refused.
        bool seen = false;
        QObject scope;  // the look goes with the command's end, dialog or not
        std::function<void()> look;
        // Captures by reference, itself included, so it can schedule itself again. This holds
        // because SendCommand below blocks for as long as the dialog is up, keeping these locals
        // alive.
        look = [&] {
            if (auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget())) {
                seen = true;
                action(*dialog);
                return;
            }
            // No dialog of type T is active yet, or another modal widget is: look again in 5 ms.
            QTimer::singleShot(5, &scope, look);
        };
        // Must be queued before the command is sent, because the modal loop inside SendCommand is
        // what runs it.
        QTimer::singleShot(0, &scope, look);
        m_frame->SendCommand(command);
        return seen;
    }
    // The cast gives null when the id belongs to another kind of control, and callers use the
    // result unchecked, so the id must be that of a combo box.
    static QComboBox* Combo(CDialog& d, int id) { return qobject_cast<QComboBox*>(d.GetDlgItem(id)); }
    static QAbstractButton* Button(CDialog& d, int id) { return qobject_cast<QAbstractButton*>(d.GetDlgItem(id)); }
    // -99 means the key was never written, which keeps "not stored" apart from a stored 0 or -1.
    int Setting(const char* key) { return App().GetProfileInt("Settings", key, -99); }

    std::unique_ptr<devsim::DeviceSimulator> m_sim;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(PreferencesTest, OkStoresEveryControlAndCopiesItWhereItIsUsed)
{
    // Stored as 0, yet the box is expected to come up checked, and OK then writes 1.
    App().WriteProfileInt("Settings", "ShowGauge", 0);
    App().WriteProfileInt("Settings", "PreviewModeFormat", 7);  // no format of the list
    App().WriteProfileInt("Settings", "CodeCompression", 7);
    App().WriteProfileInt("Settings", "DTRConfiguration", 2);
    MakeFrame();
    ASSERT_TRUE(WithDialog<CPreferencesDlg>(ID_FILE_PREFERENCES, [&](CPreferencesDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Orvane Preferences");
        // The unknown format 7 has become -1, which the list shows as its "Device Default" entry,
        // with the quality list disabled.
        EXPECT_EQ(App().m_nPreviewFormat, -1);
        EXPECT_EQ(Combo(d, CPreferencesDlg::IDC_FORMAT)->currentText(), "Device Default");
        EXPECT_FALSE(Combo(d, CPreferencesDlg::IDC_JPEG_QUALITY)->isEnabled());
        EXPECT_TRUE(Button(d, CPreferencesDlg::IDC_COMPRESSION_HUFFMAN)->isChecked());
        EXPECT_TRUE(Button(d, CPreferencesDlg::IDC_DTR_FLOW_CONTROL)->isChecked());
        EXPECT_TRUE(Button(d, CPreferencesDlg::IDC_SHOW_GAUGE)->isChecked());
        EXPECT_EQ(Combo(d, CPreferencesDlg::IDC_SUBSAMPLE)->count(), 11);
        // 101 entries for the qualities 0 to 100, so the index is the value: choosing index 55
        // below stores 55.
        EXPECT_EQ(Combo(d, CPreferencesDlg::IDC_JPEG_QUALITY)->count(), 101);
        // COM1, the port the settings name, is the one chosen.
        EXPECT_TRUE(Combo(d, CPreferencesDlg::IDC_PORT_LIST)->currentText().startsWith("COM1 "));

        Button(d, CPreferencesDlg::IDC_COMPRESSION_NONE)->click();
        Button(d, CPreferencesDlg::IDC_DTR_ENABLED)->click();
        Button(d, CPreferencesDlg::IDC_WAKEUP_EVERY_COMMAND)->click();
        Button(d, CPreferencesDlg::IDC_NEW_WINDOW)->click();
        Combo(d, CPreferencesDlg::IDC_SUBSAMPLE)->setCurrentIndex(2);
        QComboBox* format = Combo(d, CPreferencesDlg::IDC_FORMAT);
        // The stored format is not the list index: entry 3 is stored as 6.
        format->setCurrentIndex(3);
        // Qt sends activated only for a user's choice, not for setCurrentIndex, so it is emitted
        // by hand to have the quality list enabled.
        emit format->activated(3);
        EXPECT_TRUE(Combo(d, CPreferencesDlg::IDC_JPEG_QUALITY)->isEnabled());
        EXPECT_TRUE(d.GetDlgItem(CPreferencesDlg::IDC_JPEG_QUALITY_LABEL)->isEnabled());
        Combo(d, CPreferencesDlg::IDC_JPEG_QUALITY)->setCurrentIndex(55);
        d.OnOK();
    }));
    EXPECT_EQ(Setting("ShowGauge"), 1);
    EXPECT_EQ(Setting("CodeCompression"), 0);
    EXPECT_EQ(App().m_nCodeCompression, 0);
    EXPECT_EQ(Setting("DTRConfiguration"), 1);
    EXPECT_EQ(App().m_serComm.GetDTRMode(), 1);
    EXPECT_EQ(Setting("WakeupDeviceOnEveryCommand"), 1);
    EXPECT_TRUE(App().m_pDevice->GetCommandHandler()->WakeupOnEveryCommand);
    EXPECT_EQ(Setting("New Window"), 1);
    EXPECT_TRUE(App().m_bNewWindow);
    // Demo mode and barcode size were not touched in the dialog; OK writes them all the same.
    EXPECT_EQ(Setting("DemoModeEnable"), 1);
    EXPECT_EQ(Setting("Barcode Size"), 3);
    EXPECT_EQ(Setting("PreviewModeSubsampleRate"), 2);
    EXPECT_EQ(Setting("PreviewModeFormat"), 6);
    EXPECT_EQ(App().m_nPreviewFormat, 6);
    EXPECT_EQ(Setting("PreviewModeJPEGQualityFactor"), 55);
    // The same port: no new connection was tried.
    EXPECT_EQ(Setting("Com Port"), -99);
}

// Three messages are expected: "11" is a number outside 1 to 10, "x" is no number, and OK checks
// the "x" still in the box once more.
TEST_F(PreferencesTest, ABarcodeSizeOutOfRangeKeepsTheDialogOpenAndStoresNothingElse)
{
    MakeFrame();
    MessageBoxRecorder boxes;
    ASSERT_TRUE(WithDialog<CPreferencesDlg>(ID_FILE_PREFERENCES, [&](CPreferencesDlg& d) {
        auto* size = qobject_cast<QLineEdit*>(d.GetDlgItem(CPreferencesDlg::IDC_BARCODE_SIZE));
        // Changes a control that is valid in itself, so that the missing DemoModeEnable afterwards
        // shows that the refused OK did not store it.
        Button(d, CPreferencesDlg::IDC_DEMO_MODE)->click();
        for (const char* typed : {"11", "x"}) {
            size->setText(typed);
            // setText does not send textEdited, so the signal is emitted here to run the check.
            emit size->textEdited(typed);  // the check runs as the user types
        }
        d.OnOK();
        EXPECT_TRUE(d.isVisible());
        // The spin writes its position and reads the controls again.
        auto* spin = qobject_cast<QAbstractSlider*>(d.GetDlgItem(CPreferencesDlg::IDC_BARCODE_SIZE_SPIN));
        // Lowering the slider by one raises the size by one. The box still holds "x", so the new
        // number comes from the spin's position; it is written padded to two characters.
        spin->setValue(spin->value() - 1);  // its upper arrow
        EXPECT_EQ(size->text(), " 4");
        d.OnCancel();
    }));
    EXPECT_EQ(boxes.Texts(),
              (std::vector<CString>{"Please enter an integer between 1 and 10.", "Please enter a positive integer.",
                                    "Please enter a positive integer."}));
    EXPECT_EQ(Setting("DemoModeEnable"), -99);
    EXPECT_EQ(Setting("Barcode Size"), -99);
    // Compression is stored by every read of the controls that passed, Cancel or not.
    EXPECT_EQ(Setting("CodeCompression"), 6);
}

// The member counts from 0 and the setting from 1. A stored 3 loads as 2 and checks the third
// button; a stored 7 loads as 6, which has no button, so reading the controls back turns it into
// -1.
TEST_F(PreferencesTest, TheHiddenPortGroupCarriesThePortIndex)
{
    struct Case {
        int stored;   // "Com Port"
        int checked;  // the group's button, -1 none
    };
    for (const Case& c : {Case{3, 2}, Case{1, 0}, Case{7, -1}}) {
        SCOPED_TRACE(c.stored);
        App().WriteProfileInt("Settings", "Com Port", c.stored);
        // One frame serves all the cases, since the dialog picks up the stored port each time it
        // opens.
        if (!m_frame) MakeFrame();
        ASSERT_TRUE(WithDialog<CPreferencesDlg>(ID_FILE_PREFERENCES, [&](CPreferencesDlg& d) {
            EXPECT_EQ(d.m_nComPort, c.stored - 1);
            for (int i = 0; i < 4; ++i) {
                QAbstractButton* radio = Button(d, CPreferencesDlg::IDC_COM_PORT_1 + i);
                ASSERT_NE(radio, nullptr);
                EXPECT_EQ(radio->text(), QStringLiteral("Com Port %1").arg(i + 1));
                EXPECT_FALSE(radio->isVisible());
                EXPECT_FALSE(radio->isEnabled());
                EXPECT_EQ(radio->isChecked(), i == c.checked) << i;
            }
            // Read back: the checked button's index, -1 with none; the
            // group's buttons exclude each other only.
            ASSERT_TRUE(d.DoDataExchange(true));
            EXPECT_EQ(d.m_nComPort, c.checked);
            // setChecked works on a disabled button, where click would do nothing.
            Button(d, CPreferencesDlg::IDC_COM_PORT_1 + 3)->setChecked(true);
            ASSERT_TRUE(d.DoDataExchange(true));
            EXPECT_EQ(d.m_nComPort, 3);
            if (c.checked >= 0) {
                EXPECT_FALSE(Button(d, CPreferencesDlg::IDC_COM_PORT_1 + c.checked)->isChecked());
            }
            // Checking a port button must not have cleared the DTR choice, which is a separate
            // group in the same dialog.
            EXPECT_TRUE(Button(d, CPreferencesDlg::IDC_DTR_DISABLED)->isChecked() ||
                        Button(d, CPreferencesDlg::IDC_DTR_ENABLED)->isChecked() ||
                        Button(d, CPreferencesDlg::IDC_DTR_FLOW_CONTROL)->isChecked());
            d.OnCancel();
        }));
    }
}

TEST_F(PreferencesTest, AnotherPortIsConnectedToAtOnceWithItsOwnLimits)
{
    m_sim = std::make_unique<devsim::DeviceSimulator>(devsim::Profile::LoadNamed("corded-9600"));
    m_sim->Start();
    // Gives COM2 a device and a speed limit before MakeFrame, so the port list can offer it under
    // the simulator's path.
    App().WriteProfileString("Settings", "Com2Device", m_sim->HostPath().c_str());
    App().WriteProfileInt("Settings", "Com2MaxBaud", 9600);
    MakeFrame();
    MessageBoxRecorder boxes;
    ASSERT_TRUE(WithDialog<CPreferencesDlg>(ID_FILE_PREFERENCES, [&](CPreferencesDlg& d) {
        QComboBox* ports = Combo(d, CPreferencesDlg::IDC_PORT_LIST);
        const int second = ports->findText(QStringLiteral("COM2  ") + QString::fromStdString(m_sim->HostPath()));
        ASSERT_GE(second, 0);
        ports->setCurrentIndex(second);
        d.OnOK();
    }));
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(Setting("Com Port"), 2);
    EXPECT_EQ(App().m_serComm.GetPortNumber(), 2);
    ASSERT_TRUE(App().m_serComm.IsOpen());
    CString settings;
    App().m_serComm.GetSettings(settings);
    // The 9600 limit stored for COM2 has to show in the settings of the open port.
    EXPECT_NE(settings.Find(":9600,N,8,1"), -1) << settings;
    // The simulator may receive the bytes only after the command has returned, so events are
    // pumped until they arrive.
    EXPECT_TRUE(PumpUntil([&] { return m_sim->Received().find("mnubep1!") != std::string::npos; }));
}

TEST_F(PreferencesTest, AdvancedPreferencesOnlyForAnAdvancedUser)
{
    App().WriteProfileInt("Settings", "AdvancedUserPrivileges", 0);
    App().WriteProfileInt("Settings", "ReconnectionActionAfterFirmwareDownload", 0);
    MakeFrame();
    // The stored 0, which is what the Never button writes further down, is taken as 1 for this
    // user.
    EXPECT_EQ(App().m_nReconnectionAction, 1);
    // False means that the dialog never appeared; the action is there only to close it if it did.
    EXPECT_FALSE(
        WithDialog<CAdvancedPreferencesDlg>(ID_ADVANCED_PREFERENCES, [](CAdvancedPreferencesDlg& d) { d.OnCancel(); }));
    // Without this, MakeFrame would build the second frame while the first still exists.
    m_frame.reset();

    App().WriteProfileInt("Settings", "AdvancedUserPrivileges", 1);
    App().WriteProfileInt("Settings", "ReconnectionActionAfterFirmwareDownload", 2);
    App().WriteProfileInt("Settings", "PreviewModeTestImage", 1);
    // One check box stands for both script settings. With 0 and 1 stored it is unchecked, and
    // checking it stores 1 for both.
    App().WriteProfileInt("Settings", "MainScriptDeveloper", 0);
    App().WriteProfileInt("Settings", "TabrineScriptDeveloper", 1);
    MakeFrame();
    ASSERT_TRUE(WithDialog<CAdvancedPreferencesDlg>(ID_ADVANCED_PREFERENCES, [&](CAdvancedPreferencesDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Advanced User Preferences");
        EXPECT_TRUE(Button(d, CAdvancedPreferencesDlg::IDC_RECONNECT_AS_REQUIRED)->isChecked());
        EXPECT_TRUE(Button(d, CAdvancedPreferencesDlg::IDC_PREVIEW_TEST_IMAGE)->isChecked());
        EXPECT_FALSE(Button(d, CAdvancedPreferencesDlg::IDC_SCRIPT_DEVELOPERS)->isChecked());
        Button(d, CAdvancedPreferencesDlg::IDC_RECONNECT_NEVER)->click();
        Button(d, CAdvancedPreferencesDlg::IDC_SCRIPT_DEVELOPERS)->click();
        Button(d, CAdvancedPreferencesDlg::IDC_COMMAND_OPEN_LIST)->click();
        d.OnOK();
    }));
    EXPECT_EQ(App().m_nReconnectionAction, 0);
    EXPECT_EQ(Setting("ReconnectionActionAfterFirmwareDownload"), 0);
    EXPECT_EQ(Setting("MainScriptDeveloper"), 1);
    EXPECT_EQ(Setting("TabrineScriptDeveloper"), 1);
    EXPECT_EQ(Setting("DisplaySerialCommandDialogOpenList"), 1);
    // The test image box was left alone and keeps its 1, while the warning messages setting, which
    // this test never wrote, is now stored as 0.
    EXPECT_EQ(Setting("PreviewModeTestImage"), 1);
    EXPECT_EQ(Setting("DisplayImageWarningMessages"), 0);
}

}  // namespace
