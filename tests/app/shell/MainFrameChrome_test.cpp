// The main frame's chrome on the offscreen platform: menus that show the
// toolbar's pictures and the accelerators' shortcut texts as they open, the
// toolbar's pictures and pressed buttons, and the caption that names the
// active document.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>

#include <memory>

#include "C_MFX/ToolbarImages.h"
#include "app/MainFrame.h"
#include "framework/qt/DocTemplate.h"
#include "framework/qt/MainWindow.h"
#include "resources/ResourceIds.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/app/shell/ValuesFrame.h"
#include "tests/framework/qt/QtTestMain.h"

using namespace orv::res;

namespace {

// Renders the icon at the toolbar's 16 by 16 size and brings it to ARGB32, the format the expected
// picture must share for the comparison to be about pixels.
QImage Picture(const QIcon& icon, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(QSize(16, 16), mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// SetUp calls App() and drops the result: the call is made for its effect, before a test writes
// settings or builds a frame.
class MainFrameChrome : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        App();
    }
    // Picture k of the toolbar strip in the frame's colours.
    static QImage StripPicture(const QWidget& frame, int k)
    {
        // The strip holds its pictures side by side, 16 pixels wide each: picture 11 starts at x =
        // 176. The palette is the frame's own, so the system colours match those on its buttons.
        return LoadSysColorBitmap(IDR_MAINFRAME, frame.palette()).copy(k * 16, 0, 16, 16);
    }
    // Opens the popup as a click on its menu would, and closes it again.
    static void Open(QMenu* popup)
    {
        ASSERT_NE(popup, nullptr);
        // Unlike exec(), popup() returns at once and leaves the menu open, so the caller can
        // inspect the items as shown. The caller hides it when done.
        popup->popup(QPoint(20, 20));
        ASSERT_TRUE(popup->isVisible());
    }
};

TEST_F(MainFrameChrome, OpenedMenusShowTheToolbarPicturesAndTheShortcuts)
{
    // Stored before any menu opens: without the privilege the Device popup loses its Force Reader
    // To Boot Mode item, which the table below expects.
    App().WriteProfileInt("Settings", "AdvancedUserPrivileges", 1);
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    frame.show();
    struct Item {
        const char* popup;
        UINT id;
        const char* text;
        int picture;  // in the strip, -1 for none
    } items[] = {
        {"File", ID_FILE_OPEN, "&Open...\tCtrl+O", 0},
        {"File", ID_OPEN_COMM_PORT, "Open &Comm Port...", -1},
        {"Edit", ID_PASTE_IMAGE, "Paste Image\tCtrl+W", -1},
        {"Edit", ID_STOP_READER, "Stop Reader\tEsc", -1},
        {"Edit", ID_ALT_STOP_READER, "Alt Stop Reader\tShift+Esc", -1},
        {"Edit", ID_SELECT_ALL, "Select &All\tCtrl+A", -1},
        {"Device", ID_AUTO_BAUD_DETECT, "&Auto Baud Detect\tF10", -1},
        {"Device", ID_SNAPSHOT, "&SnapShot\tF9", 11},
        {"Device", ID_LOAD_FIRMWARE_ROM, "Loa&d Firmware File into ROM...", 15},
        {"Device", ID_FORCE_BOOT_MODE, "Force Reader To Boot Mode\tAlt+Ctrl+Shift+B", -1},
        {"SnapShot Properties", ID_HALF_RESOLUTION, "&Half Resolution", 9},
        {"Tools", ID_SETMASTER, "&Setmaster", 17},
    };
    // Each row opens its popup afresh, so a popup named in several rows is also checked after
    // earlier openings. The text must still carry its shortcut once, not once per opening.
    for (const Item& item : items) {
        SCOPED_TRACE(item.text);
        QMenu* popup = frame.FindPopup(IDR_MAINFRAME, item.popup);
        Open(popup);
        QAction* action = frame.FindCommandAction(item.id);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(popup->actions().contains(action));
        EXPECT_EQ(action->text(), QString::fromLatin1(item.text));
        // An item without a picture must have its icon switched off in the menu, not merely lack a
        // comparison here.
        EXPECT_EQ(action->isIconVisibleInMenu(), item.picture >= 0);
        if (item.picture >= 0) {
            EXPECT_EQ(Picture(action->icon()), StripPicture(frame, item.picture));
            // Disabled, the picture is embossed.
            EXPECT_EQ(Picture(action->icon(), QIcon::Disabled),
                      EmbossedImage(StripPicture(frame, item.picture), frame.palette()));
        }
        popup->hide();
    }
    // The three hooks sit on the frame, the menu manager first.
    CMsgHook* first = CMsgHookMap::GetHookMap().Lookup(&frame);
    // Each link is asserted before the next line follows it, since a missing hook would otherwise
    // be dereferenced.
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsKindOf(ORV_RUNTIME_CLASS(CCoolMenuManager)));
    ASSERT_NE(first->NextHook(), nullptr);
    EXPECT_TRUE(first->NextHook()->IsKindOf(ORV_RUNTIME_CLASS(CCaptionPainter)));
    ASSERT_NE(first->NextHook()->NextHook(), nullptr);
    EXPECT_TRUE(first->NextHook()->NextHook()->IsKindOf(ORV_RUNTIME_CLASS(CPalMsgHandler)));
}

TEST_F(MainFrameChrome, ToolbarButtonsShowTheirPicturesAndCheckedCommandsArePressed)
{
    ValuesFrame frame;
    // With both the program path and the decoder revision filled in, their two buttons are on the
    // toolbar instead of separators, so the whole strip can be compared.
    frame.values.codewellExe = "/opt/codewell/codewell";
    frame.values.decoderRevision = "imgread 1.0";
    frame.values.imageShip = true;
    // Resolution 2 is the half size and 8 bits is grey scale, which decides the buttons expected
    // to be pressed below.
    frame.values.resolution = 2;
    frame.values.bits = 8;
    frame.values.useAimer = false;
    ASSERT_TRUE(frame.LoadFrame());
    CMfxToolBar* bar = frame.ToolBar();
    int picture = 0;
    for (int i = 0; i < bar->GetCount(); ++i) {
        // Separators have id 0 and use up no picture. The separator at index 4 is skipped, so the
        // button at index 5 is compared with picture 4.
        if (!bar->GetItemID(i)) continue;
        SCOPED_TRACE(bar->GetItemID(i));
        EXPECT_EQ(Picture(bar->ButtonAction(i)->icon()), StripPicture(frame, picture++));
    }
    // Eighteen buttons that are there in either layout, plus Codewell, Decode Image, the SNR
    // calculator and the unassigned one.
    EXPECT_EQ(picture, 22);

    // The pressed and disabled states come from the update rules, which this pass runs; the styles
    // are read only afterwards.
    frame.OnIdleUpdate();
    auto style = [&](UINT id) {
        for (int i = 0; i < bar->GetCount(); ++i)
            if (bar->GetItemID(i) == id) return bar->GetButtonStyle(i);
        // All bits set equals none of the styles compared exactly below, so a button missing from
        // the bar fails those checks.
        return ~0u;
    };
    // Compared whole, not by mask: the button must be pressed and must not be disabled as well.
    EXPECT_EQ(style(ID_GRAY_SCALE_IMAGE), TBBS_PRESSED);
    EXPECT_EQ(style(ID_BLACK_WHITE_IMAGE), TBBS_BUTTON);
    EXPECT_EQ(style(ID_HALF_RESOLUTION), TBBS_PRESSED);
    EXPECT_EQ(style(ID_FULL_RESOLUTION), TBBS_BUTTON);
    EXPECT_EQ(style(ID_USE_AIMER), TBBS_BUTTON);
    EXPECT_EQ(style(ID_UNASSIGNED_BUTTON), TBBS_DISABLED);

    // One bit moves the selection from grey scale to black and white, and without image shipping
    // the buttons are disabled too. The masks below look at one style bit each, because a disabled
    // button may also be pressed.
    frame.values.bits = 1;
    frame.values.imageShip = false;
    frame.OnIdleUpdate();
    EXPECT_EQ(style(ID_BLACK_WHITE_IMAGE) & TBBS_DISABLED, TBBS_DISABLED);
    EXPECT_EQ(style(ID_GRAY_SCALE_IMAGE) & TBBS_PRESSED, 0u);
}

TEST_F(MainFrameChrome, TheCaptionNamesTheActiveDocument)
{
    auto frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->LoadFrame());
    // The frame has to be the main window before the template opens a document, whose child window
    // is then looked up in this frame's MDI client.
    AfxSetMainWnd(frame.get());
    frame->show();
    EXPECT_EQ(frame->windowTitle(), "Orvane");
    // Plain framework classes are enough, as only the title matters. The template is a local
    // object, so the document is closed before the test returns.
    CDocTemplate scan(
        IDR_SCANTYPE, "\nScan\n", [] { return new CDocument; }, [] { return new CMDIChildWnd; },
        [] { return new CView; });
    // A null path asks for a new document rather than one read from a file; its title is whatever
    // the framework gives it, so the expected caption is built from GetTitle().
    CDocument* document = scan.OpenDocumentFile(nullptr);
    ASSERT_NE(document, nullptr);
    frame->MDIClient()->setActiveSubWindow(frame->MDIClient()->subWindowList().value(0));
    EXPECT_EQ(frame->windowTitle(), "Orvane - " + ToQString(document->GetTitle()));
    document->SetTitle("Readings");
    // No idle pass or event loop runs in between, so SetTitle itself has to bring the caption up
    // to date.
    EXPECT_EQ(frame->windowTitle(), "Orvane - Readings");
    document->OnCloseDocument();
    // The event loop runs once to finish what closing the document left queued; only then is the
    // caption expected to be bare again.
    QApplication::processEvents();
    EXPECT_EQ(frame->windowTitle(), "Orvane");
    // The frame is destroyed when the test returns, so the main window pointer is cleared first.
    AfxSetMainWnd(nullptr);
}

}  // namespace
