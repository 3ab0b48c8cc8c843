// Which of the shell's own windows start-up opens, offscreen and without a
// device ("SkipAutoDetect"): the scan data window and the Command Center,
// unless a file was named on the command line.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QScreen>
#include <QTemporaryDir>

#include <memory>

#include "app/CaptureApp.h"
#include "app/CommandCenterDlg.h"
#include "app/MainFrame.h"
#include "app/StickyChildWnd.h"
#include "app/TemplateDocuments.h"
#include "framework/qt/DocTemplate.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "framework/gui/WindowMessage.h"
#include "resources/ResourceIds.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

// The command line as the test sets it, not the test program's own.
class NamedFileApp : public CCaptureApp {
protected:
    BOOL InitCommandLine() override { return TRUE; }
};

class StartupWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", (m_root.path() + "/config").toLocal8Bit());
        QDir().mkpath(m_root.path() + "/data");
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/data/QZDevFil.dat"), m_root.path() + "/data/QZDevFil.dat"));
        MakeApp();
    }
    void MakeApp()
    {
        m_app = std::make_unique<NamedFileApp>();
        m_app->SetProfileFile(FromQString(m_root.path() + "/profile.ini"));
        m_app->WriteProfileString(CCaptureApp::kAppPaths, "QZOrvane.exe/Path", FromQString(m_root.path() + "/data"));
        m_app->WriteProfileString("Settings", "Com1Device", FromQString(m_root.path() + "/no-such-port"));
        m_app->WriteProfileInt("Settings", "SkipAutoDetect", 1);
    }
    void TearDown() override
    {
        if (m_started) m_app->ExitInstance();
        m_app.reset();
        if (m_savedConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_savedConfig);
    }
    void StartUp()
    {
        MessageBoxRecorder boxes;
        ASSERT_TRUE(m_app->InitInstance());
        m_started = true;
        EXPECT_TRUE(boxes.Calls().empty());
    }
    CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(m_app->GetMainFrame()); }

    QTemporaryDir m_root;
    QByteArray m_savedConfig;
    std::unique_ptr<NamedFileApp> m_app;
    bool m_started = false;
};

TEST_F(StartupWindows, TheCommandCenterOpensOverTheScanWindowWhenWanted)
{
    for (const int wanted : {1, 0}) {
        SCOPED_TRACE(wanted);
        MakeApp();
        m_app->WriteProfileInt("Settings", "ViewSerialCmdWindow", wanted);
        StartUp();
        QWidget* scanFrame = GetTemplateFrame(m_app->m_pScanTemplate);
        ASSERT_NE(scanFrame, nullptr);
        // With no stored place the scan window opens shown, the form's size at least.
        if (wanted) {
            EXPECT_TRUE(scanFrame->isVisible());
            EXPECT_GE(scanFrame->width(), 366);
            EXPECT_GE(scanFrame->height(), 264);
        }
        if (wanted) {
            ASSERT_NE(m_app->m_pCommandCenter, nullptr);
            EXPECT_TRUE(m_app->m_pCommandCenter->IsWindowOpen());
            EXPECT_EQ(m_app->m_pCommandCenter->parentWidget(), scanFrame);
            // A device found later hides its sub-device selector.
            QWidget* subDevice = m_app->m_pCommandCenter->GetDlgItem(CCommandCenterDlg::IDC_SUB_DEVICE);
            subDevice->show();
            PostMessage(Frame(), WM_DEVICE_DETECTED, 0, 0);
            QCoreApplication::processEvents();
            EXPECT_FALSE(subDevice->isVisible());
        } else {
            EXPECT_EQ(m_app->m_pCommandCenter, nullptr);
        }
        m_app->ExitInstance();
        m_started = false;
        EXPECT_EQ(m_app->m_pCommandCenter, nullptr);
    }
}

TEST_F(StartupWindows, TheScanWindowComesBackWhereAndHowItWasLeft)
{
    // Moved and sized by the user, then the program ends and starts again.
    StartUp();
    auto* scanFrame = dynamic_cast<CStickyChildWnd*>(GetTemplateFrame(m_app->m_pScanTemplate));
    ASSERT_NE(scanFrame, nullptr);
    const QRect place(150, 120, 420, 300);
    scanFrame->setGeometry(place);
    m_app->ExitInstance();
    m_started = false;

    MakeApp();
    StartUp();
    scanFrame = dynamic_cast<CStickyChildWnd*>(GetTemplateFrame(m_app->m_pScanTemplate));
    ASSERT_NE(scanFrame, nullptr);
    EXPECT_EQ(scanFrame->geometry(), place);
    EXPECT_FALSE(scanFrame->isMaximized());

    // Maximised when the program ended: maximised again, and back at its place when restored.
    scanFrame->showMaximized();
    m_app->ExitInstance();
    m_started = false;
    MakeApp();
    StartUp();
    scanFrame = dynamic_cast<CStickyChildWnd*>(GetTemplateFrame(m_app->m_pScanTemplate));
    ASSERT_NE(scanFrame, nullptr);
    EXPECT_TRUE(scanFrame->isMaximized());
    scanFrame->showNormal();
    EXPECT_EQ(scanFrame->geometry(), place);
}

// Places saved on a larger or less dense screen (QT_SCALE_FACTOR=2 halves it)
// come back inside the MDI area and the screen, the size kept where it fits.
TEST_F(StartupWindows, SavedPlacesThatNoLongerFitComeBackInside)
{
    m_app->WriteProfileInt("Settings", "Child1Left", 2000);
    m_app->WriteProfileInt("Settings", "Child1Top", 1500);
    m_app->WriteProfileInt("Settings", "Child1Right", 2000 + 300);
    m_app->WriteProfileInt("Settings", "Child1Bottom", 1500 + 200);
    m_app->WriteProfileInt("Settings", "Child1View", 1);
    m_app->WriteProfileInt("Settings", "SerCmdWndLeft", 5000);
    m_app->WriteProfileInt("Settings", "SerCmdWndTop", 4000);
    m_app->WriteProfileInt("Settings", "ViewSerialCmdWindow", 1);
    StartUp();
    auto* scanFrame = dynamic_cast<CStickyChildWnd*>(GetTemplateFrame(m_app->m_pScanTemplate));
    ASSERT_NE(scanFrame, nullptr);
    const QRect area = scanFrame->mdiArea()->viewport()->rect();
    EXPECT_TRUE(area.contains(scanFrame->geometry()));
    EXPECT_EQ(scanFrame->size(), QSize(300, 200));
    ASSERT_NE(m_app->m_pCommandCenter, nullptr);
    const QRect screen = m_app->m_pCommandCenter->screen()->availableGeometry();
    const QRect center = m_app->m_pCommandCenter->geometry();
    EXPECT_TRUE(screen.contains(center.topLeft())) << center.x() << "," << center.y();
    EXPECT_GE(2 * qint64(screen.intersected(center).width()) * screen.intersected(center).height(),
              qint64(center.width()) * center.height());

    // What comes back is what the next start finds.
    m_app->ExitInstance();
    m_started = false;
    MakeApp();
    EXPECT_LE(m_app->GetProfileInt("Settings", "Child1Right", 0), area.right() + 1);
}

TEST_F(StartupWindows, ANamedFileLeavesBothWindowsClosedUntilAsked)
{
    m_app->m_cmdInfo.m_strFileName = FromQString(m_root.path() + "/picture.bmp");
    StartUp();
    // The main window takes files dropped from a file manager.
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(Frame()->acceptDrops());
    EXPECT_EQ(m_app->m_pCommandCenter, nullptr);
    EXPECT_EQ(GetTemplateFrame(m_app->m_pScanTemplate), nullptr);
    // Text for the scan window is dropped; the View toggle finds no window.
    m_app->AppendScanText("dropped");
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(Frame()->SendCommand(orv::res::ID_VIEW_SCAN_DATA));
    EXPECT_EQ(GetTemplateFrame(m_app->m_pScanTemplate), nullptr);
    // View > Serial Command Window still makes the Command Center.
    EXPECT_TRUE(Frame()->SendCommand(orv::res::ID_VIEW_COMMAND_CENTER));
    ASSERT_NE(m_app->m_pCommandCenter, nullptr);
    EXPECT_TRUE(m_app->m_pCommandCenter->IsWindowOpen());
    EXPECT_EQ(m_app->GetProfileInt("Settings", "ViewSerialCmdWindow", -1), 1);
}

// A file named on the command line opens in one window, and the same file
// handed over by a second start after it opens no other.
TEST_F(StartupWindows, AFileNamedAtStartOpensInOneWindow)
{
    const QString picture = m_root.path() + "/picture one.bmp";
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::gray);
    ASSERT_TRUE(image.save(picture, "BMP"));
    m_app->m_cmdInfo.m_strFileName = FromQPath(picture);
    m_app->m_lpCmdLine = FromQPath(picture);
    StartUp();
    QMdiArea* area = Frame()->MDIClient();
    ASSERT_EQ(m_app->m_pBitmapTemplate->GetDocuments().size(), 1u);
    EXPECT_EQ(area->subWindowList().size(), 1);
    m_app->OpenHandedFile(FromQPath(picture));
    EXPECT_EQ(m_app->m_pBitmapTemplate->GetDocuments().size(), 1u);
    ASSERT_EQ(area->subWindowList().size(), 1);
    EXPECT_EQ(area->activeSubWindow()->windowTitle(), "picture one.bmp");
}

}  // namespace
