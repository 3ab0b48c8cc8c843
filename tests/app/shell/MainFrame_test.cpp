// The main frame on the offscreen platform: its menus, toolbar and panes from
// the resources, the update rules over the values it reads, and the commands
// it handles itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>

#include <memory>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "framework/qt/DocTemplate.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "resources/ResourceIds.h"
#include "services/MessagePump.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/app/shell/ValuesFrame.h"
#include "tests/framework/qt/QtTestMain.h"

using namespace orv::res;

namespace {

// The popup's items as their ids, "-" for a separator and ">" for a sub-popup.
std::vector<std::string> Items(QMenu* menu)
{
    std::vector<std::string> out;
    // The separator test comes first, then the sub-popup test; what remains is a command, whose
    // action has its id in decimal as object name.
    for (QAction* a : menu->actions())
        out.push_back(a->isSeparator() ? "-" : a->menu() ? ">" : a->objectName().toStdString());
    return out;
}

// Writes an expected list in the same form as Items and ToolbarEntries, with 0 for a separator. A
// sub-popup has no id, so the caller adds its ">" by hand.
std::vector<std::string> Ids(std::initializer_list<UINT> ids)
{
    std::vector<std::string> out;
    for (UINT id : ids)
        out.push_back(id ? std::to_string(id) : "-");
    return out;
}

// The toolbar's counterpart of Items, without the sub-popup case.
std::vector<std::string> ToolbarEntries(QToolBar* bar)
{
    std::vector<std::string> out;
    for (QAction* a : bar->actions())
        out.push_back(a->isSeparator() ? "-" : a->objectName().toStdString());
    return out;
}

// As SetUp has called App() already, a test can write settings first and build its frame
// afterwards.
class MainFrameTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        App();
    }
    // The frame as the application makes it, over the application's values.
    std::unique_ptr<CMainFrame> MakeFrame()
    {
        auto frame = std::make_unique<CMainFrame>();
        // An EXPECT, because gtest's ASSERT macros need a function that returns void. A frame that
        // failed to load is still returned.
        EXPECT_TRUE(frame->LoadFrame());
        return frame;
    }
    // A file that exists, for the sibling programs' paths.
    CString ExistingFile(const char* name)
    {
        const QString path = m_root.path() + "/" + name;
        QFile file(path);
        // Opening for writing creates the file, and it is closed when the QFile goes out of scope.
        // It stays empty, since only its existence counts.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return FromQString(path);
    }
};

// Each pass stores the setting and makes a new frame. Items that one frame has removed from its
// menus therefore cannot influence the next pass.
TEST_F(MainFrameTest, MenusFollowTheAdvancedPrivilegesSetting)
{
    for (int privileges : {0, 1}) {
        SCOPED_TRACE(privileges);
        App().WriteProfileInt("Settings", "AdvancedUserPrivileges", privileges);
        auto frame = MakeFrame();
        QMenu* file = frame->FindPopup(IDR_MAINFRAME, "File");
        QMenu* device = frame->FindPopup(IDR_MAINFRAME, "Device");
        ASSERT_TRUE(file && device);
        // Applies the rules that run when a popup opens, without showing it.
        frame->UpdatePopup(file);
        frame->UpdatePopup(device);

        // The order matters as well as the content, so the list is put together in menu order,
        // with the sub-popup between SnapShot and Cancel SnapShot.
        std::vector<std::string> expectDevice =
            Ids({ID_AUTO_BAUD_DETECT, ID_HOLD_POWER, ID_REMOVE_POWER_HOLD, 0, ID_SNAPSHOT});
        expectDevice.push_back(">");
        for (const auto& s : Ids({ID_CANCEL_SNAPSHOT, ID_PREVIEW_MODE, 0, ID_LOAD_FIRMWARE_ROM, ID_LOAD_FIRMWARE_RAM,
                                  ID_REPORT_FIRMWARE_REVISION, 0, ID_TRIGGER_ON, ID_TRIGGER_OFF}))
            expectDevice.push_back(s);
        std::vector<std::string> expectFile = Ids(
            {ID_FILE_OPEN, 0, ID_FILE_PRINT_SETUP, ID_OPEN_COMM_PORT, 0, ID_FILE_MRU_FILE1, 0, ID_FILE_PREFERENCES});
        // Without the privilege the separator in front of the advanced items goes with them, so
        // the Device popup ends at ID_TRIGGER_OFF.
        if (privileges) {
            // The advanced items stay; the flash image items never appear.
            for (const auto& s :
                 Ids({0, ID_SEND_IMAGE, ID_DOWNLOAD_BOOT_CODE, ID_FORCE_BOOT_MODE, ID_CUSTOMER_DEFAULT}))
                expectDevice.push_back(s);
            expectFile.push_back(std::to_string(ID_ADVANCED_PREFERENCES));
        }
        // Exit closes the popup in both passes, so it is added after the optional Advanced
        // Preferences.
        expectFile.push_back(std::to_string(ID_APP_EXIT));
        EXPECT_EQ(Items(device), expectDevice);
        EXPECT_EQ(Items(file), expectFile);
        // The frame's two flags must agree with what is left in the popup, as the boot mode
        // command relies on its item being there.
        EXPECT_EQ(frame->m_bBootModeItemPresent, privileges != 0);
        EXPECT_EQ(frame->m_bCustomerDefaultItemPresent, privileges != 0);

        // Opening the popups again changes nothing more.
        frame->UpdatePopup(device);
        EXPECT_EQ(Items(device), expectDevice);
    }
}

TEST_F(MainFrameTest, TheBootModeAcceleratorRunsTheRuleFirstAndDoesNothing)
{
    App().WriteProfileInt("Settings", "AdvancedUserPrivileges", 0);
    auto frame = MakeFrame();
    // Shortcuts carry the command id in decimal as their object name, as the menu actions do, and
    // that is how they are found here.
    QShortcut* boot = frame->findChild<QShortcut*>(QString::number(ID_FORCE_BOOT_MODE));
    ASSERT_NE(boot, nullptr);
    EXPECT_EQ(boot->key(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_B));
    MessageBoxRecorder boxes;
    // Emitting the signal stands for the key press and needs no focus or active window. No popup
    // has been updated yet, so the accelerator itself must apply the privilege rule before the
    // flag below is read.
    emit boot->activated();
    EXPECT_FALSE(frame->m_bBootModeItemPresent);
    EXPECT_TRUE(boxes.Calls().empty());
    // The command itself is taken, and with its item gone it does nothing.
    frame->SendCommand(ID_FORCE_BOOT_MODE);
    EXPECT_TRUE(boxes.Calls().empty());

    // Every accelerator of the table has its shortcut.
    const std::pair<UINT, QKeySequence> keys[] = {
        {ID_SNAPSHOT, QKeySequence(Qt::Key_F9)},
        {ID_AUTO_BAUD_DETECT, QKeySequence(Qt::Key_F10)},
        {ID_ALT_STOP_READER, QKeySequence(Qt::SHIFT | Qt::Key_Escape)},
        {ID_CLEAR_ALL_DATA, QKeySequence(Qt::CTRL | Qt::Key_Delete)},
        {ID_PASTE_IMAGE, QKeySequence(Qt::CTRL | Qt::Key_W)},
    };
    for (const auto& [id, key] : keys) {
        // The id is printed on failure, as the loop gives no other hint which accelerator is
        // missing or has the wrong key.
        QShortcut* s = frame->findChild<QShortcut*>(QString::number(id));
        ASSERT_NE(s, nullptr) << id;
        EXPECT_EQ(s->key(), key) << id;
    }
}

TEST_F(MainFrameTest, SiblingProgramsAndDeveloperItemsByPathAndSetting)
{
    // The middle case separates a path that is set from a file that exists: the menu goes by the
    // file, the toolbar by the path. The field codewellExists has no effect unless codewellSet is
    // true.
    struct Case {
        const char* name;
        bool codewellSet, codewellExists, setmasterExists;
        int developers;
    } cases[] = {
        {"nothing installed", false, false, false, 0},
        {"codewell path to a missing file", true, false, false, 1},
        {"both installed", true, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new frame for each case, with its values filled in before LoadFrame, because the
        // toolbar's layout depends on them.
        ValuesFrame frame;
        frame.values.matrixCommands = true;
        frame.values.tabrineScriptDeveloper = c.developers;
        frame.values.mainScriptDeveloper = c.developers;
        // When nothing is set, the value keeps its default. The second case gets a path that names
        // no file, the third a file made in the test's own directory.
        if (c.codewellSet) frame.values.codewellExe = c.codewellExists ? ExistingFile("codewell") : "/no/such/codewell";
        if (c.setmasterExists) frame.values.legacySetmasterExe = ExistingFile("setmaster");
        frame.values.decoderRevision = "imgread 1.0";
        ASSERT_TRUE(frame.LoadFrame());
        QMenu* tools = frame.FindPopup(IDR_MAINFRAME, "Tools");
        frame.UpdatePopup(tools);
        // The first case leaves Setmaster alone, the second adds the two developer items, and the
        // third has all four.
        std::vector<std::string> expect = Ids({ID_SETMASTER});
        if (c.codewellExists) expect.push_back(std::to_string(ID_CODEWELL));
        if (c.developers) {
            expect.push_back(std::to_string(ID_TABRINE_DEVELOPER));
            expect.push_back(std::to_string(ID_MAIN_SCRIPT_DEVELOPER));
        }
        EXPECT_EQ(Items(tools), expect);  // Decode Image is never the frame's
        // A missing Setmaster program does not remove the item, as a missing Codewell does; it
        // only disables it.
        EXPECT_EQ(frame.CommandAction(ID_SETMASTER)->isEnabled(), c.setmasterExists);

        // The toolbar: the Codewell button goes with its path, not with its file,
        // and is enabled by its handler alone.
        frame.OnIdleUpdate();
        QAction* codewell = frame.FindCommandAction(ID_CODEWELL);
        const bool onToolbar = frame.ToolBar()->actions().contains(codewell);
        // In the second case the button is on the toolbar although the menu item is gone.
        EXPECT_EQ(onToolbar, c.codewellSet);
        if (onToolbar) {
            EXPECT_TRUE(codewell->isEnabled());
        }
        // The script developer items follow the device's matrix commands.
        if (c.developers) {
            EXPECT_TRUE(frame.FindCommandAction(ID_TABRINE_DEVELOPER)->isEnabled());
            EXPECT_TRUE(frame.FindCommandAction(ID_MAIN_SCRIPT_DEVELOPER)->isEnabled());
        }
    }
}

// Codewell and Decode Image each give way to a separator, so the bar has 28 entries either way: 24
// in the fixed head, these two and the two after them.
TEST_F(MainFrameTest, ToolbarSeparatorsStandInForMissingCodewellAndDecoder)
{
    const std::vector<std::string> head = Ids({ID_FILE_OPEN,
                                               ID_FILE_SAVE,
                                               ID_FILE_PRINT,
                                               ID_APP_ABOUT,
                                               0,
                                               ID_ZOOM_IN,
                                               ID_ZOOM_OUT,
                                               0,
                                               ID_BLACK_WHITE_IMAGE,
                                               ID_GRAY_SCALE_IMAGE,
                                               0,
                                               ID_FULL_RESOLUTION,
                                               ID_HALF_RESOLUTION,
                                               ID_QUARTER_RESOLUTION,
                                               0,
                                               ID_SNAPSHOT,
                                               ID_CANCEL_SNAPSHOT,
                                               ID_USE_AIMER,
                                               ID_PREVIEW_MODE,
                                               0,
                                               ID_LOAD_FIRMWARE_ROM,
                                               ID_REPORT_FIRMWARE_REVISION,
                                               0,
                                               ID_SETMASTER});
    for (bool present : {true, false}) {
        SCOPED_TRACE(present);
        ValuesFrame frame;
        // When nothing is filled in, the values keep their defaults, which is how a missing
        // program and a missing decoder look to the frame.
        if (present) {
            frame.values.codewellExe = "/opt/codewell/codewell";
            frame.values.decoderRevision = "imgread 1.0";
        }
        ASSERT_TRUE(frame.LoadFrame());
        std::vector<std::string> expect = head;
        // Two zeros rather than an empty list: the places stay taken, and the buttons behind them
        // keep their positions.
        for (const auto& s : present ? Ids({ID_CODEWELL, ID_DECODE_IMAGE}) : Ids({0, 0}))
            expect.push_back(s);
        for (const auto& s : Ids({ID_SNR_CALCULATOR, ID_UNASSIGNED_BUTTON}))
            expect.push_back(s);
        EXPECT_EQ(ToolbarEntries(frame.ToolBar()), expect);
        EXPECT_EQ(frame.ToolBar()->windowTitle(), "Orvane Toolbar");
        frame.OnIdleUpdate();
        // No window handles these buttons: disabled.
        EXPECT_FALSE(frame.FindCommandAction(ID_UNASSIGNED_BUTTON)->isEnabled());
        // Asked only when the decoder is present, because otherwise the toolbar has a separator in
        // place of this button.
        if (present) {
            EXPECT_FALSE(frame.FindCommandAction(ID_DECODE_IMAGE)->isEnabled());
        }
    }
}

// One frame is taken through a series of device states. Changing a value has no effect on the
// actions by itself, so each step runs UpdatePopup or the idle pass before it looks at them.
TEST_F(MainFrameTest, SnapshotPropertiesFollowTheSettingsAndTheDevice)
{
    ValuesFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    QMenu* properties = frame.FindPopup(IDR_MAINFRAME, "SnapShot Properties");
    ASSERT_NE(properties, nullptr);
    // Looked up anew for each check, so no action pointer is kept across the updates.
    auto action = [&](UINT id) { return frame.FindCommandAction(id); };

    // No image shipping: the properties are disabled; with no port the region texts stay.
    frame.values.resolution = 2;
    frame.UpdatePopup(properties);
    EXPECT_FALSE(action(ID_HALF_RESOLUTION)->isEnabled());
    // The check mark follows the stored resolution even while the item is disabled; enabling and
    // checking are separate rules.
    EXPECT_TRUE(action(ID_HALF_RESOLUTION)->isChecked());
    EXPECT_FALSE(action(ID_FULL_RESOLUTION)->isChecked());
    // The resource's own text has no spaces around the x, so it can be told from the text the
    // frame writes for a connected device.
    EXPECT_EQ(action(ID_ENTIRE_IMAGE_REGION)->text(), "&Entire Image Region (659x494)");
    EXPECT_EQ(action(ID_LARGE_CENTER_REGION)->text(), "&Large Center Region (493x371)");

    // A connected imager of 659 by 494 that ships images.
    frame.values.imageShip = true;
    frame.values.portOpen = true;
    frame.values.deviceExists = true;
    // The region texts are now made from these sizes. The large centre region comes out as three
    // quarters of each side, cut to whole numbers: 659 gives 494.25, so 494, and 494 gives 370.5,
    // so 370.
    frame.values.maxImageWidth = 659;
    frame.values.maxImageHeight = 494;
    frame.values.dumpLeft = 82;
    frame.values.bits = 1;
    frame.values.useAimer = false;
    frame.UpdatePopup(properties);
    // The same frame showed the resolution items disabled before, so the update must be able to
    // enable them again.
    EXPECT_TRUE(action(ID_QUARTER_RESOLUTION)->isEnabled());
    EXPECT_EQ(action(ID_ENTIRE_IMAGE_REGION)->text(), "Entire Image Region (659 x 494)");
    EXPECT_EQ(action(ID_LARGE_CENTER_REGION)->text(), "Large Center Region (494 x 370)");
    EXPECT_FALSE(action(ID_ENTIRE_IMAGE_REGION)->isChecked());
    EXPECT_TRUE(action(ID_LARGE_CENTER_REGION)->isChecked());  // 82 is 494 / 6
    EXPECT_TRUE(action(ID_BLACK_WHITE_IMAGE)->isChecked());
    EXPECT_FALSE(action(ID_GRAY_SCALE_IMAGE)->isChecked());
    EXPECT_TRUE(action(ID_GRAY_SCALE_IMAGE)->isEnabled());
    EXPECT_FALSE(action(ID_USE_AIMER)->isChecked());

    // A left edge of 0 means the entire image. Both items are checked, as selecting one region has
    // to clear the other.
    frame.values.dumpLeft = 0;
    frame.UpdatePopup(properties);
    EXPECT_TRUE(action(ID_ENTIRE_IMAGE_REGION)->isChecked());
    EXPECT_FALSE(action(ID_LARGE_CENTER_REGION)->isChecked());

    // The port pane shows the open port's settings, nothing when closed.
    frame.values.portSettings = "COM1:115200,N,8,1";
    frame.OnIdleUpdate();
    EXPECT_EQ(frame.Pane(ID_INDICATOR_PORT)->text(), "COM1:115200,N,8,1");
    // No image is open in this test, so the zoom pane has nothing to show.
    EXPECT_EQ(frame.Pane(ID_INDICATOR_ZOOM)->text(), "");
    // The settings text is left in place, so the pane has to empty because the port is closed and
    // not because there is nothing to print.
    frame.values.portOpen = false;
    frame.OnIdleUpdate();
    EXPECT_EQ(frame.Pane(ID_INDICATOR_PORT)->text(), "");
}

TEST_F(MainFrameTest, OneLineSettingsCommandsStoreAtOnce)
{
    auto frame = MakeFrame();
    // The aimer command is a toggle. Starting from TRUE makes FALSE the expected result whatever
    // the default is.
    App().m_bUseAimer = TRUE;
    EXPECT_FALSE(frame->SendCommand(ID_QUARTER_RESOLUTION));  // no image shipping: the rule disables it

    // This frame takes its update values from the test, which enables the commands, but its
    // handlers store into the application. The results are therefore read from App() and not from
    // shipping.values.
    ValuesFrame shipping;
    shipping.values.imageShip = true;
    ASSERT_TRUE(shipping.LoadFrame());
    EXPECT_TRUE(shipping.SendCommand(ID_QUARTER_RESOLUTION));
    EXPECT_TRUE(shipping.SendCommand(ID_BLACK_WHITE_IMAGE));
    EXPECT_TRUE(shipping.SendCommand(ID_USE_AIMER));
    // Quarter resolution is stored as 4. The running values are checked first, then the same three
    // in the profile.
    EXPECT_EQ(App().m_nResolution, 4);
    EXPECT_EQ(App().m_nBits, 1);
    EXPECT_FALSE(App().m_bUseAimer);
    EXPECT_EQ(App().GetProfileInt("Settings", "Resolution", 0), 4);
    EXPECT_EQ(App().GetProfileInt("Settings", "Bits", 0), 1);
    // The default of -1 differs from the expected 0, so an entry that was never written fails the
    // check. The other reads use 0 as default for the same reason.
    EXPECT_EQ(App().GetProfileInt("Settings", "Use Aimer", -1), 0);

    // The frame buffer is the frame's own, read when it is made.
    EXPECT_EQ(frame->m_nFrameBuffer, 0);
    EXPECT_TRUE(frame->SendCommand(ID_FRAME_BUFFER_1));
    EXPECT_EQ(frame->m_nFrameBuffer, 1);
    EXPECT_EQ(App().GetProfileInt("ImageDump", "Buffer", 0), 1);
    // A second frame is built without LoadFrame, which shows that the constructor alone reads the
    // stored buffer.
    EXPECT_EQ(CMainFrame().m_nFrameBuffer, 1);

    // A global flag, so it is cleared before the command to make the check mean something, and
    // afterwards so that no later test starts with an abort pending.
    g_bEscapeAbort = 0;
    EXPECT_TRUE(frame->SendCommand(ID_STOP_READER));
    EXPECT_EQ(g_bEscapeAbort, 1);
    g_bEscapeAbort = 0;
}

TEST_F(MainFrameTest, TheActiveDocumentWindowBringsItsMenu)
{
    auto frame = MakeFrame();
    // Set before the document opens, so that the child window goes into this frame; it is cleared
    // at the end, before the frame is destroyed.
    AfxSetMainWnd(frame.get());
    frame->show();
    CDocTemplate scan(
        IDR_SCANTYPE, "\nScan\n", [] { return new CDocument; }, [] { return new CMDIChildWnd; },
        [] { return new CView; });
    CDocument* document = scan.OpenDocumentFile(nullptr);
    ASSERT_NE(document, nullptr);
    auto* child = frame->MDIClient()->subWindowList().value(0);
    ASSERT_NE(child, nullptr);
    // Activated by hand, so the menu change does not depend on whether the platform activates new
    // windows by itself.
    frame->MDIClient()->setActiveSubWindow(child);
    EXPECT_EQ(frame->ShownMenu(), IDR_SCANTYPE);
    EXPECT_NE(frame->FindPopup(IDR_SCANTYPE, "Window"), nullptr);
    // The scan menu's own texts apply while it shows.
    EXPECT_EQ(frame->FindCommandAction(ID_FILE_PREFERENCES)->text(), "Pr&eferences...");

    document->OnCloseDocument();
    // Closing leaves work in the event queue, and the main menu is expected back only after it has
    // run.
    QApplication::processEvents();
    EXPECT_EQ(frame->ShownMenu(), IDR_MAINFRAME);
    EXPECT_EQ(frame->FindCommandAction(ID_FILE_PREFERENCES)->text(), "&Preferences");
    AfxSetMainWnd(nullptr);
}

// Each frame lives in its own block, so the first is gone before the second is made and the stored
// value is all they share.
TEST_F(MainFrameTest, ClosingRemembersHowTheWindowWasShown)
{
    {
        auto frame = MakeFrame();
        frame->showMaximized();
        frame->close();
    }
    // The numbers are those of ShowWindow: 3 is SW_SHOWMAXIMIZED and 1, expected below, is
    // SW_SHOWNORMAL. The default of 0 is neither, so a close that stored nothing fails.
    EXPECT_EQ(App().GetProfileInt("Settings", "Main Window ShowState", 0), 3);
    {
        auto frame = MakeFrame();
        frame->showNormal();
        frame->close();
    }
    // The second close must overwrite the 3 left by the first, so the value is stored on each
    // close and not only once.
    EXPECT_EQ(App().GetProfileInt("Settings", "Main Window ShowState", 0), 1);
}

}  // namespace
