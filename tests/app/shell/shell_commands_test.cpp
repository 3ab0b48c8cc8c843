// The application's commands and the scan data window's (edit, clear, stop,
// save) in the main frame's command route, with their update rules, on the
// offscreen platform; the
// main window's accelerators through the Command Center; and the product
// families file read at start-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <string>
#include <vector>

#include <memory>

#include "app/CommandCenterDlg.h"
#include "app/MainFrame.h"
#include "app/ScanDataDoc.h"
#include "app/ScanView.h"
#include "app/StickyChildWnd.h"
#include "device/data/CompatibilityTable.h"
#include "framework/qt/DocTemplate.h"
#include "framework/qt/FileDialog.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "resources/ResourceIds.h"
#include "services/MessagePump.h"
#include "tests/app/shell/MainFrameFixture.h"
#include "tests/framework/qt/QtTestMain.h"

using namespace orv::res;

namespace {

class ShellCommands : public MainFrameFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenFrame());
        ShowFrame();
    }
    void TearDown() override
    {
        delete App().m_pCommandCenter;
        App().CloseAllDocuments();
        MainFrameFixture::TearDown();
    }

    CScanDataDoc* OpenScanWindow()
    {
        auto* document = dynamic_cast<CScanDataDoc*>(App().OpenScanDataWindow());
        EXPECT_NE(document, nullptr);
        QApplication::processEvents();
        return document;
    }
    CStickyChildWnd* ScanFrame()
    {
        return dynamic_cast<CStickyChildWnd*>(m_frame->MDIClient()->subWindowList().value(0));
    }
    CScanView* ScanView() { return ScanFrame() ? dynamic_cast<CScanView*>(ScanFrame()->GetActiveView()) : nullptr; }

    // The item's state as the View popup shows it when it opens.
    struct ItemState {
        bool enabled;
        bool checked;
    };
    ItemState Item(UINT id)
    {
        if (QMenu* view = m_frame->FindPopup(IDR_MAINFRAME, "View")) m_frame->UpdatePopup(view);
        QAction* action = m_frame->CommandAction(id);
        return {action->isEnabled(), action->isChecked()};
    }
    // The state the frame gives a command just before it would run it.
    bool Enabled(UINT id)
    {
        QAction* action = m_frame->CommandAction(id);
        QMenu popup;
        popup.addAction(action);
        m_frame->UpdatePopup(&popup);
        return action->isEnabled();
    }
};

TEST_F(ShellCommands, ViewScanDataWindowHidesAndShowsTheOneWindow)
{
    // Without a scan data window (a file was named) the command does nothing.
    EXPECT_TRUE(m_frame->SendCommand(ID_VIEW_SCAN_DATA));
    EXPECT_FALSE(Item(ID_VIEW_SCAN_DATA).checked);

    OpenScanWindow();
    ASSERT_NE(ScanFrame(), nullptr);
    EXPECT_TRUE(ScanFrame()->isVisible());
    EXPECT_TRUE(Item(ID_VIEW_SCAN_DATA).checked);
    EXPECT_TRUE(m_frame->SendCommand(ID_VIEW_SCAN_DATA));
    EXPECT_FALSE(ScanFrame()->isVisible());
    EXPECT_FALSE(Item(ID_VIEW_SCAN_DATA).checked);
    // Closing hides it too; the command brings it back.
    ASSERT_TRUE(m_frame->SendCommand(ID_VIEW_SCAN_DATA));
    ScanFrame()->close();
    EXPECT_FALSE(Item(ID_VIEW_SCAN_DATA).checked);
    EXPECT_TRUE(m_frame->SendCommand(ID_VIEW_SCAN_DATA));
    EXPECT_TRUE(ScanFrame()->isVisible());
    EXPECT_TRUE(Item(ID_VIEW_SCAN_DATA).checked);
}

// The Window menu lists the shown windows in the order they opened, the active
// one checked, and picking one brings it to the front.
TEST_F(ShellCommands, TheWindowMenuListsTheOpenWindowsAndPicksOne)
{
    OpenScanWindow();
    QMdiArea* area = m_frame->MDIClient();
    std::vector<QMdiSubWindow*> images;
    for (const char* title : {"Image_0001.BMP", "Image_0002.BMP", "R&D.BMP"}) {
        auto* window = area->addSubWindow(new QWidget);
        window->setWindowTitle(title);
        window->show();
        images.push_back(window);
    }
    auto* hidden = area->addSubWindow(new QWidget);
    hidden->setWindowTitle("hidden");
    hidden->hide();
    struct Closed {
        std::vector<QMdiSubWindow*> windows;
        ~Closed()
        {
            for (QMdiSubWindow* window : windows)
                delete window;
        }
    } closed{{images[0], images[1], images[2], hidden}};
    area->setActiveSubWindow(images[1]);

    QMenu* windowMenu = m_frame->FindPopup(IDR_SCANTYPE, "Window");
    ASSERT_NE(windowMenu, nullptr);
    auto listed = [&] {
        m_frame->UpdatePopup(windowMenu);
        std::vector<std::string> items;
        for (QAction* item : windowMenu->actions())
            items.push_back(item->isSeparator() ? "-" : (item->isChecked() ? "* " : "") + item->text().toStdString());
        return items;
    };
    const std::string scanTitle = ScanFrame()->windowTitle().toStdString();
    const std::vector<std::string> expected = {
        "&Cascade",   "&Tile",           "&Arrange Icons",    "C&lose All Windows",
        "-",          "&1 " + scanTitle, "&2 Image_0001.BMP", "* &3 Image_0002.BMP",
        "&4 R&&D.BMP"};
    EXPECT_EQ(listed(), expected);
    // Opening the menu again lists the windows again, not twice.
    EXPECT_EQ(listed(), expected);

    images[0]->showMinimized();
    windowMenu->actions()[6]->trigger();
    EXPECT_EQ(area->activeSubWindow(), images[0]);
    EXPECT_FALSE(images[0]->isMinimized());
    EXPECT_TRUE(listed()[6].rfind("* &2", 0) == 0);
}

TEST_F(ShellCommands, ViewSerialCommandWindowMakesAndDestroysTheCommandCenter)
{
    // Wanted by the setting, but not made: the item's rule clears the wish.
    EXPECT_TRUE(App().m_bViewSerialCmdWindow);
    EXPECT_EQ(Item(ID_VIEW_COMMAND_CENTER).checked, false);
    EXPECT_FALSE(App().m_bViewSerialCmdWindow);

    ASSERT_TRUE(m_frame->SendCommand(ID_VIEW_COMMAND_CENTER));
    ASSERT_NE(App().m_pCommandCenter, nullptr);
    EXPECT_TRUE(App().m_pCommandCenter->IsWindowOpen());
    EXPECT_EQ(App().GetProfileInt("Settings", "ViewSerialCmdWindow", -1), 1);
    EXPECT_TRUE(Item(ID_VIEW_COMMAND_CENTER).checked);

    // Off again: the window goes and its history is stored.
    App().m_pCommandCenter->SetCommandText("rev?");
    App().m_pCommandCenter->OnSendCommand();
    ASSERT_TRUE(m_frame->SendCommand(ID_VIEW_COMMAND_CENTER));
    EXPECT_EQ(App().m_pCommandCenter, nullptr);
    EXPECT_EQ(App().GetProfileInt("Settings", "ViewSerialCmdWindow", -1), 0);
    EXPECT_EQ(App().GetProfileString("Settings", "SerCmdListPrev0"), "rev?.");
    EXPECT_FALSE(Item(ID_VIEW_COMMAND_CENTER).checked);

    // Closed with its close box: the next command makes a new one and writes 1.
    ASSERT_TRUE(m_frame->SendCommand(ID_VIEW_COMMAND_CENTER));
    CCommandCenterDlg* first = App().m_pCommandCenter;
    ASSERT_NE(first, nullptr);
    first->close();
    EXPECT_FALSE(Item(ID_VIEW_COMMAND_CENTER).checked);
    EXPECT_TRUE(m_frame->SendCommand(ID_VIEW_COMMAND_CENTER));
    ASSERT_NE(App().m_pCommandCenter, nullptr);
    EXPECT_TRUE(App().m_pCommandCenter->IsWindowOpen());
    EXPECT_EQ(App().GetProfileInt("Settings", "ViewSerialCmdWindow", -1), 1);
}

TEST_F(ShellCommands, ACommandCenterGoesWithTheFrameItWasMadeOver)
{
    OpenScanWindow();
    App().OpenCommandCenter(ScanFrame());
    ASSERT_NE(App().m_pCommandCenter, nullptr);
    // Hiding the scan window leaves it open.
    ScanFrame()->SetVisible(FALSE);
    EXPECT_TRUE(App().m_pCommandCenter->IsWindowOpen());
    // The frame's end takes the window; the application's pointer does not dangle.
    App().CloseAllDocuments();
    EXPECT_EQ(App().m_pCommandCenter, nullptr);
}

TEST_F(ShellCommands, ScanWindowEditCommandsFollowTheSelectionAndTheClipboard)
{
    CScanDataDoc* document = OpenScanWindow();
    ASSERT_NE(ScanView(), nullptr);
    m_frame->MDIClient()->setActiveSubWindow(ScanFrame());
    document->AppendText("alpha beta", false);
    QPlainTextEdit* edit = ScanView()->Edit();

    // Nothing selected: no Copy or Cut.
    EXPECT_FALSE(Enabled(ID_SCAN_COPY));
    EXPECT_FALSE(Enabled(ID_EDIT_CUT));
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    EXPECT_TRUE(Enabled(ID_SCAN_COPY));
    ASSERT_TRUE(m_frame->SendCommand(ID_SCAN_COPY));
    EXPECT_EQ(QApplication::clipboard()->text(), "alpha");
    ASSERT_TRUE(m_frame->SendCommand(ID_EDIT_CUT));
    EXPECT_EQ(document->m_strText, " beta");

    // Paste only while the clipboard offers text.
    QApplication::clipboard()->clear();
    EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
    QApplication::clipboard()->setText("gamma");
    EXPECT_TRUE(Enabled(ID_EDIT_PASTE));
    ASSERT_TRUE(m_frame->SendCommand(ID_EDIT_PASTE));
    EXPECT_EQ(document->m_strText, "gamma beta");

    // Clear All Data (Ctrl+Del) empties it.
    EXPECT_TRUE(Enabled(ID_CLEAR_ALL_DATA));
    ASSERT_TRUE(m_frame->SendCommand(ID_CLEAR_ALL_DATA));
    EXPECT_EQ(document->m_strText, "");
}

TEST_F(ShellCommands, SaveAsksForAFileOnceAndSaveAsEveryTime)
{
    CScanDataDoc* document = OpenScanWindow();
    m_frame->MDIClient()->setActiveSubWindow(ScanFrame());
    document->AppendText("ABC", false);
    EXPECT_TRUE(Enabled(ID_FILE_SAVE));
    const QString first = m_root.path() + "/scan.txt";
    const QString second = m_root.path() + "/again.txt";
    std::vector<CString> offered;
    QString answer = first;
    FileDialogHandler previous = SetFileDialogHandler([&](CFileDialog& dialog) {
        offered.push_back(dialog.m_fileName);
        dialog.m_fileName = FromQString(answer);
        return IDOK;
    });
    auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(none)");
    };

    // The first Save asks, starting from the window's title.
    ASSERT_TRUE(m_frame->SendCommand(ID_FILE_SAVE));
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], "Serial Scan Data Window");
    EXPECT_EQ(bytes(first), std::string("\x03"
                                        "ABC"));
    EXPECT_EQ(document->GetPathName(), FromQString(first));
    EXPECT_EQ(ScanFrame()->windowTitle(), "scan.txt");

    // The next one writes the same file without asking.
    document->AppendText("DE", false);
    ASSERT_TRUE(m_frame->SendCommand(ID_FILE_SAVE));
    EXPECT_EQ(offered.size(), 1u);
    EXPECT_EQ(bytes(first), std::string("\x05"
                                        "ABCDE"));

    // Save As always asks; a cancelled one writes nothing.
    answer = second;
    ASSERT_TRUE(m_frame->SendCommand(ID_FILE_SAVE_AS));
    EXPECT_EQ(offered.size(), 2u);
    EXPECT_EQ(bytes(second), std::string("\x05"
                                         "ABCDE"));
    SetFileDialogHandler([&](CFileDialog&) { return IDCANCEL; });
    ASSERT_TRUE(m_frame->SendCommand(ID_FILE_SAVE_AS));
    EXPECT_EQ(document->GetPathName(), FromQString(second));
    SetFileDialogHandler(previous);
}

TEST_F(ShellCommands, StopReaderIsTheScanWindowsWhileItIsActive)
{
    OpenScanWindow();
    m_frame->MDIClient()->setActiveSubWindow(ScanFrame());
    // No port: nothing is written, the abort byte is set.
    g_bEscapeAbort = 0;
    ASSERT_TRUE(m_frame->SendCommand(ID_STOP_READER));
    EXPECT_EQ(g_bEscapeAbort, 1);

    // Without an active scan window its commands are gone; Stop Reader is the frame's.
    ScanFrame()->SetVisible(FALSE);
    m_frame->MDIClient()->setActiveSubWindow(nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(Enabled(ID_CLEAR_ALL_DATA));
    EXPECT_FALSE(Enabled(ID_SCAN_COPY));
    g_bEscapeAbort = 0;
    EXPECT_TRUE(m_frame->SendCommand(ID_ALT_STOP_READER));
    EXPECT_EQ(g_bEscapeAbort, 1);
    g_bEscapeAbort = 0;
}

TEST_F(ShellCommands, MainWindowAcceleratorsReachTheApplicationThroughTheCommandCenter)
{
    App().OpenCommandCenter(nullptr);
    CCommandCenterDlg* center = App().m_pCommandCenter;
    ASSERT_NE(center, nullptr);
    int prompts = 0;
    FileDialogHandler previous = SetFileDialogHandler([&](CFileDialog&) {
        ++prompts;
        return IDCANCEL;
    });
    // Ctrl+O is File Open's key; the application's handler asks for a file.
    QKeyEvent open(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier, QStringLiteral("\x0f"));
    QApplication::sendEvent(center->CommandBox()->lineEdit(), &open);
    EXPECT_EQ(prompts, 1);
    // A key that is no accelerator goes only to the edit field.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(center->CommandBox()->lineEdit(), &letter);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(center->CommandBox()->currentText(), "a");
    SetFileDialogHandler(previous);
}

TEST_F(ShellCommands, TheProductFamiliesFileIsReadWhenThereAndReportedWhenBad)
{
    App().ReadAppPaths();
    MessageBoxRecorder boxes;
    // None: only equal base numbers, and nothing said.
    EXPECT_FALSE(App().LoadCompatibilityFile());
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_FALSE(BaseNumbersCompatible("31205380", "40101150"));

    QFile file(DataDir() + "/QZCompat.dat");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("// Own Base Number, Other Base Number\r\n31205380,40101150\r\n");
    file.close();
    EXPECT_TRUE(App().LoadCompatibilityFile());
    EXPECT_TRUE(BaseNumbersCompatible("31205380", "40101150"));
    EXPECT_TRUE(boxes.Calls().empty());

    // A file without a single pair is named in a message.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("// Own Base Number, Other Base Number\r\nnot a pair\r\n");
    file.close();
    EXPECT_FALSE(App().LoadCompatibilityFile());
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_NE(boxes.Texts()[0].Find("QZCompat.dat"), -1);
    EXPECT_FALSE(BaseNumbersCompatible("31205380", "40101150"));
}

}  // namespace
