// The program's end, run as the program runs (start-up, the event loop, exit)
// against the device simulator on a pseudo-terminal: File > Exit and the main
// window's close box end the loop with every window gone and the port
// closed, whether the Command Center is the one start-up made or one
// reopened through the View menu; bytes the device sends as the program
// ends reach no window that is gone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/CommandCenterDlg.h"
#include "app/MainFrame.h"
#include "framework/qt/MessageBox.h"
#include "resources/ResourceIds.h"
#include "services/MessagePump.h"
#include "services/qt/QtMessagePump.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/support/SimulatorOnLink.h"
#include "tools/devsim/DeviceSimulator.h"

namespace {

// Runs its steps once start-up is over, inside the program's own event loop.
class SteppedApp : public ScriptedConnectApp {
public:
    std::function<void(SteppedApp&)> steps;

    BOOL InitInstance() override
    {
        if (!ScriptedConnectApp::InitInstance()) return FALSE;
        QTimer::singleShot(0, [this] { steps(*this); });
        return TRUE;
    }
};

class ProgramExit : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        InstallQtMessagePump();
        devsim::Profile profile = devsim::Profile::LoadNamed("matrix-app");
        m_sim = test_support::SimulatorOnLink(profile, "exit");
        m_sim->Start();
        CopyDeviceDataFile();
    }
    void TearDown() override
    {
        m_program.reset();
        m_sim.reset();
        SetMessagePump({});
        ShellFixture::TearDown();
    }

    // A fresh program on the simulator, run to its end; false when its loop
    // had to be stopped from outside.
    bool Run(const std::function<void(SteppedApp&)>& steps)
    {
        m_program.reset();
        m_program = std::make_unique<SteppedApp>();
        m_program->SetProfileFile(FromQString(ProfilePath()));
        m_program->WriteProfileString(CCaptureApp::kAppPaths, "QZOrvane.exe/Path", FromQString(DataDir()));
        m_program->WriteProfileString("Settings", "Com1Device", m_sim->HostPath().c_str());
        m_program->WriteProfileInt("Settings", "ViewSerialCmdWindow", 1);
        // No search: the port opens at the simulator's own rate.
        m_program->WriteProfileInt("Settings", "SkipAutoDetect", 1);
        m_program->WriteProfileInt("Settings", "LastBaudRate", static_cast<int>(m_sim->Device().line.rate));
        m_program->steps = steps;
        bool stoppedFromOutside = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            stoppedFromOutside = true;
            QCoreApplication::quit();
        });
        guard.start(20000);
        MessageBoxRecorder boxes;
        m_runScope = std::make_unique<QObject>();
        m_program->Run();
        m_runScope.reset();
        EXPECT_TRUE(boxes.Calls().empty()) << boxes.Texts()[0];
        return !stoppedFromOutside;
    }

    static std::vector<QWidget*> VisibleWindows()
    {
        std::vector<QWidget*> shown;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible()) shown.push_back(window);
        return shown;
    }

    std::unique_ptr<devsim::DeviceSimulator> m_sim;
    std::unique_ptr<SteppedApp> m_program;
    // What the steps leave waiting in the loop goes with the run.
    std::unique_ptr<QObject> m_runScope;
};

TEST_F(ProgramExit, ExitAndTheCloseBoxEndTheProgramHoweverTheCommandCenterWasMade)
{
    for (const bool reopened : {false, true}) {
        for (const bool closeBox : {false, true}) {
            SCOPED_TRACE(std::string(reopened ? "reopened" : "start-up") + " Command Center, " +
                         (closeBox ? "close box" : "File > Exit"));
            bool stayedAbove = false;
            const bool ended = Run([&](SteppedApp& app) {
                auto* frame = dynamic_cast<CMainFrame*>(app.GetMainFrame());
                ASSERT_NE(frame, nullptr);
                ASSERT_NE(app.m_pCommandCenter, nullptr);
                if (reopened) {
                    app.m_pCommandCenter->close();
                    ASSERT_TRUE(frame->SendCommand(orv::res::ID_VIEW_COMMAND_CENTER));
                    ASSERT_NE(app.m_pCommandCenter, nullptr);
                    ASSERT_TRUE(app.m_pCommandCenter->IsWindowOpen());
                }
                // Kept above the main window by the window system, as a window it owns.
                QWindow* center = app.m_pCommandCenter->windowHandle();
                stayedAbove = center && center->transientParent() == frame->windowHandle();
                if (closeBox)
                    frame->close();
                else
                    frame->SendCommand(orv::res::ID_APP_EXIT);
                // The device sends once the main window is gone.
                QTimer::singleShot(300, m_runScope.get(), [this] { m_sim->SendScan("later"); });
            });
            EXPECT_TRUE(ended) << "the program went on running after its main window closed";
            EXPECT_TRUE(stayedAbove);
            EXPECT_TRUE(VisibleWindows().empty());
            EXPECT_EQ(m_program->m_pCommandCenter, nullptr);
            EXPECT_FALSE(m_program->m_serComm.IsOpen());
            EXPECT_EQ(m_program->GetMainFrame(), nullptr);
        }
    }
}

}  // namespace
