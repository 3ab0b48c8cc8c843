// Tools > Main Script Developer and Tabrine Developer: one window per mode,
// kept while it is open and made afresh once the user has closed it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

#include <memory>

#include "app/MainFrame.h"
#include "framework/qt/MainWindow.h"
#include "resources/ResourceIds.h"
#include "services/MessagePump.h"
#include "tests/app/shell/MainFrameFixture.h"
#include "tests/framework/qt/QtTestMain.h"
#include "workbench/ScriptDeveloperDlg.h"

using namespace orv::res;

namespace {

// Both tests drive the menu through OnCmdMsg and read the result from the application's two
// developer pointers, so each test has to start with both null.
class ScriptDeveloperMenu : public MainFrameFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // OpenFrame can fail fatally inside its own call; the wrapper makes SetUp return then
        // instead of running on.
        ASSERT_NO_FATAL_FAILURE(OpenFrame());
        App();
    }
    void TearDown() override
    {
        // Taking the addresses of the two fields lets the loop null the application's own
        // pointers, not copies. A window never opened is null, and deleting null does nothing.
        for (CDialog** developer : {&App().m_pMainDeveloper, &App().m_pTabrineDeveloper}) {
            delete *developer;
            *developer = nullptr;
        }
        MainFrameFixture::TearDown();
    }
};

TEST_F(ScriptDeveloperMenu, AnOpenWindowStaysAndAClosedOneIsMadeAfresh)
{
    ASSERT_TRUE(m_frame->OnCmdMsg(ID_MAIN_SCRIPT_DEVELOPER));
    auto* main = dynamic_cast<CScriptDeveloperDlg*>(App().m_pMainDeveloper);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->Mode(), 1);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(App().m_pTabrineDeveloper, nullptr);

    // With the window still open, a second command must leave the stored pointer unchanged.
    ASSERT_TRUE(m_frame->OnCmdMsg(ID_MAIN_SCRIPT_DEVELOPER));
    EXPECT_EQ(App().m_pMainDeveloper, main);

    ASSERT_TRUE(m_frame->OnCmdMsg(ID_TABRINE_DEVELOPER));
    auto* tabrine = dynamic_cast<CScriptDeveloperDlg*>(App().m_pTabrineDeveloper);
    ASSERT_NE(tabrine, nullptr);
    EXPECT_EQ(tabrine->Mode(), 0);

    qobject_cast<QAbstractButton*>(main->GetDlgItem(IDCANCEL))->click();
    // Reading main here relies on Cancel only hiding the window. After the next command main may
    // dangle, so it is not used again.
    EXPECT_FALSE(main->isVisible());
    ASSERT_TRUE(m_frame->OnCmdMsg(ID_MAIN_SCRIPT_DEVELOPER));
    auto* fresh = dynamic_cast<CScriptDeveloperDlg*>(App().m_pMainDeveloper);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->isVisible());
    EXPECT_TRUE(fresh->IsWindowOpen());
    // Remaking the main window must not disturb the other mode's.
    EXPECT_EQ(App().m_pTabrineDeveloper, tabrine);
}

TEST_F(ScriptDeveloperMenu, TheMainWindowsAcceleratorsWorkInTheWindowAndEscClosesIt)
{
    CMDIFrameWnd::SetApplicationTarget(&App());
    ASSERT_TRUE(m_frame->OnCmdMsg(ID_MAIN_SCRIPT_DEVELOPER));
    auto* developer = dynamic_cast<CScriptDeveloperDlg*>(App().m_pMainDeveloper);
    ASSERT_NE(developer, nullptr);
    // Cleared first, so the 1 expected below can only come from this key press.
    g_bEscapeAbort = 0;
    // Esc is the main window's Stop Reader, and the window's own way out.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers before it returns, so both effects can be checked at once. The key goes
    // to the source control, as it would while the user is typing there.
    QApplication::sendEvent(developer->GetDlgItem(CScriptDeveloperDlg::IDC_SOURCE), &esc);
    EXPECT_EQ(g_bEscapeAbort, 1);
    EXPECT_FALSE(developer->IsWindowOpen());
    g_bEscapeAbort = 0;
    CMDIFrameWnd::SetApplicationTarget(nullptr);
}

}  // namespace
