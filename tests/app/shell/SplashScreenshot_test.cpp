// The splash over the main window and the About box, drawn by a real X server
// (Xvfb) and kept as pictures for a person to look at in build/artifacts
// (splash.png, about.png). The pictures are checked for the built-in picture
// around the texts, the texts drawn over it and the white band. Without Xvfb
// the tests are skipped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "app/MainFrame.h"
#include "app/SplashDlg.h"
#include "framework/qt/MainWindow.h"
#include "framework/gui/QtText.h"
#include "framework/qt/WinApp.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/app/shell/Screenshots.h"
#include "tests/framework/qt/XvfbTestMain.h"

namespace {

// Pixels of the shot in the rectangle that differ from the built-in picture.
int Differing(const QImage& shot, const QImage& picture, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += (shot.pixel(x, y) & 0xFFFFFF) != (picture.pixel(x, y) & 0xFFFFFF);
    return count;
}

using SplashScreenshot = ShellFixture;

TEST_F(SplashScreenshot, TheSplashOverTheMainWindowUnderXvfb)
{
    if (!XvfbDisplay()) GTEST_SKIP() << "no X server could be started";
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame());
    frame.resize(900, 600);
    frame.move(0, 0);
    frame.show();
    AfxSetMainWnd(&frame);
    App().ReadAppPaths();
    App().PrepareSplash();
    App().ShowSplash();
    CSplashDlg* splash = App().Splash();
    ASSERT_NE(splash, nullptr);
    splash->Band()->setProperty("text", QStringLiteral("Connecting at 115200,N,8,1..."));
    Settle();

    const QImage shot = frame.screen()->grabWindow(0, 0, 0, 1024, 768).toImage();
    ASSERT_TRUE(shot.save(ArtifactPath("splash.png")));
    const QImage drawn = frame.screen()->grabWindow(splash->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage picture = QImage(ToQString(AfxGetProgramDir()) + "/173.bmp").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(drawn.size(), picture.size());
    // The picture is there outside the text area; the title and the lines are drawn on it.
    EXPECT_EQ(Differing(drawn, picture, QRect(0, 0, 200, 300)), 0);
    EXPECT_GT(Differing(drawn, picture, QRect(218, 80, 258, 30)), 50);
    EXPECT_GT(Differing(drawn, picture, QRect(218, 130, 258, 15)), 20);
    // The band is white but for its text.
    EXPECT_EQ(drawn.pixel(222, 212) & 0xFFFFFF, 0xFFFFFFu);
    // A window of its own, centred on the screen.
    EXPECT_LE((splash->frameGeometry().center() - frame.screen()->geometry().center()).manhattanLength(), 2);
    App().CloseSplash();
    AfxSetMainWnd(nullptr);
}

TEST_F(SplashScreenshot, TheAboutBoxUnderXvfb)
{
    if (!XvfbDisplay()) GTEST_SKIP() << "no X server could be started";
    App().ReadAppPaths();
    bool shot = false;
    QTimer::singleShot(800, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* about = dynamic_cast<CSplashDlg*>(window);
            if (!about || !about->isVisible()) continue;
            const QImage image = about->screen()->grabWindow(about->winId()).toImage();
            shot = image.save(ArtifactPath("about.png")) && image.size() == QSize(500, 300);
            qobject_cast<QPushButton*>(about->GetDlgItem(IDOK))->click();
        }
    });
    App().OnAppAbout();
    EXPECT_TRUE(shot);
}

}  // namespace
